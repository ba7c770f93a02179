#include "UIFocusHandOff.h"

#include "SoftKeyboard.h"
#include "UIAccessibleCell.h"
#include "UIAlertController.h"
#include "UICollectionView.h"
#include "UICollectionViewCell.h"
#include "UIKeyboardNavigation.h"
#include "UITableView.h"
#include "UITableViewCell.h"
#include "UIViewController.h"

#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace {

using Target = UIKeyboardNavigation::Target;

// What had the focus when a screen came: the control, or for a row of a list the list and the
// row (its key and where it was), since the widget that drew the row may draw another one by
// the time the focus comes back (a list reloads behind the screen that covers it).
struct Saved {
    Target target;
    QPointer<UITableView> table;
    QPointer<UICollectionView> collection;
    QString rowKey;
    IndexPath row;
};

// Until each screen goes.
QHash<const UIViewController*, Saved>& savedFocus() {
    static QHash<const UIViewController*, Saved> table;
    return table;
}

bool inside(const QWidget* view, const QWidget* widget) {
    return view && widget && (view == widget || view->isAncestorOf(widget));
}

Saved remember(const Target& target) {
    Saved saved{target, {}, {}, {}, {}};
    if (auto* cell = target.item < 0 ? qobject_cast<UITableViewCell*>(target.widget) : nullptr) {
        UITableView* table = UIAccessibleCell::listOf<UITableView>(cell);
        if (const auto path = table ? table->indexPathForCell(cell) : std::nullopt) {
            saved.table = table;
            saved.rowKey = table->keyForCell(cell);
            saved.row = *path;
        }
    } else if (auto* item = target.item < 0 ? qobject_cast<UICollectionViewCell*>(target.widget) : nullptr) {
        UICollectionView* collection = UIAccessibleCell::listOf<UICollectionView>(item);
        if (const auto path = collection ? collection->indexPathForCell(item) : std::nullopt) {
            saved.collection = collection;
            saved.row = *path;
        }
    }
    return saved;
}

// Where the saved focus is now: the row's widget, scrolled into view, or the control itself.
// Nothing when the row has gone.
Target recall(const Saved& saved) {
    if (saved.table) {
        UITableView* table = saved.table;
        const auto path =
            table->isVisible() ? table->indexPathForRowKey(saved.rowKey, saved.row) : std::nullopt;
        if (!path) {
            return {};
        }
        table->scrollToRowAtIndexPath(*path, UITableViewScrollPosition::None, false);
        return Target{table->cellForRowAtIndexPath(*path), -1};
    }
    if (saved.collection) {
        UICollectionView* collection = saved.collection;
        const IndexPath& path = saved.row;
        if (!collection->isVisible() || path.section >= collection->numberOfSections() ||
            path.item() >= collection->numberOfItemsInSection(path.section)) {
            return {};
        }
        collection->scrollToItemAtIndexPath(path, UICollectionViewScrollPosition::None, false);
        return Target{collection->cellForItemAtIndexPath(path), -1};
    }
    return saved.target;
}

} // namespace

void UIFocusHandOff::screenWillCover(UIViewController* arriving, QWidget* covered) {
    QWidget* focused = QApplication::focusWidget();
    if (!arriving || (arriving->isViewLoaded() && inside(arriving->view(), focused))) {
        return;
    }
    // An alert's question comes between the person and whatever they were at, a field being
    // edited too (also one the tap that opened the alert ended): it takes the focus, and gives
    // it back, with the keyboard, once answered.
    const bool alert = qobject_cast<UIAlertController*>(arriving) != nullptr;
    Target had;
    if (focused && inside(covered, focused) && (alert || !SoftKeyboard::isTextInput(focused))) {
        had = UIKeyboardNavigation::shared().current();
    } else if (!focused && alert) {
        const Target released = UIKeyboardNavigation::shared().releasedNow();
        had = released.isValid() && inside(covered, released.widget) ? released : Target{};
    }
    if (!had.isValid() && !alert) {
        return;
    }
    if (!savedFocus().contains(arriving)) {
        QObject::connect(arriving, &QObject::destroyed, [arriving] { savedFocus().remove(arriving); });
    }
    savedFocus().insert(arriving, remember(had));
    if (focused && had.widget == focused) {
        focused->clearFocus();
    }
}

void UIFocusHandOff::screenDidArrive(UIViewController* arrived, QWidget* view) {
    // The screen that arrived may have put the focus somewhere itself (a field it edits).
    if (!arrived || !view || !savedFocus().contains(arrived) || QApplication::focusWidget()) {
        return;
    }
    for (const Target& stop : UIKeyboardNavigation::focusOrder(view->window())) {
        if (inside(view, stop.widget)) {
            UIKeyboardNavigation::shared().restore(stop);
            return;
        }
    }
}

void UIFocusHandOff::releaseFocusFrom(QWidget* leavingView) {
    QWidget* focused = QApplication::focusWidget();
    if (inside(leavingView, focused) && !SoftKeyboard::isTextInput(focused)) {
        focused->clearFocus();
    }
}

void UIFocusHandOff::screenDidLeave(UIViewController* leaving) {
    const Saved saved = savedFocus().take(leaving);
    // The screen that came back may have put the focus somewhere itself.
    if (QApplication::focusWidget()) {
        return;
    }
    const Target target = recall(saved);
    if (!target.isValid() || !target.widget->isVisible()) {
        return;
    }
    QWidget* scope = UIKeyboardNavigation::focusScope(target.widget->window());
    if (inside(scope, target.widget)) {
        UIKeyboardNavigation::shared().restore(target);
    }
}
