#include "UIKeyboardNavigation.h"

#include "PaintedAccessible.h"
#include "RefreshFooter.h"
#include "SoftKeyboard.h"
#include "UIAccessibilityAudit.h"
#include "UIAccessibilityEventFilter.h"
#include "UIAccessibleCell.h"
#include "UIFocusHandOff.h"
#include "UIFocusOrder.h"
#include "UIFocusRing.h"
#include "UIFocusScrolling.h"
#include "UINavigationController.h"
#include "UIScrollView.h"
#include "UITabBarController.h"
#include "UITableTabOrder.h"
#include "UITableView.h"
#include "UITableViewCell.h"
#include "UIView.h"
#include "UIViewController.h"
#include "UIWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

using Target = UIKeyboardNavigation::Target;

// Where the target is drawn, in its widget's coordinates: the lines of a wrapped link, else its
// one box.
QList<QRect> drawnParts(const Target& target, QAccessibleInterface* element) {
    const QList<QRect> lines = target.item >= 0 ? paintedItemLines(element) : QList<QRect>();
    return lines.isEmpty() ? QList<QRect>{UIFocusOrder::localRect(target, element)} : lines;
}

// What the views beside the widget show where they lie partly over its parts (window
// coordinates): a count laid over a back button's edge, a title that a button reaches into.
// The ring keeps off them, so that it hides no text. A view under the middle of the widget is
// its ground, not beside it.
QList<QRect> shownOver(const QWidget* widget, const QList<QRect>& parts) {
    QRect bounds;
    for (const QRect& part : parts) {
        bounds |= part;
    }
    QList<QRect> shown;
    const QWidget* parent = widget->parentWidget();
    if (bounds.isEmpty() || !parent) {
        return shown;
    }
    for (QObject* child : parent->children()) {
        auto* sibling = qobject_cast<QWidget*>(child);
        if (!sibling || sibling == widget || sibling->isWindow() || !sibling->isVisible() ||
            qobject_cast<UIFocusRing*>(sibling) || UIView::alpha(sibling) < UIFocusOrder::kInvisibleAlpha) {
            continue;
        }
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(sibling);
        if (!element || element->state().invisible || element->text(QAccessible::Name).isEmpty()) {
            continue;
        }
        const QRect rect = UIFocusOrder::unclippedInWindow(sibling, sibling->rect());
        if (rect.intersects(bounds) && !rect.contains(bounds.center())) {
            shown << rect;
        }
    }
    return shown;
}

// The view around the widget (or the widget itself) that walks its own stops, if one does.
QWidget* walkerAround(QWidget* widget) {
    for (QWidget* up = widget; up && !up->isWindow(); up = up->parentWidget()) {
        if (UIKeyboardNavigation::walksOwnStops(up)) {
            return up;
        }
    }
    return nullptr;
}

// How many times Tab moves a list on by one element's height to find the next row.
constexpr int kRevealSteps = 8;

// The navigation stacks shown from the controller down (through each stack's top and each tab
// bar's selected tab), outermost first.
QList<UINavigationController*> stacksShownFrom(UIViewController* controller) {
    QList<UINavigationController*> stacks;
    while (controller) {
        if (auto* navigation = qobject_cast<UINavigationController*>(controller)) {
            stacks << navigation;
            controller = navigation->topViewController();
        } else if (auto* tabs = qobject_cast<UITabBarController*>(controller)) {
            controller = tabs->selectedViewController();
        } else {
            break;
        }
    }
    return stacks;
}

// The deepest navigation controller on screen that can go back.
UINavigationController* navigationThatCanPop(QWidget* window) {
    auto* ui = qobject_cast<UIWindow*>(window);
    UINavigationController* found = nullptr;
    for (UINavigationController* navigation : stacksShownFrom(ui ? ui->rootViewController() : nullptr)) {
        if (navigation->viewControllers().size() > 1) {
            found = navigation;
        }
    }
    return found;
}

