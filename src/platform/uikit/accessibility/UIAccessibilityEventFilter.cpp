#include "UIAccessibilityEventFilter.h"

#include "UIKeyboardNavigation.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <utility>

namespace {

struct FilterState {
    // The widget that gave the focus up to nothing last, while nothing has it since.
    QPointer<QWidget> gaveUp;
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

void passOn(QAccessibleEvent* event) {
    if (isEchoOfFocusGivenUp(event) || isStaleInsideWalker(event)) {
        return;
    }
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
    QObject::connect(qApp, &QApplication::focusChanged, qApp,
                     [](QWidget* old, QWidget* now) { state().gaveUp = now ? nullptr : old; });
    state().before = QAccessible::installUpdateHandler(passOn);
}

void UIAccessibilityEventFilter::setReceiver(QAccessible::UpdateHandler receiver) {
    install();
    state().receiver = receiver;
}
