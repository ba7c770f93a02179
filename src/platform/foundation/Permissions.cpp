/*
 * Keeps statuses and prepared answers in two maps behind one mutex. A request reads the status,
 * settles it from the prepared answer when it is NotDetermined, and reports the outcome through
 * the main queue, so later reads agree with what the completion was told.
 */
#include "Permissions.h"

#include "Dispatch.h"

Permissions& Permissions::shared() {
    static Permissions instance;
    return instance;
}

AuthorizationStatus Permissions::status(PermissionKind kind) const {
    std::lock_guard lock(m_mutex);
    auto it = m_status.find(kind);
    return it == m_status.end() ? AuthorizationStatus::Authorized : it->second;
}

void Permissions::setStatus(PermissionKind kind, AuthorizationStatus status) {
    std::lock_guard lock(m_mutex);
    m_status[kind] = status;
}

void Permissions::setRequestAnswer(PermissionKind kind, bool granted) {
    std::lock_guard lock(m_mutex);
    m_answers[kind] = granted;
}

void Permissions::request(PermissionKind kind, std::function<void(bool)> completion) {
    bool granted = false;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_status.find(kind);
        const auto current = it == m_status.end() ? AuthorizationStatus::Authorized : it->second;
        if (current == AuthorizationStatus::NotDetermined) {
            auto answer = m_answers.find(kind);
            granted = answer == m_answers.end() ? true : answer->second;
            // The answer sticks: after setRequestAnswer(Camera, false), a first request turns
            // NotDetermined into Denied, and the next one reports false from the status without
            // consulting m_answers.
            m_status[kind] = granted ? AuthorizationStatus::Authorized : AuthorizationStatus::Denied;
        } else {
            granted = current == AuthorizationStatus::Authorized;
        }
    }
    // Posted once the lock is released, with the result captured by value.
    if (completion) {
        dispatch::mainAsync([completion, granted] { completion(granted); });
    }
}

void Permissions::reset() {
    std::lock_guard lock(m_mutex);
    m_status.clear();
    m_answers.clear();
}