// Whether a navigation stack on screen, under the window's root or presented over it, is
// pushing or popping: its screens are on their way.
bool navigationMoves(QWidget* window) {
    auto* ui = qobject_cast<UIWindow*>(window);
    if (!ui) {
        return false;
    }
    const QList<UINavigationController*> stacks =
        stacksShownFrom(ui->rootViewController()) + stacksShownFrom(UIFocusOrder::presentedOnTop(window));
    return std::any_of(stacks.begin(), stacks.end(), [](const UINavigationController* navigation) {
        return navigation->isTransitioning();
    });
}

bool hasAction(QAccessibleInterface* element, const QString& action) {
    QAccessibleActionInterface* actions = element ? element->actionInterface() : nullptr;
    return actions && actions->actionNames().contains(action);
}

} // namespace

UIKeyboardNavigation& UIKeyboardNavigation::shared() {
    static auto* navigation = new UIKeyboardNavigation;
    return *navigation;
}

void UIKeyboardNavigation::install() {
    shared();
    UIAccessibilityEventFilter::install();
}

void UIKeyboardNavigation::leave(QWidget* view, bool forward) {
    QWidget* focused = QApplication::focusWidget();
    if (!view || !focused || !(view == focused || view->isAncestorOf(focused))) {
        return;
    }
    moveInOrder(view->window(), forward);
}

UIKeyboardNavigation::UIKeyboardNavigation() {
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (now) {
            m_givenUp = {};
            m_pressWindow = nullptr;
        }
        if (old && !now) {
            m_released = m_current.widget == old ? m_current : Target{old, -1};
            m_givenUp = m_released;
            if (!std::exchange(m_releaseForgetQueued, true)) {
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        m_releaseForgetQueued = false;
                        m_released = {};
                    },
                    Qt::QueuedConnection);
            }
        }
        if (m_current.widget != now) {
            m_current = Target{now, -1};
        }
        UIFocusOrder::noteFocusIn(now);
        // A field that gives up the keyboard, or a button that turns itself off, would leave
        // the keyboard's user with no focus or with it thrown elsewhere: go on from there.
        if (m_keyboardMode && old && old->isVisible() && (!now || !old->isEnabled())) {
            QMetaObject::invokeMethod(
                this,
                [this, left = QPointer<QWidget>(old), taken = QPointer<QWidget>(now)] {
                    resumeAfter(left, taken);
                },
                Qt::QueuedConnection);
        }
        scheduleRingUpdate();
    });
}

void UIKeyboardNavigation::resumeAfter(QWidget* left, QWidget* taken) {
    QWidget* window = left ? left->window() : nullptr;
    // A window gone to the background took the focus with it, and gives it back as it was.
    if (!window || !window->isActiveWindow() || !left->isVisible() || QApplication::focusWidget() != taken ||
        navigationMoves(window)) {
        return;
    }
    const QList<Target> order = focusOrder(window);
    QWidget* scope = focusScope(window);
    if (order.isEmpty() || !scope || !(scope == left || scope->isAncestorOf(left))) {
        return;
    }
    const QRect at(left->mapTo(window, QPoint(0, 0)), left->size());
    qsizetype next = -1;
    for (qsizetype i = 0; i < order.size() && next < 0; ++i) {
        QWidget* widget = order[i].widget;
        if (order[i].item < 0 && (widget == left || widget->isAncestorOf(left))) {
            next = i + 1; // the field itself, or the control its inner editor belongs to
        } else if (UIFocusOrder::readsAfter(at, QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()))) {
            next = i;
        }
    }
    // The field's own parts (its clear button) are not where the user goes on to.
    while (next >= 0 && next < order.size() && left->isAncestorOf(order[next].widget)) {
        ++next;
    }
    if (next < 0 || next >= order.size()) {
        return;
    }
    focus(order[next]);
}

QWidget* UIKeyboardNavigation::focusScope(QWidget* window) {
    return UIFocusOrder::focusScope(window);
}

QList<Target> UIKeyboardNavigation::focusOrder(QWidget* window) {
    return UIFocusOrder::focusOrder(window);
}

bool UIKeyboardNavigation::isEditedThroughItsField(QAccessibleInterface* element) {
    return UIFocusOrder::isEditedThroughItsField(element);
}

