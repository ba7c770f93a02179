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
#include <QDeadlineTimer>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");
constexpr int kBodyLength = 100;
constexpr int kExpireDefault = -1; // the service's own time
constexpr int kExpireNever = 0;

QDBusMessage capabilitiesCall() {
    return QDBusMessage::createMethodCall(DesktopNotifications::kService, DesktopNotifications::kPath,
                                          kInterface, QStringLiteral("GetCapabilities"));
}

// The summary is plain text for every service (only the body may be read as markup).
QDBusMessage notifyCall(const QString& title, const QString& body, const QStringList& actions,
                        const QVariantMap& hints, int expiry) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        DesktopNotifications::kService, DesktopNotifications::kPath, kInterface, QStringLiteral("Notify"));
    call << QCoreApplication::applicationName() << uint(0) << QString() << title << body << actions << hints
         << expiry;
    return call;
}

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
    // Whether the body is read as markup is the service's choice, so it is asked before each
    // notification (a service may be replaced while the client runs).
    m_asking.append(userInfo);
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(capabilitiesCall()), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, title, body, userInfo, lifetime](QDBusPendingCallWatcher* w) {
                const QDBusPendingReply<QStringList> reply = *w;
                w->deleteLater();
                if (reply.isError() || m_withdrawnEarly.removeOne(userInfo)) {
                    m_asking.removeOne(userInfo);
                    if (reply.isError()) {
                        logWarning(QStringLiteral("notification service: %1").arg(reply.error().message()));
                    }
                    return;
                }
                notify(title, notificationBody(body, reply.value()), userInfo, lifetime);
            });
}

bool DesktopNotifications::showBeforeExit(const QString& title, const QString& body, int timeoutMs) {
    if (!DeviceSources::useReal()) {
        m_shown.append({title, body, {}, Lifetime::Default});
        return true;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        logWarning(QStringLiteral("no session bus: the notification is not shown"));
        return false;
    }
    // A service that does not answer in time does not keep the process.
    const QDeadlineTimer deadline(timeoutMs);
    const QDBusMessage capabilities =
        bus.call(capabilitiesCall(), QDBus::Block, int(std::max<qint64>(1, deadline.remainingTime())));
    if (capabilities.type() != QDBusMessage::ReplyMessage || capabilities.arguments().isEmpty()) {
        logWarning(QStringLiteral("notification service: %1").arg(capabilities.errorMessage()));
        return false;
    }
    const QDBusMessage call =
        notifyCall(title, notificationBody(body, capabilities.arguments().constFirst().toStringList()), {},
                   {{QStringLiteral("desktop-entry"), QStringLiteral("lanxu")}}, kExpireDefault);
    const QDBusMessage reply =
        bus.call(call, QDBus::Block, int(std::max<qint64>(1, deadline.remainingTime())));
    if (reply.type() != QDBusMessage::ReplyMessage) {
        logWarning(QStringLiteral("notification service: %1").arg(reply.errorMessage()));
        return false;
    }
    return true;
}

QString DesktopNotifications::notificationBody(const QString& text, const QStringList& capabilities) {
    QString shortText = text;
    if (text.size() > kBodyLength) {
        // Cut between characters as the user sees them, never inside a surrogate pair or an
        // emoji sequence.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
        graphemes.setPosition(kBodyLength - 1);
        const qsizetype cut = graphemes.isAtBoundary() ? kBodyLength - 1 : graphemes.toPreviousBoundary();
        shortText = text.left(std::max<qsizetype>(cut, 0)) + QChar(0x2026);
    }
    if (!capabilities.contains(QStringLiteral("body-markup"))) {
        return shortText;
    }
    // The service's markup knows only these three entities; a message's own tags stay text.
    QString escaped;
    escaped.reserve(shortText.size());
    for (const QChar c : shortText) {
        if (c == QLatin1Char('&')) {
            escaped += QStringLiteral("&amp;");
        } else if (c == QLatin1Char('<')) {
            escaped += QStringLiteral("&lt;");
        } else if (c == QLatin1Char('>')) {
            escaped += QStringLiteral("&gt;");
        } else {
            escaped += c;
        }
    }
    return escaped;
}

void DesktopNotifications::notify(const QString& title, const QString& body, const QVariantMap& userInfo,
                                  Lifetime lifetime) {
    const QDBusMessage call =
        notifyCall(title, body, {kDefaultAction, QStringLiteral("打开")},
                   {{QStringLiteral("category"), QStringLiteral("im.received")},
                    {QStringLiteral("desktop-entry"), QStringLiteral("lanxu")}},
                   lifetime == Lifetime::UntilDismissed ? kExpireNever : kExpireDefault);
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, userInfo](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<uint> reply = *w;
        w->deleteLater();
        m_asking.removeOne(userInfo);
        const bool withdrawn = m_withdrawnEarly.removeOne(userInfo);
        if (reply.isError()) {
            logWarning(QStringLiteral("notification service: %1").arg(reply.error().message()));
            return;
        }
        if (withdrawn) {
            close(reply.value());
        } else {
            m_live.insert(reply.value(), userInfo);
        }
    });
}

void DesktopNotifications::withdraw(const Match& matches) {
    for (const QVariantMap& userInfo : std::as_const(m_asking)) {
        if (matches(userInfo)) {
            m_withdrawnEarly.append(userInfo);
        }
    }
    for (auto it = m_live.begin(); it != m_live.end();) {
        if (matches(it.value())) {
            close(it.key());
            it = m_live.erase(it);
        } else {
            ++it;
        }
    }
}

void DesktopNotifications::close(uint id) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
    call << id;
    QDBusConnection::sessionBus().asyncCall(call);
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
    // What the notification opens is put in place before the window comes back: what the window
    // showed while the user could not see it is not seen on the way.
    if (m_handler) {
        m_handler(userInfo);
    }
    if (UIWindow* window = UIWindow::keyWindow()) {
        window->bringToFront();
    }
}

void DesktopNotifications::reset() {
    m_shown.clear();
    m_live.clear();
    m_asking.clear();
    m_withdrawnEarly.clear();
    m_handler = [](const QVariantMap& userInfo) { UserNotificationCenter::current().deliverTap(userInfo); };
}
