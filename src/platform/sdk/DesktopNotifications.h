#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

// Notifications on the desktop, the way a phone shows remote notifications while the app is in
// the background. With the real device sources they go to the freedesktop notification
// service on the session bus (which decides, by the user's settings, whether they show);
// activating one raises the window and hands its user info to the activation handler. With
// the stand-ins they are only recorded. Main thread only.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    // How long a notification shows: the service's own time, or until the user closes it (a
    // text message with a code to type in).
    enum class Lifetime { Default, UntilDismissed };
    struct Shown {
        QString title;
        QString body;
        QVariantMap userInfo;
        Lifetime lifetime = Lifetime::Default;
    };
    using ActivationHandler = std::function<void(const QVariantMap& userInfo)>;
    using Match = std::function<bool(const QVariantMap& userInfo)>;

    inline static const QString kService = QStringLiteral("org.freedesktop.Notifications");
    inline static const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

    static DesktopNotifications& shared();

    // What an activation does; by default the user info goes to the notification centre as a
    // tapped notification.
    void setActivationHandler(ActivationHandler handler);
    void show(const QString& title, const QString& body, const QVariantMap& userInfo,
              Lifetime lifetime = Lifetime::Default);
    // For a process about to end: shows a notification that opens nothing and waits, at most
    // timeoutMs, until the service has taken it. Whether it did.
    bool showBeforeExit(const QString& title, const QString& body, int timeoutMs);
    // Takes back the notifications still on the desktop whose user info matches (what they tell
    // has been seen in the window meanwhile); one still on its way is not shown, or closed as
    // soon as the service gives its id.
    void withdraw(const Match& matches);
    // The body as sent to a service with these capabilities: shortened, and with its text
    // escaped where the service reads the body as markup.
    [[nodiscard]] static QString notificationBody(const QString& text, const QStringList& capabilities);

    // What the stand-in was asked to show, oldest first.
    [[nodiscard]] QList<Shown> shown() const { return m_shown; }
    void reset();

private Q_SLOTS:
    // The service's signals.
    void onActionInvoked(uint id, const QString& action);
    void onClosed(uint id, uint reason);

private:
    DesktopNotifications();
    void connectBus();
    void notify(const QString& title, const QString& body, const QVariantMap& userInfo, Lifetime lifetime);
    void activate(const QVariantMap& userInfo);
    void close(uint id);

    ActivationHandler m_handler;
    QList<Shown> m_shown;
    QHash<uint, QVariantMap> m_live;     // the service's id -> user info, until it is closed
    QList<QVariantMap> m_asking;         // the user info of each Notify call not answered yet
    QList<QVariantMap> m_withdrawnEarly; // of those, the ones to close once their id comes
    bool m_connected = false;
};