bool UIKeyboardNavigation::screensMove(QWidget* window) {
    auto* ui = qobject_cast<UIWindow*>(window);
    UIViewController* top = ui ? ui->topPresentedViewController() : nullptr;
    return navigationMoves(window) || (top && (top->isBeingPresented() || top->isBeingDismissed()));
}

QAccessibleInterface* UIKeyboardNavigation::accessibleOf(const Target& target) {
    if (!target.widget) {
        return nullptr;
    }
    QAccessibleInterface* widget = QAccessible::queryAccessibleInterface(target.widget);
    return target.item < 0 || !widget ? widget : widget->child(target.item);
}

UIKeyboardNavigation::Target UIKeyboardNavigation::current() const {
    QWidget* focused = QApplication::focusWidget();
    if (m_current.widget && m_current.widget == focused) {
        return m_current;
    }
    return Target{focused, -1};
}

UIKeyboardNavigation::Target UIKeyboardNavigation::releasedNow() const {
    return QApplication::focusWidget() ? Target{} : m_released;
}

UIKeyboardNavigation::Target UIKeyboardNavigation::lastHeld() const {
    if (QApplication::focusWidget()) {
        return {};
    }
    if (m_givenUp.isValid() && m_givenUp.widget->isVisible() &&
        !SoftKeyboard::isTextInput(m_givenUp.widget)) {
        return m_givenUp;
    }
    if (!m_pressWindow) {
        return {};
    }
    // The smallest stop under the press: a row's own button rather than the row. Any row of a
    // list whose rows are one stop is a place the person can be at.
    Target pressed;
    qint64 area = 0;
    QWidget* scope = focusScope(m_pressWindow);
    for (const Target& stop :
         UIFocusOrder::orderedTargets(QAccessible::queryAccessibleInterface(scope), true)) {
        QAccessibleInterface* element = accessibleOf(stop);
        const QRect rect = element ? element->rect() : QRect();
        const qint64 size = qint64(rect.width()) * rect.height();
        if (rect.contains(m_pressAt) && (!pressed.isValid() || size < area)) {
            pressed = stop;
            area = size;
        }
    }
    return pressed;
}

void UIKeyboardNavigation::focus(const Target& target) {
    focus(target, Qt::TabFocusReason);
}

void UIKeyboardNavigation::focus(const Target& target, Qt::FocusReason reason) {
    QAccessibleInterface* element = accessibleOf(target);
    if (!element) {
        return;
    }
    UIFocusScrolling::scrollIntoView(target, element);
    m_current = target;
    const QWidget* before = QApplication::focusWidget();
    m_widgetFocusedForItem = target.item >= 0 ? target.widget : nullptr;
    target.widget->setFocus(reason);
    m_widgetFocusedForItem = nullptr;
    m_current = target; // focusChanged above knows only the widget
    m_keyboardMode = true;
    // A view that walks its own stops tells a screen reader which of them has the focus.
    if (!walksOwnStops(target.widget)) {
        announceArrival(target, before);
    }
    updateRing();
}

void UIKeyboardNavigation::restore(const Target& target) {
    QAccessibleInterface* element = accessibleOf(target);
    if (!element) {
        return;
    }
    m_current = target;
    const QWidget* before = QApplication::focusWidget();
    m_widgetFocusedForItem = target.item >= 0 ? target.widget : nullptr;
    target.widget->setFocus(Qt::OtherFocusReason);
    m_widgetFocusedForItem = nullptr;
    m_current = target;
    announceArrival(target, before);
    updateRing();
}

