/*
 * Holds the push service's answer until the app has registered, then passes it to the delegate
 * once, through the main queue. Registration and injection may come in either order, as both end
 * in deliver(), which waits until it has both.
 */
#include "RemoteNotifications.h"

#include "Dispatch.h"
#include "RemoteNotificationsDelegate.h"

RemoteNotifications& RemoteNotifications::shared() {
    static RemoteNotifications instance;
    return instance;
}

void RemoteNotifications::registerForRemoteNotifications() {
    m_registered = true;
    deliver();
}

void RemoteNotifications::injectDeviceToken(const QVariant& token) {
    m_token = token;
    // Token and failure exclude each other; the newest answer replaces one still waiting.
    m_failure.reset();
    deliver();
}

void RemoteNotifications::injectRegistrationFailure(const QString& error) {
    m_failure = error;
    m_token.reset();
    deliver();
}

void RemoteNotifications::deliver() {
    if (!m_registered || (!m_token && !m_failure)) {
        return;
    }
    // Taken out of the members, so registering again does not repeat an old answer.
    const std::optional<QVariant> token = std::exchange(m_token, std::nullopt);
    const std::optional<QString> failure = std::exchange(m_failure, std::nullopt);
    dispatch::mainAsync([token, failure] {
        // Looked up when the block runs; with no delegate by then, the answer is dropped.
        RemoteNotificationsDelegate* delegate = RemoteNotifications::shared().m_delegate;
        if (!delegate) {
            return;
        }
        if (token) {
            delegate->didRegisterForRemoteNotificationsWithDeviceToken(*token);
        } else if (failure) {
            delegate->didFailToRegisterForRemoteNotificationsWithError(*failure);
        }
    });
}

void RemoteNotifications::reset() {
    m_delegate = nullptr;
    m_registered = false;
    m_token.reset();
    m_failure.reset();
}
