#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// Which app this build is, and the link configuration handed to the IM library.
class RVUdpConfig {
public:
    // Called once at start-up (9, 0): project code, environment and an anonymous user agent.
    static void configApp(unsigned int appType, unsigned int environmentType);
    [[nodiscard]] static unsigned int currentApp();

    static void setupCookie(const QString& cookie);
    static void setupUserAgent(const QString& userAgent);
    static void setupUid(unsigned int uid);
    // uid, cookie and (when given) user agent at once: signing in or out changes them together.
    static void setupIdentity(unsigned int uid, const QString& cookie,
                              const std::optional<QString>& userAgent = std::nullopt);
    // The user the link is signed in as (0 for nobody).
    [[nodiscard]] static unsigned int currentUid();
    // The platform server's base address (http://HOST:PORT); the link is its /link endpoint,
    // over wss:// when the base is https://.
    static void setupServer(const QUrl& baseUrl);
    [[nodiscard]] static QUrl linkUrlForServer(const QUrl& baseUrl);
};
