#include "CrashReporter.h"

#include "Log.h"

#include <mutex>

namespace {

struct ReporterState {
    std::mutex mutex; // guards every field below
    bool started = false;
    QString appId;
    QString appVersion;
    QString userId;
    int crashOnLaunchCount = 0;
};

ReporterState& state() {
    static ReporterState instance;
    return instance;
}

} // namespace

void CrashReporter::startWithAppId(const QString& appId) {
    std::lock_guard lock(state().mutex);
    state().started = true;
    state().appId = appId;
}

void CrashReporter::setAppVersion(const QString& version) {
    std::lock_guard lock(state().mutex);
    state().appVersion = version;
}

void CrashReporter::setUserIdentifier(const QString& userId) {
    std::lock_guard lock(state().mutex);
    state().userId = userId;
}

void CrashReporter::reportCrashOnLaunch(int consecutiveCount) {
    {
        std::lock_guard lock(state().mutex);
        state().crashOnLaunchCount = consecutiveCount;
    }
    logWarning(QStringLiteral("crash reporter: %1 consecutive crashes on launch").arg(consecutiveCount));
}

bool CrashReporter::isStarted() {
    std::lock_guard lock(state().mutex);
    return state().started;
}

QString CrashReporter::appId() {
    std::lock_guard lock(state().mutex);
    return state().appId;
}

QString CrashReporter::appVersion() {
    std::lock_guard lock(state().mutex);
    return state().appVersion;
}

QString CrashReporter::userIdentifier() {
    std::lock_guard lock(state().mutex);
    return state().userId;
}

int CrashReporter::reportedCrashOnLaunchCount() {
    std::lock_guard lock(state().mutex);
    return state().crashOnLaunchCount;
}

void CrashReporter::reset() {
    std::lock_guard lock(state().mutex);
    state().started = false;
    state().appId.clear();
    state().appVersion.clear();
    state().userId.clear();
    state().crashOnLaunchCount = 0;
}
