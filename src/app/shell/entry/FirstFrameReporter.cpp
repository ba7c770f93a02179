/*
 * Filters the whole application's events, because the paint it waits for goes to the tab bar's
 * view or a widget inside it, not to the window.
 */
#include "FirstFrameReporter.h"

#include "Dispatch.h"
#include "RVTabBarController.h"
#include "UIWindow.h"

#include <QCoreApplication>
#include <QEvent>

FirstFrameReporter::FirstFrameReporter(QWidget* window, std::function<void()> painted)
    : m_window(window), m_painted(std::move(painted)) {
    QCoreApplication::instance()->installEventFilter(this);
}

FirstFrameReporter::~FirstFrameReporter() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool FirstFrameReporter::isInTabBar(QWidget* widget) const {
    auto* window = qobject_cast<UIWindow*>(m_window.data());
    auto* tabBar = window ? qobject_cast<RVTabBarController*>(window->rootViewController()) : nullptr;
    // With another root, or before the view is loaded, no paint counts, so a login screen is not
    // reported.
    if (!tabBar || !tabBar->isViewLoaded()) {
        return false;
    }
    QWidget* view = tabBar->view();
    return widget == view || view->isAncestorOf(widget);
}

bool FirstFrameReporter::eventFilter(QObject* watched, QEvent* event) {
    // The cheap tests come first, as each application event passes here; isWidgetType() makes the
    // cast valid.
    if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType() &&
        isInTabBar(static_cast<QWidget*>(watched))) {
        m_seen = true;
        // The rest of the frame paints within this same turn of the event loop.
        dispatch::mainAsync(m_painted, this);
    }
    return false;
}
