/*
 * Answers a screen reader's questions about plain views, HUDs, the controls rows stand for, and
 * containers that reorder or hide their children. Answers are worked out from the widget at each
 * question and nothing is cached here, so a changed role, selection or layout shows at the next
 * one. The reader asks for role, state and name, walks the children, then runs an action by a name
 * it was given, so what is listed and what is run rest on the same lookups.
 */
#include "UIAccessibleView.h"

#include "GestureArena.h"
#include "ProgressHUD.h"
#include "UIAccessibility.h"
#include "UIAccessibilityAudit.h"
#include "UIAccessibleCell.h"
#include "UIAccessibleList.h"
#include "UILongPressGestureRecognizer.h"

#include <algorithm>

// Takes the first enabled long press in the order gestureRecognizers() gives them; a disabled one
// is passed over, not treated as the end of the search.
UILongPressGestureRecognizer* menuPressOf(const QWidget* view) {
    for (UIGestureRecognizer* recognizer : gestureRecognizers(view)) {
        auto* press = qobject_cast<UILongPressGestureRecognizer*>(recognizer);
        if (press && press->isEnabled()) {
            return press;
        }
    }
    return nullptr;
}

UIAccessibleView::UIAccessibleView(QWidget* view, QAccessible::Role role)
    : UIAccessibleControlParts(view, role) {}

QAccessible::Role UIAccessibleView::role() const {
    // A role set on the widget wins over the one the constructor was given, which stays as the
    // fallback.
    return UIAccessibility::role(widget()).value_or(QAccessibleWidget::role());
}

QAccessible::State UIAccessibleView::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    if (role() == QAccessible::Dialog || role() == QAccessible::AlertMessage) {
        state.modal = true;
    }
    // An item of a list that is a control of its own (a more-panel slot).
    if (UIAccessibleList::isScrolledOut(widget())) {
        state.offscreen = true;
    }
    // The tick box case must come first: a tick box is selectable too, and would otherwise be
    // reported as selected, not checked.
    if (UIAccessibility::isSelectable(widget()) && role() == QAccessible::CheckBox) {
        // A tick box drawn as a view (全选 of a group): ticked reads as checked.
        state.checkable = true;
        state.checked = UIAccessibility::isSelected(widget());
    } else if (UIAccessibility::isSelectable(widget())) {
        state.selectable = true;
        state.selected = UIAccessibility::isSelected(widget());
    }
    return state;
}

QString UIAccessibleView::text(QAccessible::Text t) const {
    QString value = UIAccessibleControlParts::text(t);
    // Two labels "A" and "B" give "A, B". A name found above is kept as it is, and other kinds of
    // text never get this fallback.
    if (t == QAccessible::Name && value.isEmpty()) {
        // A label given a role reads its own text.
        value = UIAccessibility::textsShownBy(widget()).join(QStringLiteral(", "));
    }
    return value;
}

QStringList UIAccessibleView::actionNames() const {
    QStringList names;
    if (widget()->isEnabled() && UIAccessibility::hasPress(widget())) {
        names << pressAction();
    }
    if (widget()->isEnabled() && menuPressOf(widget())) {
        names << showMenuAction();
    }
    return names + QAccessibleWidget::actionNames();
}

