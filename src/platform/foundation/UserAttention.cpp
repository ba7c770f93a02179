/*
 * Keeps one cached answer to whether the user sees the application's window. Application state,
 * focus, window state and AppState signals all lead to update(), which works the answer out afresh
 * with computeSeen() and emits only when it differs. windowOnScreen() stands apart: it caches
 * nothing and asks WindowOcclusion about one given window.
 */
#include "UserAttention.h"

#include "AppState.h"
#include "WindowOcclusion.h"

#include <QGuiApplication>
#include <QWindow>

UserAttention& UserAttention::shared() {
    static auto* instance = new UserAttention(); // lives as long as the process
    return *instance;
}

UserAttention::UserAttention() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app) {
        // Slots run in the thread the object lives in, so a first call of shared() from another
        // thread must not leave it there.
        moveToThread(app->thread());
        connect(app, &QGuiApplication::applicationStateChanged, this, &UserAttention::update);
        connect(app, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
            // The window is null when the focus leaves the application; watch() passes over it and
            // update() still runs.
            watch(window);
            update();
        });
        // A window that had the focus before this object existed sends no focus change, so it is
        // hooked up here.
        watch(QGuiApplication::focusWindow());
    }
    connect(&AppState::shared(), &AppState::didEnterBackground, this, &UserAttention::update);
    connect(&AppState::shared(), &AppState::willEnterForeground, this, &UserAttention::update);
    connect(&AppState::shared(), &AppState::didBecomeActive, this, &UserAttention::update);
    m_seen = computeSeen();
}

bool UserAttention::computeSeen() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ||
        AppState::shared().state() == AppState::State::Background) {
        return false;
    }
    const QWindow* focus = QGuiApplication::focusWindow();
    return focus && focus->isVisible() && !(focus->windowStates() & Qt::WindowMinimized) &&
           QGuiApplication::applicationState() == Qt::ApplicationActive;
}

bool UserAttention::windowOnScreen(const QWindow* window) {
    if (!window || !window->isVisible() || !window->isExposed() ||
        (window->windowStates() & Qt::WindowMinimized) ||
        AppState::shared().state() == AppState::State::Background) {
        return false;
    }
    switch (WindowOcclusion::of(window)) {
    case WindowOcclusion::State::Visible:
        return true;
    case WindowOcclusion::State::Covered:
        return false;
    case WindowOcclusion::State::Unknown:
        break;
    }
    return window == QGuiApplication::focusWindow() &&
           QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void UserAttention::watch(QWindow* window) {
    // Minimising does not always take the focus away at once: the state comes first.
    if (window) {
        // A window can gain the focus many times; the unique connection keeps one state change
        // from calling update() several times.
        connect(window, &QWindow::windowStateChanged, this, &UserAttention::update, Qt::UniqueConnection);
    }
}

void UserAttention::update() {
    const bool seen = computeSeen();
    if (seen != m_seen) {
        m_seen = seen;
        emit windowSeenChanged(seen);
    }
}
