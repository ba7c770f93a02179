/*
 * Keeps the link's settings in one guarded global and tells LinkConnection after a change. Most
 * setters run a small lambda through update(); setServer() goes its own way, as it passes true to
 * configChanged() and does nothing for an unchanged address.
 */
#include "ConfigApi.h"

#include "LinkConnection.h"

#include <functional>
#include <mutex>

namespace {
std::mutex g_configMutex; // guards g_config
ConfigApi::Values g_config;

void update(const std::function<void(ConfigApi::Values&)>& change) {
    {
        std::lock_guard lock(g_configMutex);
        change(g_config);
    }
    // Called after the lock is released: g_configMutex is not recursive, so reading values() from
    // within this call would deadlock.
    LinkConnection::shared().configChanged(false);
}

} // namespace

void ConfigApi::setProject(const QString& project) {
    update([&](Values& values) { values.project = project; });
}

void ConfigApi::setEnv(const QString& env) {
    update([&](Values& values) { values.env = env; });
}

void ConfigApi::setCookie(const QString& cookie) {
    update([&](Values& values) { values.cookie = cookie; });
}

void ConfigApi::setUserAgent(const QString& userAgent) {
    update([&](Values& values) { values.userAgent = userAgent; });
}

void ConfigApi::setDeviceId(const QString& deviceId) {
    update([&](Values& values) { values.deviceId = deviceId; });
}

void ConfigApi::setUid(quint32 uid) {
    update([&](Values& values) { values.uid = uid; });
}

void ConfigApi::setIdentity(quint32 uid, const QString& cookie, const std::optional<QString>& userAgent) {
    update([&](Values& values) {
        values.uid = uid;
        values.cookie = cookie;
        // An absent user agent keeps the old one, while a given but empty one replaces it.
        if (userAgent) {
            values.userAgent = *userAgent;
        }
    });
}

void ConfigApi::setServer(const QUrl& linkUrl) {
    {
        std::lock_guard lock(g_configMutex);
        if (g_config.server == linkUrl) {
            return;
        }
        g_config.server = linkUrl;
    }
    LinkConnection::shared().configChanged(true);
}

ConfigApi::Values ConfigApi::values() {
    std::lock_guard lock(g_configMutex);
    return g_config;
}
