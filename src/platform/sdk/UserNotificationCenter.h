#pragma once

#include <QVariantMap>

#include <functional>

class UserNotificationCenterDelegate;

// The system's notification centre: permission, the app's delegate, and delivery of
// notifications. This machine receives no pushes, so tests (and demos) deliver them through
// the deliver operations, which reach the delegate as the system would.
class UserNotificationCenter {
public:
    enum AuthorizationOption { Badge = 1, Sound = 2, Alert = 4, CarPlay = 8 };

    static UserNotificationCenter& current();

    // Asks the notifications permission; completion runs on the main thread, later.
    void requestAuthorization(int options, std::function<void(bool granted)> completion);
    [[nodiscard]] int requestedOptions() const { return m_requestedOptions; }

    void setDelegate(UserNotificationCenterDelegate* delegate) { m_delegate = delegate; }
    [[nodiscard]] UserNotificationCenterDelegate* delegate() const { return m_delegate; }

    // A notification arriving while the app is in front; answers the options the delegate
    // chose (0 without a delegate).
    int deliverInForeground(const QVariantMap& userInfo);
    // The user tapping a notification; answers whether the delegate called its completion.
    bool deliverTap(const QVariantMap& userInfo);

    void reset();

private:
    UserNotificationCenter() = default;
    UserNotificationCenterDelegate* m_delegate = nullptr;
    int m_requestedOptions = 0;
};
