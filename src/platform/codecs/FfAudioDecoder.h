#pragma once

#include <QByteArray>

// aac_to_wav's decoding through FFmpeg, inside the codecs module.
class FfAudioDecoder {
public:
    // The whole file's audio as interleaved 16-bit samples at the rate and channel count,
    // appended to pcm; false when nothing decodes.
    static bool decodeAll(const char* inputPath, int sampleRate, int channels, QByteArray& pcm);
};
