#pragma once

#include <QString>

#include <optional>

// AudioDurationProbe's reading through FFmpeg, inside the codecs module.
class FfAudioDuration {
public:
    [[nodiscard]] static std::optional<double> secondsOfFile(const QString& path);
};
