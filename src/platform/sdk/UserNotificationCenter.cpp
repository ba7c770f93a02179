/*
 * Keeps one process-wide delegate pointer, not owned here, and hands notifications to it
 * synchronously, turning its completion call into a return value.
 */
#include "UserNotificationCenter.h"

#include "Permissions.h"
#include "UserNotificationCenterDelegate.h"

UserNotificationCenter& UserNotificationCenter::current() {
    static UserNotificationCenter instance;
    return instance;
}

void UserNotificationCenter::requestAuthorization(int options, std::function<void(bool granted)> completion) {
    // Only recorded for requestedOptions(); the permission request below is not told which options
    // were asked.
    m_requestedOptions = options;
    Permissions::shared().request(PermissionKind::Notifications, std::move(completion));
}

int UserNotificationCenter::deliverInForeground(const QVariantMap& userInfo) {
    int chosen = 0;
    if (m_delegate) {
        // A delegate answering 2 | 4 makes this return 6.
        m_delegate->willPresentNotification(userInfo, [&chosen](int options) { chosen = options; });
    }
    return chosen;
}

bool UserNotificationCenter::deliverTap(const QVariantMap& userInfo) {
    bool completed = false;
    if (m_delegate) {
        m_delegate->didReceiveNotificationResponse(userInfo, [&completed] { completed = true; });
    }
    return completed;
}

void UserNotificationCenter::reset() {
    m_delegate = nullptr;
    m_requestedOptions = 0;
}
