#pragma once

#include <QVariantMap>

#include <functional>

// What the app answers the system's notification centre.
class UserNotificationCenterDelegate {
public:
    virtual ~UserNotificationCenterDelegate() = default;
    // A notification arrived while the app is in front: completion gets the presentation
    // options (badge 1, sound 2, alert 4).
    virtual void willPresentNotification(const QVariantMap& userInfo,
                                         std::function<void(int options)> completion) {
        Q_UNUSED(userInfo);
        completion(0);
    }
    // The user tapped a notification; completion must be called when the app is done with it.
    virtual void didReceiveNotificationResponse(const QVariantMap& userInfo,
                                                std::function<void()> completion) {
        Q_UNUSED(userInfo);
        completion();
    }
};
