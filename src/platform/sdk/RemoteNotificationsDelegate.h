#pragma once

#include <QString>
#include <QVariant>

// The application's side of remote-notification registration.
class RemoteNotificationsDelegate {
public:
    virtual ~RemoteNotificationsDelegate() = default;
    // The device token; the system hands a byte array, anything else is not a token.
    virtual void didRegisterForRemoteNotificationsWithDeviceToken(const QVariant& deviceToken) {
        Q_UNUSED(deviceToken);
    }
    virtual void didFailToRegisterForRemoteNotificationsWithError(const QString& error) { Q_UNUSED(error); }
};
