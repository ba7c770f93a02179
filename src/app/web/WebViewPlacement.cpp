/*
 * Follows a widget and its ancestors up to the window, and after a move, show or change of parent
 * sends the widget's direct children a resize to their present size. eventFilter only queues
 * tellEngine, and m_queued lets one call answer a burst of events.
 */
#include "WebViewPlacement.h"

#include <QCoreApplication>
#include <QResizeEvent>
#include <QWidget>

WebViewPlacement::WebViewPlacement(QWidget* view, QObject* parent) : QObject(parent), m_view(view) {
    watchAncestors();
}

void WebViewPlacement::watchAncestors() {
    for (QWidget* up = m_view; up; up = up->parentWidget()) {
        // A change of parent walks over widgets already watched; removing first keeps a single
        // filter on each.
        up->removeEventFilter(this);
        up->installEventFilter(this);
        if (up->isWindow()) {
            break;
        }
    }
}

bool WebViewPlacement::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
    case QEvent::ParentChange:
        // The new parents are not watched yet, and the place may have changed too, so this goes on
        // to queue a call.
        watchAncestors();
        [[fallthrough]];
    case QEvent::Move:
    case QEvent::Show:
        // An animation moves the screen many times a second: once per turn of the event loop.
        if (!m_queued) {
            m_queued = true;
            QMetaObject::invokeMethod(this, &WebViewPlacement::tellEngine, Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    // The event is only observed and still reaches its widget.
    return false;
}

void WebViewPlacement::tellEngine() {
    // Cleared before the resizes go out, so a move they cause can queue another call.
    m_queued = false;
    if (!m_view) {
        return;
    }
    for (QObject* child : m_view->children()) {
        auto* inner = qobject_cast<QWidget*>(child);
        if (inner && !inner->isWindow()) {
            QResizeEvent same(inner->size(), inner->size());
            QCoreApplication::sendEvent(inner, &same);
        }
    }
}
