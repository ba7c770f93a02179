#pragma once

#include <QString>

// The voice player presented by a double tap on a voice bubble: it implements this and
// registers as "RVAudioPlayController".
class RVAudioPlayScreen {
public:
    virtual ~RVAudioPlayScreen() = default;
    // The voice's server address and local path.
    virtual void setAudio(const QString& fileurl, const QString& filepath) = 0;
};
