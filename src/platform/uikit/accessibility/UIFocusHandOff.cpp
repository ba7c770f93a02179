#include "UIFocusHandOff.h"

#include "ProgressHUD.h"
#include "SoftKeyboard.h"
#include "UIAccessibility.h"
#include "UIAccessibleCell.h"
#include "UIAlertController.h"
#include "UICollectionView.h"
#include "UICollectionViewCell.h"
#include "UIFocusOrder.h"
#include "UIKeyboardNavigation.h"
#include "UITableView.h"
#include "UITableViewCell.h"
#include "UIViewController.h"
#include "UIWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace {

using Target = UIKeyboardNavigation::Target;

// What had the focus when a screen came: the control, or for a row of a list the list and the
// row (its key and where it was), since the widget that drew the row may draw another one by
// the time the focus comes back (a list reloads behind the screen that covers it).
struct Saved {
    Target target;
    // Kept only if the screen turns out to be a dialog (a tap's target, for a mouse's user).
    bool onlyForDialog = false;
    // Whether the screen's first stop takes the focus when it has come.
    bool takesFocusOnArrival = true;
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

// Until each panel hides.
QHash<const QWidget*, Target>& savedForPanels() {
    static QHash<const QWidget*, Target> table;
    return table;
}

// Where the focus goes back to once a panel that hid has had its answer run.
struct PendingReturn {
    Target target;
    QPointer<QWidget> window;
};

PendingReturn& pendingReturn() {
    static PendingReturn pending;
    return pending;
}

bool inside(const QWidget* view, const QWidget* widget) {
    return view && widget && (view == widget || view->isAncestorOf(widget));
}

Saved remember(const Target& target) {
    Saved saved{target, false, true, {}, {}, {}, {}};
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

bool hasPanelRole(const QWidget* view) {
    const auto role = UIAccessibility::role(view);
    return role == QAccessible::Dialog || role == QAccessible::AlertMessage;
}

// A view with a dialog's or an alert's role on a layer that covers the whole window (dimming
// it), outside every presented screen (whose own views come and go with it). A menu laid
// beside what it acts on is none: it keeps the focus where its opener wants it.
bool isFreePanel(QWidget* view) {
    if (!view || view->isWindow() || !hasPanelRole(view)) {
        return false;
    }
    auto* window = qobject_cast<UIWindow*>(view->window());
    if (!window) {
        return false;
    }
    bool overWindow = false;
    for (QWidget* up = view; up && up != window; up = up->parentWidget()) {
        overWindow = overWindow || up->geometry() == window->rect();
    }
    if (!overWindow) {
        return false;
    }
    UIViewController* root = window->rootViewController();
    for (UIViewController* shown = root ? root->presentedViewController() : nullptr; shown;
         shown = shown->presentedViewController()) {
        if (shown->isViewLoaded() && inside(shown->view(), view)) {
            return false;
        }
    }
    return true;
}

// The first stop of the window's focus scope, for a person at the keyboard whose place went.
void focusFirstStop(QWidget* window) {
    if (!window || QApplication::focusWidget() || !UIKeyboardNavigation::shared().isKeyboardInUse()) {
        return;
    }
    const QList<Target> stops = UIKeyboardNavigation::focusOrder(window);
    if (!stops.isEmpty()) {
        UIKeyboardNavigation::shared().restore(stops.first());
    }
}

} // namespace

void UIFocusHandOff::screenWillCover(UIViewController* arriving, QWidget* covered) {
    QWidget* focused = QApplication::focusWidget();
    if (focused && !focused->isVisible()) {
        // Left on a view that went (a tab not shown): no one is there.
        focused->clearFocus();
        focused = nullptr;
    }
    if (!arriving || (arriving->isViewLoaded() && inside(arriving->view(), focused))) {
        return;
    }
    // A dialog's question comes between the person and whatever they were at, a field being
    // edited too (also one the tap that opened the dialog ended): it takes the focus, and gives
    // it back, with the keyboard, once answered. One whose view is made only now is known as
    // a dialog once it has come.
    const bool dialog = isDialog(arriving);
    const auto& navigation = UIKeyboardNavigation::shared();
    Saved saved;
    if (focused && inside(covered, focused) && (dialog || !SoftKeyboard::isTextInput(focused))) {
        saved = remember(navigation.current());
    } else if (!focused && pendingReturn().target.isValid() &&
               inside(covered, pendingReturn().target.widget)) {
        // A panel's answer opened the screen: going back from it goes where the panel would
        // have given the focus back.
        saved = remember(std::exchange(pendingReturn(), {}).target);
    } else if (!focused) {
        // Nothing has the focus: the press that opened the screen ended it (a field's editing,
        // a button's own focus), or the answer the screen waited for came later.
        const Target released = navigation.releasedNow();
        const Target last = navigation.lastHeld();
        if (dialog && released.isValid() && inside(covered, released.widget)) {
            saved = remember(released);
        } else if (last.isValid() && inside(covered, last.widget)) {
            saved = remember(last);
            saved.onlyForDialog = !navigation.isKeyboardInUse();
        }
    }
    if (!saved.target.isValid() && !dialog) {
        // Whether it is a dialog shows once it has come (a dimmed screen around an alert's card).
        if (focused) {
            return;
        }
        saved.onlyForDialog = true;
    }
    if (!savedFocus().contains(arriving)) {
        QObject::connect(arriving, &QObject::destroyed, [arriving] { savedFocus().remove(arriving); });
    }
    savedFocus().insert(arriving, saved);
    if (focused && saved.target.widget == focused) {
        focused->clearFocus();
    }
}

void UIFocusHandOff::screenTakesPlaceOf(UIViewController* arriving, UIViewController* leaving) {
    if (!arriving || !leaving || !savedFocus().contains(leaving)) {
        return;
    }
    Saved saved = savedFocus().take(leaving);
    // The replaced screen kept what had the focus below it, which the new one gives back in
    // its place; whether the new one takes the focus on arrival is its own matter.
    const bool own = savedFocus().contains(arriving);
    saved.takesFocusOnArrival = own && !savedFocus().value(arriving).onlyForDialog;
    saved.onlyForDialog = false;
    if (!savedFocus().contains(arriving)) {
        QObject::connect(arriving, &QObject::destroyed, [arriving] { savedFocus().remove(arriving); });
    }
    savedFocus().insert(arriving, saved);
}

void UIFocusHandOff::screenDidArrive(UIViewController* arrived, QWidget* view) {
    if (!arrived || !view || !savedFocus().contains(arrived)) {
        return;
    }
    const bool dialog = isDialog(arrived);
    const Saved& saved = savedFocus()[arrived];
    if (saved.onlyForDialog && !dialog) {
        savedFocus().remove(arrived);
        return;
    }
    if (!saved.takesFocusOnArrival) {
        return;
    }
    // The screen that arrived may have put the focus somewhere itself (a field it edits).
    if (QApplication::focusWidget()) {
        return;
    }
    QList<Target> stops;
    for (const Target& stop : UIKeyboardNavigation::focusOrder(view->window())) {
        if (inside(view, stop.widget)) {
            stops.append(stop);
        }
    }
    if (stops.isEmpty()) {
        return;
    }
    if (!dialog) {
        UIKeyboardNavigation::shared().restore(stops.first());
        return;
    }
    // A dialog's question is answered by its controls: a text it shows to be read (release
    // notes) comes before them in reading order but is not where the person starts.
    // So are the links inside a text (the agreements of the privacy consent).
    const auto toBeRead = [](QAccessibleInterface* element) {
        return element && element->role() == QAccessible::EditableText && element->state().readOnly;
    };
    const auto inText = [&](const Target& stop) {
        QAccessibleInterface* holder =
            stop.item >= 0 ? QAccessible::queryAccessibleInterface(stop.widget) : nullptr;
        return holder && (toBeRead(holder) || holder->role() == QAccessible::StaticText);
    };
    const auto answers = std::find_if(stops.cbegin(), stops.cend(), [&](const Target& stop) {
        return !toBeRead(UIKeyboardNavigation::accessibleOf(stop)) && !inText(stop);
    });
    // Its button shows that it has the focus by the ring, however the dialog came.
    UIKeyboardNavigation::shared().focus(answers != stops.cend() ? *answers : stops.first());
}

void UIFocusHandOff::panelDidShow(QWidget* panel) {
    if (!panel || !panel->isVisible()) {
        return;
    }
    QWidget* focused = QApplication::focusWidget();
    if (inside(panel, focused)) {
        return;
    }
    const auto& navigation = UIKeyboardNavigation::shared();
    Target had = focused ? navigation.current() : navigation.releasedNow();
    if (!had.isValid()) {
        had = navigation.lastHeld();
    }
    if (!savedForPanels().contains(panel)) {
        QObject::connect(panel, &QObject::destroyed, [panel] { savedForPanels().remove(panel); });
    }
    savedForPanels().insert(panel, had);
    for (const Target& stop : UIKeyboardNavigation::focusOrder(panel->window())) {
        if (inside(panel, stop.widget)) {
            UIKeyboardNavigation::shared().focus(stop);
            return;
        }
    }
}

void UIFocusHandOff::panelDidHide(QWidget* panel) {
    const Target target = savedForPanels().take(panel);
    QWidget* focused = QApplication::focusWidget();
    if ((focused && !inside(panel, focused)) || !target.isValid() || !target.widget->isVisible()) {
        return;
    }
    QWidget* scope = UIKeyboardNavigation::focusScope(target.widget->window());
    if (inside(scope, target.widget)) {
        UIKeyboardNavigation::shared().restore(target);
    }
}

void UIFocusHandOff::viewDidShow(QWidget* view) {
    if (!hasPanelRole(view)) {
        return;
    }
    // Once the code that showed it has run (it may put the focus in the panel itself).
    QMetaObject::invokeMethod(
        qApp,
        [panel = QPointer<QWidget>(view)] {
            if (panel && panel->isVisible() && isFreePanel(panel)) {
                panelDidShow(panel);
            }
        },
        Qt::QueuedConnection);
}

void UIFocusHandOff::viewWillHide(QWidget* view) {
    // A panel that took the focus when it showed, or one the person went into since (转发成功
    // shown while nothing had the focus): hidden with the focus, it would have Qt throw the focus
    // on along its chain (the screen's 返回), and a reader would hear that first.
    const bool holdsFocus = hasPanelRole(view) && inside(view, QApplication::focusWidget()) &&
                            UIKeyboardNavigation::shared().isKeyboardInUse();
    if (!savedForPanels().contains(view) && !holdsFocus) {
        return;
    }
    releaseFocusFrom(view);
    auto* window = view->window();
    const Target had = savedForPanels().take(view);
    pendingReturn() = {had, window};
    // The focus goes back once the answer has run, and only where the person lands: not to a
    // control the answer takes away (确定 with the picks it counted) or covers (the next
    // question, a page it pushes), nor while the screens move or the work it started shows
    // busy. A reader would hear each place the focus passed through.
    UIKeyboardNavigation::shared().awaitFocus(nullptr, [] {
        PendingReturn& pending = pendingReturn();
        QWidget* window = pending.window;
        if (!pending.window || !window->isVisible() || QApplication::focusWidget()) {
            pending = {};
            return true;
        }
        if (UIKeyboardNavigation::shared().isKeyboardInUse() && ProgressHUD::showsWorkUnderWay(window)) {
            return false;
        }
        const Target target = std::exchange(pending, {}).target;
        if (UIKeyboardNavigation::screensMove(window)) {
            return true;
        }
        QWidget* scope = UIKeyboardNavigation::focusScope(window);
        if (target.isValid() && target.widget->isVisible() && target.widget->isEnabled() &&
            inside(scope, target.widget)) {
            UIKeyboardNavigation::shared().restore(target);
        } else if (UIViewController* top = UIFocusOrder::presentedOnTop(window);
                   scope == window || (top && scope == top->view())) {
            // What had the focus went with the answer: the person at the keyboard goes on from
            // the screen's first stop rather than from nowhere.
            focusFirstStop(window);
        }
        return true;
    });
}

bool UIFocusHandOff::isDialog(UIViewController* controller) {
    if (qobject_cast<UIAlertController*>(controller)) {
        return true;
    }
    if (!controller || !controller->isViewLoaded()) {
        return false;
    }
    // A dimmed screen whose card is an alert (the privacy consent) is met as that alert.
    return hasPanelRole(controller->view()) || UIAccessibility::holdsModalPanel(controller->view());
}

void UIFocusHandOff::releaseFocusFrom(QWidget* leavingView) {
    QWidget* focused = QApplication::focusWidget();
    if (inside(leavingView, focused)) {
        focused->clearFocus();
    }
}

void UIFocusHandOff::releaseFocusFromCovered(QWidget* coveredView) {
    if (!SoftKeyboard::isTextInput(QApplication::focusWidget())) {
        releaseFocusFrom(coveredView);
    }
}

namespace {

// For a person at the keyboard, the first stop inside the view takes the focus, or inside the
// screen it has presented over itself at once (the sign-in page over the one-tap login); false
// while there is none (its controls or rows are still to come). A pointer's user finds their own
// way in; a field focused for them would bring up a keyboard.
bool focusFirstStopInside(QWidget* view) {
    if (!view || QApplication::focusWidget() || !UIKeyboardNavigation::shared().isKeyboardInUse()) {
        return true;
    }
    QWidget* window = view->window();
    QWidget* scope = UIKeyboardNavigation::focusScope(window);
    QWidget* within = scope && scope != window ? scope : view;
    if (!within->isVisible()) {
        return true;
    }
    for (const Target& stop : UIKeyboardNavigation::focusOrder(window)) {
        if (inside(within, stop.widget)) {
            UIKeyboardNavigation::shared().restore(stop);
            return true;
        }
    }
    return false;
}

} // namespace

void UIFocusHandOff::screenDidReplaceFocused(QWidget* view) {
    // A screen whose controls come later (the sign-in page, the rows of a tab's list) takes the
    // focus once the first of them shows.
    if (!focusFirstStopInside(view)) {
        UIKeyboardNavigation::shared().awaitFocus(
            nullptr, [view = QPointer<QWidget>(view)] { return focusFirstStopInside(view); });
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
        // What had it went meanwhile (the sign-in page under the consent that came after it):
        // the person at the keyboard goes on from the first stop of what shows now.
        focusFirstStop(UIWindow::keyWindow());
        return;
    }
    QWidget* scope = UIKeyboardNavigation::focusScope(target.widget->window());
    if (inside(scope, target.widget)) {
        UIKeyboardNavigation::shared().restore(target);
    }
}
