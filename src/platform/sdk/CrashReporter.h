#pragma once

#include <QString>

// The crash reporter: started with the app id, told the app version and the signed-in user.
// Here it keeps what it was given (readable by tests) and records crashes on launch that the
// crash-loop guard reports; the app id is never logged.
class CrashReporter {
public:
    static void startWithAppId(const QString& appId);
    static void setAppVersion(const QString& version);
    static void setUserIdentifier(const QString& userId);
    static void reportCrashOnLaunch(int consecutiveCount);

    [[nodiscard]] static bool isStarted();
    [[nodiscard]] static QString appId();
    [[nodiscard]] static QString appVersion();
    [[nodiscard]] static QString userIdentifier();
    [[nodiscard]] static int reportedCrashOnLaunchCount();
    static void reset();
};
