/*
 * Turns a probed audio length into whole seconds.
 */
#include "RVVoiceFileDuration.h"

#include "AudioDurationProbe.h"

#include <algorithm>
#include <cmath>

std::optional<int> RVVoiceFileDuration::wholeSecondsOfFile(const QString& path) {
    const auto seconds = AudioDurationProbe::secondsOfFile(path);
    if (!seconds) {
        return std::nullopt;
    }
    // 0.3 s becomes 1, not 0; 2.5 s becomes 3.
    return std::max(1, int(std::lround(*seconds)));
}
