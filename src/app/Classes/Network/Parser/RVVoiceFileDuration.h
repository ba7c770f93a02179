#pragma once

#include <QString>

// The length of a voice file in whole seconds, rounded, at least 1; 0 when the file cannot be
// read as audio. Reads the WAV header (the platform's voice files); other formats need a
// reader installed on the voice download queue.
class RVVoiceFileDuration {
public:
    [[nodiscard]] static int wholeSecondsOfFile(const QString& path);
};
