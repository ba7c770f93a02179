#include "WebContentWindow.h"

#include <QBackingStore>
#include <QEvent>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformbackingstore.h>

namespace {

bool onX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// The context Qt made with the application for pages to share says it; without one, a context
// of our own.
bool openGLContextCanBeMade() {
    if (const QOpenGLContext* shared = QOpenGLContext::globalShareContext()) {
        return shared->isValid();
    }
    QOpenGLContext context;
    return context.create();
}

} // namespace

bool WebContentWindow::pagesNeedSoftware() {
    static const bool software = onX11() && !openGLContextCanBeMade();
    return software;
}

void WebContentWindow::prepare(QWidget* window) {
    // Only X11 has window managers that place a new window anew; the raster flush onto an OpenGL
    // surface is tried there alone.
    if (!onX11() || pagesNeedSoftware() || window->testAttribute(Qt::WA_WState_Created)) {
        return;
    }
    // Makes the window's QWindow without its native window, whose surface is chosen when it is made.
    window->setAttribute(Qt::WA_NativeWindow);
    QWindow* handle = window->windowHandle();
    if (!handle) {
        return;
    }
    handle->setSurfaceType(QSurface::OpenGLSurface);
    delete s_prepared.data();
    s_prepared = new WebContentWindow(window);
}

void WebContentWindow::pageComing() {
    if (s_prepared) {
        s_prepared->m_pageComing = true;
        if (s_prepared->bringUpComposition()) {
            delete s_prepared.data();
        }
    }
}

WebContentWindow::WebContentWindow(QWidget* window) : QObject(window), m_window(window) {
    // A page made before the window's first show joins it once it is made.
    window->installEventFilter(this);
}

bool WebContentWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::Show && m_pageComing && bringUpComposition()) {
        deleteLater();
    }
    return false;
}

bool WebContentWindow::bringUpComposition() {
    QBackingStore* store = m_window->backingStore();
    if (!store) {
        return false;
    }
    // Made again meanwhile (another surface), the window is composed as Qt does by itself.
    if (m_window->windowHandle()->surfaceType() == QSurface::OpenGLSurface && !store->handle()->rhi()) {
        store->handle()->setRhiConfig(QPlatformBackingStoreRhiConfig(QPlatformBackingStoreRhiConfig::OpenGL));
    }
    return true;
}
