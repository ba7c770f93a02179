#include "UIAccessibleCell.h"

#include "GestureArena.h"
#include "UIAccessibility.h"
#include "UIAccessibleList.h"
#include "UIAccessibleView.h"
#include "UICollectionView.h"
#include "UICollectionViewCell.h"
#include "UILongPressGestureRecognizer.h"
#include "UITableView.h"
#include "UITableViewCell.h"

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
        value = UIAccessibility::labelsText(widget());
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
    if (QWidget* control = touchedControl(); control && menuPressOf(control)) {
        names << showMenuAction();
    }
    return names + QAccessibleWidget::actionNames();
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
        }
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

bool UIAccessibleCell::listsControlsOnly() const {
    return widget()->accessibleName().isEmpty();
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
    return row && row->accessibleName().isEmpty();
}
