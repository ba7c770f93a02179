/*
 * Turns a wanted flag into Inhibit and UnInhibit calls on the session bus. Idle-timer changes
 * reach setWanted(), which asks, releases or waits; the asynchronous reply stores the cookie, or
 * gives it straight back when it is no longer wanted. A change of service owner voids the cookie
 * and any pending answer. m_asking and m_cookie together keep a second Inhibit from going out
 * while one is pending or held.
 */
#include "ScreenSaverInhibitor.h"

#include "AppState.h"
#include "DeviceSources.h"
#include "Log.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");

} // namespace

ScreenSaverInhibitor& ScreenSaverInhibitor::shared() {
    static auto* instance = new ScreenSaverInhibitor(); // lives as long as the process
    return *instance;
}

void ScreenSaverInhibitor::start() {
    if (m_started) {
        return;
    }
    m_started = true;
    connect(&AppState::shared(), &AppState::idleTimerDisabledChanged, this, &ScreenSaverInhibitor::setWanted,
            Qt::QueuedConnection);
    // The watcher outlives stop(), so a later start() finds it in place and does not connect it
    // twice.
    if (!m_watcher && QDBusConnection::sessionBus().isConnected()) {
        m_watcher = new QDBusServiceWatcher(kService, QDBusConnection::sessionBus(),
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString&, const QString& oldOwner, const QString& newOwner) {
                    serviceOwnerChanged(oldOwner, newOwner);
                });
    }
    // The signal reports changes only, so the present value has to be read once here.
    setWanted(AppState::shared().idleTimerDisabled());
}

void ScreenSaverInhibitor::stop() {
    disconnect(&AppState::shared(), nullptr, this, nullptr);
    m_started = false;
    // A pending Inhibit is not cancelled: its reply finds m_wanted false and releases the cookie.
    setWanted(false);
}

void ScreenSaverInhibitor::setWanted(bool wanted) {
    m_wanted = wanted && DeviceSources::useReal();
    if (m_wanted && !m_cookie && !m_asking) {
        inhibit();
    } else if (!m_wanted && m_cookie) {
        release();
    }
    // An answer still on its way is kept or released when it comes.
}

void ScreenSaverInhibitor::inhibit() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        logWarning(QStringLiteral("no session bus: the screen may lock while media plays"));
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    call << QCoreApplication::applicationName() << QStringLiteral("正在播放或录制");
    m_asking = true;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    // The count of owner changes is captured with the call: asked at 2 and answered at 3, the
    // reply comes from a former owner and its cookie is not stored.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, owner = m_ownerChanges](QDBusPendingCallWatcher* w) {
                const QDBusPendingReply<uint> reply = *w;
                w->deleteLater();
                // Cleared before the owner check, because setWanted() sends no Inhibit while it is
                // set.
                m_asking = false;
                if (owner != m_ownerChanges) {
                    // Asked of a service that has gone since: ask the one there now.
                    setWanted(m_started && AppState::shared().idleTimerDisabled());
                    return;
                }
                if (reply.isError()) {
                    logWarning(QStringLiteral("screen saver service: %1").arg(reply.error().message()));
                    return;
                }
                m_cookie = reply.value();
                if (!m_wanted) {
                    release();
                }
            });
}

void ScreenSaverInhibitor::serviceOwnerChanged(const QString& oldOwner, const QString& newOwner) {
    ++m_ownerChanges;
    if (!oldOwner.isEmpty() && m_cookie) {
        logWarning(QStringLiteral("the screen saver service went away; its inhibition with it"));
        m_cookie.reset();
    }
    // With a call still pending, its reply handler notices the changed count and asks again.
    if (!newOwner.isEmpty() && m_wanted && !m_cookie && !m_asking) {
        inhibit();
    }
}

void ScreenSaverInhibitor::release() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
    // Callers make sure a cookie is held; it goes into the message before the reset.
    call << *m_cookie;
    m_cookie.reset();
    QDBusConnection::sessionBus().asyncCall(call);
}