void UIKeyboardNavigation::announceArrival(const Target& target, const QWidget* before) {
    // Qt has told a screen reader of a widget that took the focus itself, or tells it once the
    // window comes to the front; told again, the reader hears the element lose the focus and
    // gain it anew, and says it twice.
    if (target.item < 0 && !target.widget->isActiveWindow()) {
        return;
    }
    const bool toldByQt =
        target.item < 0 && before != target.widget && QApplication::focusWidget() == target.widget;
    QAccessibleInterface* focused = toldByQt ? nullptr : accessibleOf(target);
    if (focused) {
        QAccessibleEvent event(focused, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

void UIKeyboardNavigation::guardFocusIn(QWidget* widget, Qt::FocusReason reason) {
    QWidget* window = widget->window();
    UIViewController* top = UIFocusOrder::presentedOnTop(window);
    const bool behindPresented =
        top && !top->isBeingDismissed() && top->view() != widget && !top->view()->isAncestorOf(widget);
    // Qt gives the first control of a window that comes to the front the focus; unseen, it
    // would make the first Tab skip that control. A window that had a focus when it went behind
    // (a desktop dialog of ours, the file chooser, closed by a click) gets that back: the person
    // was there.
    const bool unasked = reason == Qt::ActiveWindowFocusReason && !m_keyboardMode &&
                         !SoftKeyboard::isTextInput(widget) && widget != m_focusOfActivatedWindow;
    if (!behindPresented && !unasked) {
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, guard = QPointer<QWidget>(widget)] {
            if (guard && guard->hasFocus()) {
                guard->clearFocus();
                // The person was never there.
                m_givenUp = {};
            }
        },
        Qt::QueuedConnection);
}

void UIKeyboardNavigation::setFocusRingColor(const QColor& color) {
    m_ringColor = color;
    scheduleRingUpdate();
}

QColor UIKeyboardNavigation::focusRingColor() const {
    return m_ringColor.isValid() ? m_ringColor : QApplication::palette().color(QPalette::Highlight);
}

QWidget* UIKeyboardNavigation::focusRing() const {
    return m_ring && m_ring->isVisible() ? m_ring.data() : nullptr;
}

bool UIKeyboardNavigation::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* widget = qobject_cast<QWidget*>(watched);
        endAwaitedFocus();
        // A key goes to the focused widget and, when unhandled, on to its parents: act once.
        if (!widget || (widget != QApplication::focusWidget() && !widget->isWindow())) {
            return false;
        }
        return handleKey(widget, static_cast<QKeyEvent*>(event));
    }
    case QEvent::WindowActivate:
        // Sent before Qt gives the window's focus back, or to its first control when it has none.
        if (auto* window = qobject_cast<QWidget*>(watched); window && window->isWindow()) {
            m_focusOfActivatedWindow = window->focusWidget();
        }
        return false;
    case QEvent::FocusIn:
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && !widget->isWindow()) {
            if (widget != m_awaitedHolder) {
                endAwaitedFocus();
            }
            guardFocusIn(widget, static_cast<QFocusEvent*>(event)->reason());
        }
        return false;
    case QEvent::MouseButtonPress:
        endAwaitedFocus();
        if (auto* widget = qobject_cast<QWidget*>(watched)) {
            m_pressWindow = widget->window();
            m_pressAt = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            m_givenUp = {};
        }
        if (m_keyboardMode) {
            m_keyboardMode = false;
            scheduleRingUpdate();
        }
        return false;
    case QEvent::Show:
    case QEvent::Hide:
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && !event->spontaneous()) {
            if (event->type() == QEvent::Show) {
                UIFocusHandOff::viewDidShow(widget);
            } else {
                UIFocusHandOff::viewWillHide(widget);
            }
        }
        [[fallthrough]];
    case QEvent::Move:
    case QEvent::Resize:
        if (m_keyboardMode && watched->isWidgetType() && watched != m_ring) {
            scheduleRingUpdate();
            scheduleAwaitedFocus();
        }
        return false;
    default:
        return false;
    }
}

bool UIKeyboardNavigation::handleKey(QWidget* receiver, QKeyEvent* event) {
    QWidget* window = receiver->window();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // Keys that edit text stay with a field.
    const bool typing =
        SoftKeyboard::isTextInput(receiver) || SoftKeyboard::isTextInput(QApplication::focusWidget());
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier) ||
            walkerAround(QApplication::focusWidget())) {
            return false;
        }
        showBarsHiddenFromTab(window);
        moveInOrder(window, event->key() == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier));
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (!typing && modifiers == Qt::NoModifier && adjust(event->key() == Qt::Key_Right)) {
            return true;
        }
        [[fallthrough]];
    case Qt::Key_Up:
    case Qt::Key_Down:
        return !typing && modifiers == Qt::NoModifier && moveWithin(window, event->key());
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        return !typing && modifiers == Qt::NoModifier && press();
    case Qt::Key_Escape:
        return escape(window);
    case Qt::Key_Menu:
        return showMenu();
    case Qt::Key_F10:
        return modifiers == Qt::ShiftModifier && showMenu();
    case Qt::Key_Delete:
        return !typing && modifiers == Qt::NoModifier && deleteRow();
    default:
        return false;
    }
}

