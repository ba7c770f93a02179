#include "UIAccessibilityEventFilter.h"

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

void passOn(QAccessibleEvent* event) {
    if (isEchoOfFocusGivenUp(event)) {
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
