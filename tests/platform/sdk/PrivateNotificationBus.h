#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

// A private D-Bus session bus (Debian's dbus-daemon) for the whole test process, with a small
// freedesktop notification service on it that records each Notify and CloseNotification call and can invoke
// an action, as a desktop's notification daemon does when the user clicks a notification.
//
// startSessionBus() must run before anything in the process opens the session bus (call it
// from a static initialiser); it points DBUS_SESSION_BUS_ADDRESS at the private bus.
class PrivateNotificationBus {
public:
    struct Call {
        uint id = 0;
        QString appName;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };

    // Empty on success, else why the bus could not start.
    static QString startSessionBus();
    // The service, registered on first use (needs the application object).
    static PrivateNotificationBus& shared();
    // Puts the object's slots on the private bus as the service, on a connection of that name;
    // empty on success, else why not.
    static QString registerService(const QString& connectionName, const QString& service, const QString& path,
                                   QObject* object);

    [[nodiscard]] bool isUp() const { return m_up; }
    // Why the service is not up.
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] QList<Call> calls() const;
    // The ids that CloseNotification was called with, oldest first.
    [[nodiscard]] QList<uint> closed() const;
    // Forgets the calls and announces the default capabilities again ("actions", "body").
    void clear();
    // What GetCapabilities answers from now on.
    void setCapabilities(const QStringList& capabilities);
    // Emits ActionInvoked for the notification, as a click does.
    void invokeAction(uint id, const QString& key) const;

private:
    PrivateNotificationBus();
    class Service;
    std::unique_ptr<Service> m_service;
    bool m_up = false;
    QString m_error;
};
