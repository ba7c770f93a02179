#pragma once

#include <QString>

// The bridge to the audio-conversion routine: AAC (or M4A) to a 16 kHz mono WAV file.
class RVAudioConvertHelper {
public:
    // 0 on success, anything else on failure.
    static int convertAccToWavWithInputPath(const QString& inputPath, const QString& outputPath);
};
