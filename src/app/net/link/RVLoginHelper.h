#pragma once

#include <QString>

#include <functional>

// The two user-agent texts that identify the client (one for link requests, one for the app's
// own web pages), the app version and the device model.
class RVLoginHelper {
public:
    using UserAgentCompletion = std::function<void(const QString& userAgent)>;
    // Asks the web engine for its default user agent; answers on the main thread (empty on failure).
    using PlatformUserAgentSource = std::function<void(std::function<void(const QString&)> answer)>;

    inline static const QString kUserAgentCacheKey = QStringLiteral("kUserDefaultsKeyOfLoginUserAgentCache");
    inline static const QString kUserAgentDefaultKey = QStringLiteral("UserAgent");

    [[nodiscard]] static QString resetReqUseragentWithUid(int uid, const QString& sessionId);
    // The web user agent: the platform's own followed by the login fields. The completion runs at
    // once when the platform part is cached, else on the main thread when the engine answers.
    static void resetUseragentWithUid(int uid, const QString& sessionId, UserAgentCompletion complication);
    static void clearUseragentCache();

    [[nodiscard]] static QString currentVersion();
    [[nodiscard]] static QString currentDeviceName();
    [[nodiscard]] static QString deviceNameForMachine(const QString& machine);

    // The web container installs the engine's query; without one a fixed mobile text serves.
    static void setPlatformUserAgentSource(PlatformUserAgentSource source);

private:
    [[nodiscard]] static QString loginFields(int uid, const QString& sessionId);
};