void UIKeyboardNavigation::moveInOrder(QWidget* window, bool forward) {
    QList<Target> order = focusOrder(window);
    if (order.isEmpty()) {
        return;
    }
    const Target now = current();
    if (const std::optional<Target> step = UITableTabOrder::step(window, now, forward)) {
        focus(*step, forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return;
    }
    const auto indexOfNow = [&now](const QList<Target>& targets) {
        qsizetype found = targets.indexOf(now);
        if (found < 0 && now.widget) {
            // Inside an element that is not a stop of its own (a field's inner editor): go on from it.
            for (qsizetype i = 0; i < targets.size(); ++i) {
                if (targets[i].item < 0 && targets[i].widget->isAncestorOf(now.widget)) {
                    found = i;
                }
            }
        }
        return found;
    };
    qsizetype index = indexOfNow(order);
    // The list's next row may lie wholly beyond its edge, not made yet: move the list on until
    // it shows or the list ends.
    QPointer<UIScrollView> searched;
    QPointF searchedFrom;
    Target beyond; // what comes after the list, when nothing more shows in it
    for (int step = 0; index >= 0 && step < kRevealSteps; ++step) {
        UIScrollView* list = UIFocusScrolling::enclosingList(order[index].widget, forward);
        const qsizetype following = index + (forward ? 1 : -1);
        const bool outOfOrder = following < 0 || following >= order.size();
        if (!list || (searched && list != searched) ||
            !(outOfOrder || !list->isAncestorOf(order[following].widget))) {
            break;
        }
        const QPointF from = list->contentOffset();
        if (!UIFocusScrolling::scrollListOn(list, accessibleOf(order[index]), forward)) {
            break;
        }
        if (!searched) {
            searched = list;
            searchedFrom = from;
            beyond = outOfOrder ? Target{} : order[following];
        }
        order = focusOrder(window);
        index = indexOfNow(order);
        if (order.isEmpty()) {
            return;
        }
    }
    bool wraps = index >= 0 && index == (forward ? order.size() - 1 : 0);
    qsizetype next = 0;
    if (index < 0 || wraps) {
        next = forward ? 0 : order.size() - 1;
    } else {
        next = index + (forward ? 1 : -1);
    }
    // The list held nothing more: it goes back to where it was rather than stay on its blank end,
    // where no row would show for Tab to enter it by, and the focus goes on past it.
    if (searched && (index < 0 || !searched->isAncestorOf(order[next].widget))) {
        searched->setContentOffsetFollowingFocus(searchedFrom);
        order = focusOrder(window);
        if (order.isEmpty()) {
            return;
        }
        next = beyond.isValid() ? order.indexOf(beyond) : -1;
        wraps = next < 0;
        if (wraps) {
            next = forward ? 0 : order.size() - 1;
        }
        index = indexOfNow(order);
    }
    // Entering a list, Tab starts at its first row and Shift+Tab at its last, wherever the list
    // was scrolled to: one round of Tab meets every row once. Only what is entered moves; the
    // rest of the screen stays where the reader left it.
    const QList<UIScrollView*> entered = UIFocusScrolling::scrollersEntered(
        order[next].widget, index >= 0 ? order[index].widget.data() : nullptr, wraps);
    bool moved = false;
    for (UIScrollView* list : entered) {
        moved = UIFocusScrolling::scrollToItsEnd(list, !forward) || moved;
    }
    if (moved) {
        order = focusOrder(window);
        if (order.isEmpty()) {
            return;
        }
        next = forward ? 0 : order.size() - 1;
        const UIScrollView* outermost = entered.first();
        for (qsizetype i = 0; i < order.size(); ++i) {
            const qsizetype at = forward ? i : order.size() - 1 - i;
            if (order[at].widget && outermost->isAncestorOf(order[at].widget)) {
                next = at;
                break;
            }
        }
        // A control that the scroll brought out between where the focus was and the list (回到顶部
        // over the end of the page it scrolls) comes first.
        const qsizetype from = wraps ? -1 : indexOfNow(order);
        const qsizetype beside = from < 0 ? -1 : from + (forward ? 1 : -1);
        if (beside >= 0 && beside < order.size() && (forward ? beside < next : beside > next)) {
            next = beside;
        }
    }
    focus(order[next], forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

bool UIKeyboardNavigation::focusRowAfter(const Target& row) {
    // By the table's order, not by where the rows lie: a reload may have laid the rows out anew
    // around the one with the focus (their heights measured again as they show).
    auto* cell = row.item < 0 ? qobject_cast<UITableViewCell*>(row.widget) : nullptr;
    auto* table = cell ? UIAccessibleCell::listOf<UITableView>(cell) : nullptr;
    const std::optional<IndexPath> path = table ? table->indexPathForCell(cell) : std::nullopt;
    if (!path) {
        return false;
    }
    std::optional<IndexPath> next;
    if (path->row + 1 < table->numberOfRowsInSection(path->section)) {
        next = IndexPath::forRow(path->row + 1, path->section);
    }
    for (int section = path->section + 1; !next && section < table->numberOfSections(); ++section) {
        if (table->numberOfRowsInSection(section) > 0) {
            next = IndexPath::forRow(0, section);
        }
    }
    if (!next) {
        return false;
    }
    table->scrollToRowAtIndexPath(*next, UITableViewScrollPosition::None, false);
    UITableViewCell* nextCell = table->cellForRowAtIndexPath(*next);
    if (!nextCell) {
        return false;
    }
    focus(Target{nextCell, -1});
    return true;
}

bool UIKeyboardNavigation::moveWithin(QWidget* window, int key, bool mayPull) {
    const Target now = current();
    QAccessibleInterface* element = accessibleOf(now);
    QAccessibleInterface* container = UIFocusOrder::containerOf(element);
    if (!element || !container) {
        return false;
    }
    const QAccessible::Role role = element->role();
    auto entries = [&] {
        QList<Target> found;
        const QList<Target> all = UIFocusOrder::orderedTargets(container, true);
        for (const Target& target : all) {
            QAccessibleInterface* candidate = accessibleOf(target);
            if (candidate && candidate->role() == role && UIFocusOrder::containerOf(candidate) &&
                UIFocusOrder::containerOf(candidate)->object() == container->object()) {
                found << target;
            }
        }
        return found;
    };
    auto step = [&]() -> std::optional<Target> {
        const QList<Target> list = entries();
        const qsizetype index = list.indexOf(now);
        if (index < 0) {
            return std::nullopt;
        }
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            const qsizetype next = index + (key == Qt::Key_Right ? 1 : -1);
            return next >= 0 && next < list.size() ? std::optional<Target>(list[next]) : std::nullopt;
        }
        // Up and down go to the nearest entry in the row above or below (a grid's column).
        const QRect from = element->rect();
        std::optional<Target> best;
        double bestDistance = 0;
        for (const Target& target : list) {
            const QRect to = accessibleOf(target)->rect();
            const bool below = to.top() >= from.center().y() && to.center().y() > from.bottom();
            const bool above = to.bottom() <= from.center().y() && to.center().y() < from.top();
            if ((key == Qt::Key_Down && !below) || (key == Qt::Key_Up && !above)) {
                continue;
            }
            const double distance = std::abs(to.center().y() - from.center().y()) * 4.0 +
                                    std::abs(to.center().x() - from.center().x());
            if (!best || distance < bestDistance) {
                best = target;
                bestDistance = distance;
            }
        }
        return best;
    };
    std::optional<Target> next = step();
    // A table's next row, by its order: the rows may lie anew around the one with the focus
    // (a reload measures their heights again as they show).
    if (!next && key == Qt::Key_Down && focusRowAfter(now)) {
        return true;
    }
    if (!next && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        // The entry beyond the edge is not made yet: scroll the list by one entry and look again.
        if (auto* scroll = qobject_cast<UIScrollView*>(container->object());
            scroll && scroll->isScrollEnabled()) {
            const QPointF offset = scroll->contentOffset();
            const double delta = element->rect().height() * (key == Qt::Key_Down ? 1 : -1);
            const double y = std::clamp(offset.y() + delta, scroll->minimumContentOffset().y(),
                                        scroll->maximumContentOffset().y());
            RefreshFooter* footer = key == Qt::Key_Down && mayPull ? scroll->refreshFooter() : nullptr;
            if (y != offset.y()) {
                // The focus's own scroll: a list that loads more as a person scrolls near its
                // end waits for Down past its last row to ask.
                scroll->setContentOffsetFollowingFocus(QPointF(offset.x(), y));
                element = accessibleOf(now);
                next = element ? step() : std::nullopt;
            } else if (footer && footer->state() == RefreshState::Idle) {
                // Down past the rows loaded pulls the list up, as a finger would: Tab walks past
                // them, loading nothing.
                footer->beginRefreshing();
            }
            if (!next && footer && footer->isRefreshing()) {
                // The focus goes on into the first row that comes (also of a page the scroll on
                // the way to the end has asked for already).
                awaitFocus(now.widget,
                           [this, window = QPointer<QWidget>(window), list = QPointer<UIScrollView>(scroll),
                            pulled = QPointer<RefreshFooter>(footer), from = now] {
                               if (!window || !list || !list->isVisible() || current() != from) {
                                   return true;
                               }
                               if (pulled && pulled->isRefreshing()) {
                                   return false;
                               }
                               if (!focusRowAfter(from)) {
                                   moveWithin(window, Qt::Key_Down, false);
                               }
                               return true;
                           });
            }
            // Up past the first row loaded asks the list for what lies above it (a chat's older
            // messages), as a pull down would.
            if (!next && key == Qt::Key_Up && mayPull &&
                scroll->contentOffset().y() <= scroll->minimumContentOffset().y()) {
                scroll->askPastTop();
            }
        }
    }
    (void)window;
    if (next) {
        focus(*next);
    }
    return true;
}

bool UIKeyboardNavigation::press() {
    const Target now = current();
    QAccessibleInterface* element = accessibleOf(now);
    if (!element) {
        return false;
    }
    QAccessibleActionInterface* actions = element->actionInterface();
    if (!actions) {
        return false;
    }
    const QStringList names = actions->actionNames();
    for (const QString& action :
         {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::toggleAction()}) {
        if (names.contains(action)) {
            actions->doAction(action);
            return true;
        }
    }
    return false;
}

bool UIKeyboardNavigation::adjust(bool forward) {
    QAccessibleInterface* element = accessibleOf(current());
    const QString action =
        forward ? QAccessibleActionInterface::increaseAction() : QAccessibleActionInterface::decreaseAction();
    if (!hasAction(element, action)) {
        return false;
    }
    element->actionInterface()->doAction(action);
    updateRing();
    return true;
}

bool UIKeyboardNavigation::showMenu() {
    QAccessibleInterface* element = accessibleOf(current());
    // A bubble's menu hangs on the bubble inside the row that has the focus.
    for (QAccessibleInterface* candidate = element; candidate;) {
        if (hasAction(candidate, QAccessibleActionInterface::showMenuAction())) {
            candidate->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
            return true;
        }
        QAccessibleInterface* inner = nullptr;
        for (int i = 0; i < candidate->childCount() && !inner; ++i) {
            QAccessibleInterface* child = candidate->child(i);
            if (child && !child->state().invisible &&
                hasAction(child, QAccessibleActionInterface::showMenuAction())) {
                inner = child;
            }
        }
        candidate = inner;
    }
    return false;
}

bool UIKeyboardNavigation::deleteRow() {
    const Target now = current();
    auto* cell = now.item < 0 ? qobject_cast<UITableViewCell*>(now.widget) : nullptr;
    UITableView* table = cell ? UIAccessibleCell::listOf<UITableView>(cell) : nullptr;
    const auto path = table ? table->indexPathForCell(cell) : std::nullopt;
    const auto configuration = path ? table->swipeActionsConfiguration(*path) : nullptr;
    if (!configuration) {
        return false;
    }
    const auto& actions = configuration->actions;
    const auto destructive =
        std::find_if(actions.begin(), actions.end(), [](const UIContextualAction& action) {
            return action.style == UIContextualActionStyle::Destructive;
        });
    return destructive != actions.end() &&
           table->performSwipeAction(*path, int(std::distance(actions.begin(), destructive)));
}

bool UIKeyboardNavigation::escape(QWidget* window) {
    QWidget* scope = focusScope(window);
    if (performEscape(scope)) {
        return true;
    }
    UIViewController* top = UIFocusOrder::presentedOnTop(window);
    if (scope != window && (!top || scope != top->view())) {
        // A panel laid over the screen (a confirmation) without an escape of its own: the key
        // is its, and never closes the screen under it.
        return true;
    }
    if (top) {
        // A page pushed inside what was presented goes back to it first.
        auto* stack = qobject_cast<UINavigationController*>(top);
        if (stack && stack->viewControllers().size() > 1) {
            stack->popViewController(true);
        } else if (!top->isModalInPresentation()) {
            top->dismissViewController(true);
        }
        return true;
    }
    if (UINavigationController* navigation = navigationThatCanPop(window)) {
        navigation->popViewController(true);
        return true;
    }
    return false;
}

void UIKeyboardNavigation::awaitFocus(QWidget* holder, std::function<bool()> attempt) {
    ++m_awaitedRun;
    m_awaited = std::move(attempt);
    m_awaitedHolder = holder;
    scheduleAwaitedFocus();
}

void UIKeyboardNavigation::endAwaitedFocus() {
    if (m_awaited) {
        ++m_awaitedRun;
        m_awaited = {};
        m_awaitedHolder = nullptr;
    }
}

void UIKeyboardNavigation::scheduleAwaitedFocus() {
    if (!m_awaited || m_awaitedQueued) {
        return;
    }
    m_awaitedQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_awaitedQueued = false;
            if (!m_awaited) {
                return;
            }
            const int run = ++m_awaitedRun;
            // A copy: what it focuses ends the hand-off while it runs.
            const std::function<bool()> attempt = m_awaited;
            if (attempt() && run == m_awaitedRun) {
                endAwaitedFocus();
            }
        },
        Qt::QueuedConnection);
}

