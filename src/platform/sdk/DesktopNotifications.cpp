#include "DesktopNotifications.h"

#include "DeviceSources.h"
#include "Log.h"
#include "UIViewController.h"
#include "UIWindow.h"
#include "UserNotificationCenter.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");
constexpr int kBodyLength = 100;
constexpr int kExpireDefault = -1; // the service's own time
constexpr int kExpireNever = 0;

} // namespace

DesktopNotifications& DesktopNotifications::shared() {
    static auto* instance = new DesktopNotifications(); // lives as long as the process
    return *instance;
}

DesktopNotifications::DesktopNotifications()
    : m_handler([](const QVariantMap& userInfo) { UserNotificationCenter::current().deliverTap(userInfo); }) {
}

void DesktopNotifications::setActivationHandler(ActivationHandler handler) {
    m_handler = std::move(handler);
}

void DesktopNotifications::connectBus() {
    if (m_connected) {
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    m_connected = true;
    // The signals come from whoever owns the service's name, so the sender is left open.
    bus.connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString)));
    bus.connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(onClosed(uint, uint)));
}

void DesktopNotifications::show(const QString& title, const QString& body, const QVariantMap& userInfo,
                                Lifetime lifetime) {
    if (!DeviceSources::useReal()) {
        m_shown.append({title, body, userInfo, lifetime});
        return;
    }
    connectBus();
    if (!m_connected) {
        logWarning(QStringLiteral("no session bus: the notification is not shown"));
        return;
    }
    const QString shortBody = body.size() > kBodyLength ? body.left(kBodyLength - 1) + QChar(0x2026) : body;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    call << QCoreApplication::applicationName() << uint(0) << QString() << title << shortBody
         << QStringList{kDefaultAction, QStringLiteral("打开")}
         << QVariantMap{{QStringLiteral("category"), QStringLiteral("im.received")},
                        {QStringLiteral("desktop-entry"), QStringLiteral("lanxu")}}
         << (lifetime == Lifetime::UntilDismissed ? kExpireNever : kExpireDefault);
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, userInfo](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<uint> reply = *w;
        w->deleteLater();
        if (reply.isError()) {
            logWarning(QStringLiteral("notification service: %1").arg(reply.error().message()));
            return;
        }
        m_live.insert(reply.value(), userInfo);
    });
}

void DesktopNotifications::onActionInvoked(uint id, const QString& action) {
    const auto found = m_live.constFind(id);
    if (found == m_live.constEnd() || action != kDefaultAction) {
        return;
    }
    const QVariantMap userInfo = *found;
    m_live.erase(found);
    activate(userInfo);
}

void DesktopNotifications::onClosed(uint id, uint reason) {
    (void)reason;
    m_live.remove(id);
}

void DesktopNotifications::activate(const QVariantMap& userInfo) {
    if (UIWindow* window = UIWindow::keyWindow()) {
        if (window->isMinimized()) {
            window->showNormal();
        }
        window->raise();
        window->activateWindow();
    }
    if (m_handler) {
        m_handler(userInfo);
    }
}

void DesktopNotifications::reset() {
    m_shown.clear();
    m_live.clear();
    m_handler = [](const QVariantMap& userInfo) { UserNotificationCenter::current().deliverTap(userInfo); };
}
