#pragma once

#include <QString>

// The crash-loop guard. A launch counts as a crash on launch when the process ends before it
// has run for the launch window; the count lives in the settings file so it survives the
// crash. A launch that lives through the window sets the count back to 0.
class RVBootingProtection {
public:
    // Counts the launch now starting, reports to the crash reporter once the count reaches
    // reportThreshold, and answers whether the repair screen must take over the window (the
    // count has reached fixThreshold).
    static bool factoryOnLaunchNeedToReport(int reportThreshold, int fixThreshold,
                                            double launchWindowSeconds);
    // Crashes on launch in a row before the current launch.
    [[nodiscard]] static int crashOnLaunchCount();
    // The repair has run: the next launch starts counting from 0.
    static void resetCrashOnLaunchCount();

    // Neither key begins with "RVUserDefaults", so the repair itself never clears them.
    inline static const QString kCountKey = QStringLiteral("BootingProtectionCrashOnLaunchCount");
    inline static const QString kLaunchingKey = QStringLiteral("BootingProtectionLaunchInProgress");
};
