/*
 * Counts launches in a row that ended early, using a mark and a count kept in the settings. Each
 * launch sets the mark, and a timer clears both once the window has passed, so a mark found at
 * start means the last launch was cut short.
 */
#include "RVBootingProtection.h"

#include "Clock.h"
#include "CrashReporter.h"
#include "UserDefaults.h"

namespace {

void markLaunchSurvived() {
    auto& defaults = UserDefaults::standard();
    defaults.setBool(RVBootingProtection::kLaunchingKey, false);
    defaults.setInteger(RVBootingProtection::kCountKey, 0);
    defaults.synchronize();
}

} // namespace

bool RVBootingProtection::factoryOnLaunchNeedToReport(int reportThreshold, int fixThreshold,
                                                      double launchWindowSeconds) {
    auto& defaults = UserDefaults::standard();
    // The mark of the previous launch is still there: it ended inside its window.
    const bool previousEndedEarly = defaults.boolForKey(kLaunchingKey);
    // With fixThreshold 2: a first launch stores 0, the next after an early end 1, the third 2 and
    // returns true.
    const int count = previousEndedEarly ? int(defaults.integerForKey(kCountKey)) + 1 : 0;
    defaults.setInteger(kCountKey, count);
    defaults.setBool(kLaunchingKey, true);
    // Written out before the risky part of the launch, or an early end would leave no trace.
    defaults.synchronize();
    Clock::schedule(launchWindowSeconds, markLaunchSurvived);

    if (count >= reportThreshold) {
        CrashReporter::reportCrashOnLaunch(count);
    }
    return count >= fixThreshold;
}

int RVBootingProtection::crashOnLaunchCount() {
    return int(UserDefaults::standard().integerForKey(kCountKey));
}

void RVBootingProtection::resetCrashOnLaunchCount() {
    UserDefaults::standard().setInteger(kCountKey, 0);
    UserDefaults::standard().synchronize();
}
