#pragma once

#include <QString>

class MediaCodecs;

// The program's door to the media codecs module: opened on the first call that needs FFmpeg or
// libheif, so neither is loaded at start. Any thread.
class MediaCodecsModule {
public:
    // The module's calls, or nullptr when it cannot be opened (the loader logs why, once).
    [[nodiscard]] static MediaCodecs* codecs();
    // What a call that needed the module reports when it is not there, with the reason.
    [[nodiscard]] static QString missingText();
};
