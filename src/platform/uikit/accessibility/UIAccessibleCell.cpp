#include "UIAccessibleCell.h"

#include "GestureArena.h"
#include "SwipeActionsView.h"
#include "UIAccessibility.h"
#include "UIAccessibleList.h"
#include "UIAccessibleView.h"
#include "UICollectionView.h"
#include "UICollectionViewCell.h"
#include "UIKeyboardNavigation.h"
#include "UILongPressGestureRecognizer.h"
#include "UITableView.h"
#include "UITableViewCell.h"

#include <QAbstractButton>

UIAccessibleListEntry::UIAccessibleListEntry(QWidget* entry, QAccessible::Role role)
    : QAccessibleWidget(entry, role) {}

QAccessibleInterface* UIAccessibleListEntry::parent() const {
    // The list lists its rows itself; the content view between them is not a level of the tree.
    if (QAccessibleInterface* list = UIAccessibleList::listAround(widget())) {
        return list;
    }
    return QAccessibleWidget::parent();
}

QAccessible::State UIAccessibleListEntry::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    if (UIAccessibleList::isScrolledOut(widget())) {
        state.offscreen = true;
    }
    return state;
}

UIAccessibleCell::UIAccessibleCell(QWidget* cell) : UIAccessibleControlParts(cell, QAccessible::ListItem) {}

bool UIAccessibleCell::isSelected() const {
    if (UIAccessibility::isSelected(widget())) {
        return true;
    }
    if (auto* row = qobject_cast<const UITableViewCell*>(widget())) {
        return row->isSelected();
    }
    if (auto* item = qobject_cast<const UICollectionViewCell*>(widget())) {
        return item->isSelected();
    }
    return false;
}

QAccessible::State UIAccessibleCell::state() const {
    QAccessible::State state = UIAccessibleListEntry::state();
    state.selectable = true;
    state.selected = isSelected();
    return state;
}

QString UIAccessibleCell::text(QAccessible::Text t) const {
    QString value = UIAccessibleControlParts::text(t);
    if (t == QAccessible::Name && value.isEmpty()) {
        value = UIAccessibility::hasGivenName(widget()) ? UIAccessibility::givenName(widget())
                                                        : UIAccessibility::labelsText(widget());
    }
    return value;
}

QWidget* UIAccessibleCell::touchedControl() const {
    QWidget* control = UIAccessibility::rowControl(widget());
    if (!control || !UIAccessibility::hasPress(control)) {
        return nullptr;
    }
    // A row can take the touches for itself (picking rows in a multi-select).
    for (QWidget* view = control; view && view != widget(); view = view->parentWidget()) {
        if (!view->isEnabled() || view->testAttribute(Qt::WA_TransparentForMouseEvents)) {
            return nullptr;
        }
    }
    return control;
}

QStringList UIAccessibleCell::actionNames() const {
    QStringList names{pressAction()};
    const QStringList swipeTitles = swipeActionTitles();
    if (QWidget* control = touchedControl(); (control && menuPressOf(control)) || !swipeTitles.isEmpty()) {
        names << showMenuAction();
    }
    return names + swipeTitles + QAccessibleWidget::actionNames();
}

namespace {

// The table that shows the row, and the row's place in it.
std::pair<UITableView*, std::optional<IndexPath>> placeOf(QWidget* cell) {
    auto* row = qobject_cast<UITableViewCell*>(cell);
    UITableView* table = row ? UIAccessibleCell::listOf<UITableView>(row) : nullptr;
    return {table, table ? table->indexPathForCell(row) : std::nullopt};
}

} // namespace

QStringList UIAccessibleCell::swipeActionTitles() const {
    QStringList titles;
    const auto [table, path] = placeOf(widget());
    if (const auto configuration = path ? table->swipeActionsConfiguration(*path) : nullptr) {
        for (const UIContextualAction& action : configuration->actions) {
            titles << action.title;
        }
    }
    return titles;
}

bool UIAccessibleCell::openSwipeActions() {
    const auto [table, path] = placeOf(widget());
    if (!path || !table->openSwipeActions(*path)) {
        return false;
    }
    // The strip shows its last button leftmost: that is where reading it starts.
    auto* row = qobject_cast<UITableViewCell*>(widget());
    if (auto* strip = qobject_cast<SwipeActionsView*>(row->swipeActionsView()); strip && strip->count() > 0) {
        UIKeyboardNavigation::shared().focus({strip->buttonAt(strip->count() - 1), -1});
    }
    return true;
}

void UIAccessibleCell::doAction(const QString& actionName) {
    QWidget* control = touchedControl();
    if (actionName == pressAction()) {
        if (control) {
            UIAccessibility::press(control);
        } else {
            tap();
        }
        return;
    }
    if (actionName == showMenuAction()) {
        if (UILongPressGestureRecognizer* longPress = control ? menuPressOf(control) : nullptr) {
            GestureArena::performWithoutTouch(longPress);
        } else {
            openSwipeActions();
        }
        return;
    }
    if (const qsizetype swipe = swipeActionTitles().indexOf(actionName); swipe >= 0) {
        const auto [table, path] = placeOf(widget());
        table->performSwipeAction(*path, int(swipe));
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

bool UIAccessibleCell::listsControlsOnly() const {
    return !UIAccessibility::hasGivenName(widget());
}

void UIAccessibleCell::tap() {
    if (auto* row = qobject_cast<UITableViewCell*>(widget())) {
        UITableView* table = listOf<UITableView>(row);
        const auto path = table ? table->indexPathForCell(row) : std::nullopt;
        if (path) {
            table->selectFromUser(*path);
        }
        return;
    }
    if (auto* item = qobject_cast<UICollectionViewCell*>(widget())) {
        UICollectionView* collection = listOf<UICollectionView>(item);
        const auto path = collection ? collection->indexPathForCell(item) : std::nullopt;
        if (path) {
            collection->selectFromUser(*path);
        }
    }
}

UIAccessibleRowInterior::UIAccessibleRowInterior(QWidget* view)
    : UIAccessibleControlParts(view, QAccessible::Client) {}

QWidget* UIAccessibleRowInterior::rowAround(const QWidget* view) {
    for (QWidget* up = view->parentWidget(); up; up = up->parentWidget()) {
        if (qobject_cast<UITableViewCell*>(up) || qobject_cast<UICollectionViewCell*>(up)) {
            return up;
        }
        if (up->isWindow()) {
            break;
        }
    }
    return nullptr;
}

bool UIAccessibleRowInterior::listsControlsOnly() const {
    const QWidget* row = rowAround(widget());
    return row && !UIAccessibility::hasGivenName(row);
}