void UIKeyboardNavigation::scheduleRingUpdate() {
    if (m_ringUpdateQueued) {
        return;
    }
    m_ringUpdateQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_ringUpdateQueued = false;
            updateRing();
        },
        Qt::QueuedConnection);
}

void UIKeyboardNavigation::updateRing() {
    const Target now = current();
    QAccessibleInterface* element = accessibleOf(now);
    QWidget* window = now.widget ? now.widget->window() : nullptr;
    if (!m_keyboardMode || !element || !window || !now.widget->isVisible() || walkerAround(now.widget)) {
        if (m_ring) {
            m_ring->hide();
        }
        return;
    }
    if (!m_ring || m_ring->window() != window) {
        delete m_ring.data();
        m_ring = new UIFocusRing(window);
    }
    m_ring->setColor(focusRingColor());
    // A hidden editor that takes the keys for a view around it (a code's boxes) is ringed as
    // that view, not as the dot it is.
    QWidget* owner = nullptr;
    for (QWidget* up = now.item < 0 ? now.widget->parentWidget() : nullptr; up; up = up->parentWidget()) {
        if (up->focusProxy() == now.widget) {
            owner = up;
        }
    }
    QList<QRect> parts;
    if (owner) {
        parts << UIFocusOrder::unclippedInWindow(owner, owner->rect());
    } else {
        for (const QRect& local : drawnParts(now, element)) {
            parts << UIFocusOrder::unclippedInWindow(now.widget, local);
        }
    }
    m_ring->surround(parts, shownOver(owner ? owner : now.widget.data(), parts));
}
