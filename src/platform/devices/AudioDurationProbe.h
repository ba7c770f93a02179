#pragma once

#include <QString>

#include <optional>

// How long an audio file plays, read through FFmpeg from whatever container and codec it holds
// (WAV, AAC in MP4/M4A or ADTS, AMR, MP3...). Reads the audio packets themselves rather than
// trusting a header: ADTS has no duration field and a cut WAV still claims its full length.
class AudioDurationProbe {
public:
    // Seconds of audio in the file; nullopt when it cannot be opened or holds no audio.
    [[nodiscard]] static std::optional<double> secondsOfFile(const QString& path);
};
