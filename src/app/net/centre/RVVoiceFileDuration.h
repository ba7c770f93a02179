#pragma once

#include <QString>

#include <optional>

// The length of a voice file in whole seconds, rounded, at least 1, read from the audio the file
// really holds (WAV, AAC in M4A or ADTS, AMR...); nullopt when the file cannot be read as audio.
class RVVoiceFileDuration {
public:
    [[nodiscard]] static std::optional<int> wholeSecondsOfFile(const QString& path);
};
