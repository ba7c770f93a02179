#pragma once

#include <QtGlobal>

// The random numbers of the award barrage (dispatch pauses, show durations), from one source
// that tests can seed so a run repeats exactly. Main thread only.
class HvBarrageRandom {
public:
    [[nodiscard]] static quint32 next();
    // One of the values from low to high, each as likely.
    [[nodiscard]] static int pick(int low, int high);
    static void seed(quint32 value);
};
