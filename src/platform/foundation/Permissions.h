#pragma once

#include <QObject>

#include <functional>
#include <map>
#include <mutex>

enum class PermissionKind { Camera, Microphone, Photos, Location, Notifications };
enum class AuthorizationStatus { NotDetermined, Restricted, Denied, Authorized };

// Answers the system's permission questions. A desktop has no prompts, so every kind starts
// authorised; tests set the status, and what a pending request will be answered with.
class Permissions {
public:
    static Permissions& shared();

    [[nodiscard]] AuthorizationStatus status(PermissionKind kind) const;
    void setStatus(PermissionKind kind, AuthorizationStatus status);
    // The answer a request gives while the status is NotDetermined (granted by default).
    void setRequestAnswer(PermissionKind kind, bool granted);

    // Asks for access; the completion runs on the main thread, never inside this call.
    void request(PermissionKind kind, std::function<void(bool granted)> completion);

    void reset();

private:
    mutable std::mutex m_mutex; // guards both maps
    std::map<PermissionKind, AuthorizationStatus> m_status;
    std::map<PermissionKind, bool> m_answers;
};
