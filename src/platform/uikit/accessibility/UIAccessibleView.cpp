#include "UIAccessibleView.h"

#include "GestureArena.h"
#include "UIAccessibility.h"
#include "UILongPressGestureRecognizer.h"

namespace {

// The long press the view answers (its menu), offered as the show-menu action.
UILongPressGestureRecognizer* longPressOf(const QWidget* view) {
    for (UIGestureRecognizer* recognizer : gestureRecognizers(view)) {
        auto* press = qobject_cast<UILongPressGestureRecognizer*>(recognizer);
        if (press && press->isEnabled()) {
            return press;
        }
    }
    return nullptr;
}

} // namespace

UIAccessibleView::UIAccessibleView(QWidget* view, QAccessible::Role role) : QAccessibleWidget(view, role) {}

QAccessible::Role UIAccessibleView::role() const {
    return UIAccessibility::role(widget()).value_or(QAccessibleWidget::role());
}

QAccessible::State UIAccessibleView::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    if (role() == QAccessible::Dialog || role() == QAccessible::AlertMessage) {
        state.modal = true;
    }
    return state;
}

QString UIAccessibleView::text(QAccessible::Text t) const {
    QString value = QAccessibleWidget::text(t);
    if (t == QAccessible::Name && value.isEmpty()) {
        value = UIAccessibility::labelsText(widget());
    }
    return value;
}

QStringList UIAccessibleView::actionNames() const {
    QStringList names;
    if (widget()->isEnabled() && UIAccessibility::hasPress(widget())) {
        names << pressAction();
    }
    if (widget()->isEnabled() && longPressOf(widget())) {
        names << showMenuAction();
    }
    return names + QAccessibleWidget::actionNames();
}

void UIAccessibleView::doAction(const QString& actionName) {
    if (actionName == pressAction()) {
        if (widget()->isEnabled() && widget()->isVisible()) {
            UIAccessibility::press(widget());
        }
        return;
    }
    if (actionName == showMenuAction()) {
        if (UILongPressGestureRecognizer* longPress = longPressOf(widget())) {
            GestureArena::performWithoutTouch(longPress);
        }
        return;
    }
    QAccessibleWidget::doAction(actionName);
}