void UIAccessibleView::doAction(const QString& actionName) {
    if (actionName == pressAction()) {
        // Checked again here, since the view may have been disabled or hidden after its actions
        // were listed. The press is then dropped, not passed on to Qt.
        if (widget()->isEnabled() && widget()->isVisible()) {
            UIAccessibility::press(widget());
        }
        return;
    }
    if (actionName == showMenuAction()) {
        // Looked up afresh: if no long press is enabled by now, the action does nothing.
        if (UILongPressGestureRecognizer* longPress = menuPressOf(widget())) {
            GestureArena::performWithoutTouch(longPress);
        }
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

bool UIAccessibleView::listsControlsOnly() const {
    return UIAccessibilityAudit::promisesAction(role());
}

UIAccessibleHUD::UIAccessibleHUD(QWidget* hud) : UIAccessibleControlParts(hud, QAccessible::AlertMessage) {}

QAccessible::Role UIAccessibleHUD::role() const {
    const auto* hud = qobject_cast<const ProgressHUD*>(widget());
    // The test covers all three conditions before the choice: "Saved" on an idle HUD is an
    // AlertMessage, the same text on a busy one an Animation.
    return !hud || hud->isBusy() || text(QAccessible::Name).isEmpty() ? QAccessible::Animation
                                                                      : QAccessible::AlertMessage;
}

QAccessible::State UIAccessibleHUD::state() const {
    QAccessible::State state = UIAccessibleControlParts::state();
    const auto* hud = qobject_cast<const ProgressHUD*>(widget());
    // Follows isBusy() alone, overwriting whatever the base state held.
    state.busy = hud && hud->isBusy();
    return state;
}

QString UIAccessibleHUD::text(QAccessible::Text t) const {
    if (t != QAccessible::Name) {
        return QAccessibleWidget::text(t);
    }
    const auto* hud = qobject_cast<const ProgressHUD*>(widget());
    return hud ? hud->spokenText() : QString();
}

UIAccessibleReadingOrderView::UIAccessibleReadingOrderView(QWidget* view)
    : QAccessibleWidget(view, QAccessible::Client) {}

// Direct children only, without those that are windows of their own. The three methods below all
// count by this list, so child(i) and indexOfChild() agree while the layout stands still.
QList<QWidget*> UIAccessibleReadingOrderView::ordered() const {
    QList<QWidget*> views;
    for (QObject* child : widget()->children()) {
        auto* view = qobject_cast<QWidget*>(child);
        if (view && !view->isWindow()) {
            views << view;
        }
    }
    // Hidden views keep their place after the shown ones, as the tree lists them anyway.
    std::stable_sort(views.begin(), views.end(), [](const QWidget* a, const QWidget* b) {
        if (a->isVisible() != b->isVisible()) {
            return a->isVisible();
        }
        // Siblings share their parent's coordinates, so these compare directly. Tops must match
        // exactly to count as one row: a view at left 5, top 11 comes after one at left 200, top
        // 10. Full ties keep child order.
        const QRect ra = a->geometry();
        const QRect rb = b->geometry();
        return ra.top() != rb.top() ? ra.top() < rb.top() : ra.left() < rb.left();
    });
    return views;
}

int UIAccessibleReadingOrderView::childCount() const {
    return int(ordered().size());
}

QAccessibleInterface* UIAccessibleReadingOrderView::child(int index) const {
    const QList<QWidget*> views = ordered();
    return index >= 0 && index < views.size() ? QAccessible::queryAccessibleInterface(views[index]) : nullptr;
}

int UIAccessibleReadingOrderView::indexOfChild(const QAccessibleInterface* child) const {
    auto* view = child ? qobject_cast<QWidget*>(child->object()) : nullptr;
    // A widget deeper down is not in the list and gives -1, as null does.
    return view ? int(ordered().indexOf(view)) : -1;
}

UIAccessibleRowPart::UIAccessibleRowPart(QWidget* control)
    : UIAccessibleControlParts(control, QAccessible::Grouping) {}

QString UIAccessibleRowPart::text(QAccessible::Text t) const {
    if (t == QAccessible::Description) {
        // What the row's name leaves out (a progress, a state drawn on the bubble) stays reachable.
        QWidget* row = UIAccessibleRowInterior::rowAround(widget());
        // The row's name is passed along so that what it already says can be left out; outside a
        // row the description is empty.
        QAccessibleInterface* rowElement = row ? QAccessible::queryAccessibleInterface(row) : nullptr;
        return rowElement ? unlistedLabelsText(*this, rowElement->text(QAccessible::Name), QString())
                          : QString();
    }
    // An empty name keeps the row's words from being read twice.
    return t == QAccessible::Name ? QString() : QAccessibleWidget::text(t);
}

UIAccessibleHideableView::UIAccessibleHideableView(QWidget* view) : QAccessibleWidget(view) {}

QAccessible::State UIAccessibleHideableView::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    if (UIAccessibility::elementsHidden(widget())) {
        state.invisible = true;
    }
    return state;
}

int UIAccessibleHideableView::childCount() const {
    // Must use the same test as child(): a count above zero with null children would mislead
    // whoever walks the tree.
    return UIAccessibility::elementsHidden(widget()) ? 0 : QAccessibleWidget::childCount();
}

QAccessibleInterface* UIAccessibleHideableView::child(int index) const {
    return UIAccessibility::elementsHidden(widget()) ? nullptr : QAccessibleWidget::child(index);
}
