#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The link's shared configuration, set before login. Every change is announced to the server
// at once (hello frame) when the link is up, so requests carry the newest identity.
class ConfigApi {
public:
    struct Values {
        QString project;
        QString env;
        QString cookie;
        QString userAgent;
        quint32 uid = 0;
        // This installation's id: the server lets a device that signed in to a phone before still
        // ask that phone's login codes when other programs used up its share.
        QString deviceId;
        QUrl server; // ws:// or wss:// address of the link endpoint
    };

    static void setProject(const QString& project);
    static void setEnv(const QString& env); // "release" or "test"
    static void setCookie(const QString& cookie);
    static void setUserAgent(const QString& userAgent);
    static void setUid(quint32 uid);
    static void setDeviceId(const QString& deviceId);
    // Changes who the link speaks for in one step (the user agent too, when given): a reader on
    // another thread sees the old identity or the new one, never one user's uid with another's
    // cookie.
    static void setIdentity(quint32 uid, const QString& cookie,
                            const std::optional<QString>& userAgent = std::nullopt);
    // A different server starts a fresh link: requests in flight fail and the last login
    // record is forgotten, since the new server knows neither.
    static void setServer(const QUrl& linkUrl);

    [[nodiscard]] static Values values();
};
