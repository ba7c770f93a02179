#pragma once

#include "CaptureDevice.h"

#include <QImage>
#include <QSize>

#include <vector>

// The camera and microphone of a machine without them: a moving test pattern (a different
// colour per camera, so a swap shows) and a sine tone. Tests take the hardware away or change
// the picture size; access itself is granted or refused through Permissions.
class SyntheticCamera {
public:
    static constexpr int kFrameRate = 30;
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 1;

    static void setHasCamera(bool has);
    [[nodiscard]] static bool hasCamera();
    static void setHasMicrophone(bool has);
    [[nodiscard]] static bool hasMicrophone();
    // Landscape, as a phone's sensor delivers it.
    static void setFrameSize(QSize size);
    [[nodiscard]] static QSize frameSize();
    // Film grain over the pattern, new in every frame: a picture that compresses badly, for
    // clips that must come out large.
    static void setGrainy(bool grainy);
    static void reset();

    // Frame number n of the camera at that place, zoomed in about the centre.
    [[nodiscard]] static QImage frame(CaptureDevicePosition position, qint64 n, double zoom);
    // count samples of the tone from sample number first on.
    [[nodiscard]] static std::vector<float> tone(qint64 first, int count);
};
