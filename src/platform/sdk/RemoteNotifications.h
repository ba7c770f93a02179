#pragma once

#include <QString>
#include <QVariant>

#include <optional>

class RemoteNotificationsDelegate;

// Registration of the application for remote notifications. The push service is not reachable
// from here: the device token (or a failure) is injected by tests and demos, and reaches the
// delegate on the main thread after the app has registered.
class RemoteNotifications {
public:
    static RemoteNotifications& shared();

    void setDelegate(RemoteNotificationsDelegate* delegate) { m_delegate = delegate; }
    void registerForRemoteNotifications();
    [[nodiscard]] bool isRegistered() const { return m_registered; }

    // What the push service answers: handed over at once when the app has registered, else at
    // its registration.
    void injectDeviceToken(const QVariant& token);
    void injectRegistrationFailure(const QString& error);

    void reset();

private:
    RemoteNotifications() = default;
    void deliver();

    RemoteNotificationsDelegate* m_delegate = nullptr;
    bool m_registered = false;
    std::optional<QVariant> m_token;
    std::optional<QString> m_failure;
};
