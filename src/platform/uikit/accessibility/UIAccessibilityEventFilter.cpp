#include "UIAccessibilityEventFilter.h"

#include "Clock.h"
#include "Dispatch.h"
#include "ProgressHUD.h"
#include "UIKeyboardNavigation.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <algorithm>
#include <utility>

namespace {

struct FilterState {
    // The widget that gave the focus up to nothing last, while nothing has it since.
    QPointer<QWidget> gaveUp;
    // A control turned itself off with the focus, and Qt threw the focus on along its chain:
    // focus events wait until the event under way has run and the work it started that the
    // person waits for has ended, and only the last place is heard.
    bool holdingFocus = false;
    double heldSince = 0;
    QAccessible::UpdateHandler receiver = nullptr;
    QAccessible::UpdateHandler before = nullptr;
};

FilterState& state() {
    static FilterState filter;
    return filter;
}

bool isEchoOfFocusGivenUp(const QAccessibleEvent* event) {
    const FilterState& filter = state();
    return event->type() == QAccessible::Focus && filter.gaveUp && event->object() == filter.gaveUp &&
           !QApplication::focusWidget();
}

// The view that walks its own stops (a web page) the element lies in, if one does.
QWidget* walkerHolding(QAccessibleInterface* element) {
    for (int depth = 0; element && depth < 64; ++depth, element = element->parent()) {
        if (auto* widget = qobject_cast<QWidget*>(element->object())) {
            for (QWidget* up = widget; up && !up->isWindow(); up = up->parentWidget()) {
                if (UIKeyboardNavigation::walksOwnStops(up)) {
                    return up;
                }
            }
            return nullptr;
        }
    }
    return nullptr;
}

// A web page tells of its own focus, late and not always in order: a focus event for its
// document once the focus has left it, or after the link that has the focus now. Only the element
// the page holds the focus on, while the focus is in the page, is heard; Qt's event for the
// widget that holds the page says nothing of it (an unnamed client) and is not.
bool isStaleInsideWalker(QAccessibleEvent* event) {
    QAccessibleInterface* element =
        event->type() == QAccessible::Focus ? event->accessibleInterface() : nullptr;
    QWidget* walker = element ? walkerHolding(element) : nullptr;
    if (!walker) {
        return false;
    }
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !(focused == walker || walker->isAncestorOf(focused)) ||
        qobject_cast<QWidget*>(element->object())) {
        return true;
    }
    QAccessibleInterface* page = QAccessible::queryAccessibleInterface(walker);
    QAccessibleInterface* current = page ? page->focusChild() : nullptr;
    // (The event's own id is no use: a page's element is an object whose event carries its id
    // where Qt looks for a child.)
    return current && QAccessible::uniqueId(current) != QAccessible::uniqueId(element);
}

// Qt's word that a widget took the focus while the keyboard's focus moves to an element painted
// inside it: the element is told next, and the widget heard before it would be heard twice.
bool isWidgetTakingFocusForItem(QAccessibleEvent* event) {
    const QWidget* holder = UIKeyboardNavigation::shared().widgetFocusedForItem();
    return event->type() == QAccessible::Focus && holder && event->object() == holder &&
           event->accessibleInterface() == QAccessible::queryAccessibleInterface(event->object());
}

void deliver(QAccessibleEvent* event);

// Tells of where the focus is once the event that turned a control off has run: nowhere when
// the screens moved on (a page pushed with the answer took it), else the one place it landed.
// How often a hold waits on work under way looks again.
constexpr double kBusyRecheckSeconds = 0.1;
// Past this the place is told even while the work goes on.
constexpr double kLongestHoldSeconds = 10;

void endHoldingFocus() {
    FilterState& filter = state();
    QWidget* focused = QApplication::focusWidget();
    // The answer the control waits for may put the focus elsewhere (the page 确认提交 brings, a
    // new screen after 一键登录): where it is once the work has ended is what the person hears.
    if (focused && ProgressHUD::showsWorkUnderWay(focused->window()) &&
        Clock::nowSeconds() - filter.heldSince < kLongestHoldSeconds) {
        dispatch::mainAfter(kBusyRecheckSeconds, endHoldingFocus, qApp);
        return;
    }
    filter.holdingFocus = false;
    if (!focused || !focused->isVisible()) {
        return;
    }
    const UIKeyboardNavigation::Target now = UIKeyboardNavigation::shared().current();
    if (QAccessibleInterface* element = UIKeyboardNavigation::accessibleOf(now)) {
        QAccessibleEvent event(element, QAccessible::Focus);
        if (!isStaleInsideWalker(&event)) {
            deliver(&event);
        }
    }
}

void holdFocusEvents() {
    if (!std::exchange(state().holdingFocus, true)) {
        state().heldSince = Clock::nowSeconds();
        // Once the event under way has run, and then what it queued (the keyboard navigation
        // going on from the control that turned itself off).
        QMetaObject::invokeMethod(
            qApp, [] { QMetaObject::invokeMethod(qApp, endHoldingFocus, Qt::QueuedConnection); },
            Qt::QueuedConnection);
    }
}

void passOn(QAccessibleEvent* event) {
    if (isEchoOfFocusGivenUp(event) || isStaleInsideWalker(event) || isWidgetTakingFocusForItem(event)) {
        return;
    }
    if (event->type() == QAccessible::Focus && state().holdingFocus) {
        return;
    }
    deliver(event);
}

void deliver(QAccessibleEvent* event) {
    const FilterState& filter = state();
    if (filter.receiver) {
        filter.receiver(event);
    } else if (filter.before) {
        filter.before(event);
    } else if (QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration()) {
        if (QPlatformAccessibility* bridge = integration->accessibility()) {
            bridge->notifyAccessibilityUpdate(event);
        }
    }
}

} // namespace

void UIAccessibilityEventFilter::install() {
    static bool installed = false;
    if (std::exchange(installed, true)) {
        return;
    }
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget* old, QWidget* now) {
        state().gaveUp = now ? nullptr : old;
        // Qt has just moved the focus on from a control that turned itself off (确认提交 as its
        // form empties); told at once, each control it passes through would be heard.
        if (old && now && !old->isEnabled() && old->isVisible()) {
            holdFocusEvents();
        }
    });
    state().before = QAccessible::installUpdateHandler(passOn);
}

void UIAccessibilityEventFilter::setReceiver(QAccessible::UpdateHandler receiver) {
    install();
    state().receiver = receiver;
}
