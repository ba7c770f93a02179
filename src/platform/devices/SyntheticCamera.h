#pragma once

#include "CaptureDevice.h"

#include <QImage>
#include <QSize>

#include <optional>
#include <vector>

// The camera and microphone of a machine without them: a moving test pattern (a different
// colour per camera, so a swap shows) and a sine tone. Tests take the hardware away, change
// the picture size, put a picture of their own in front of the lens or set how bright the scene
// is; access itself is granted or refused through Permissions.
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
    // The camera sees this picture (centred at its own size on a grey field, which the zoom
    // enlarges) instead of the test pattern, until it is cleared; a null picture clears it.
    static void setPicture(const QImage& picture);
    [[nodiscard]] static QImage picture();
    // The scene's brightness that the exposure reports with each frame (EXIF BrightnessValue,
    // below 0 in the dark); none by default.
    static void setSceneBrightness(std::optional<double> brightness);
    [[nodiscard]] static std::optional<double> sceneBrightness();
    // Holds every look at the cameras back until released, as a desktop's first look takes
    // seconds: the device list, on whatever thread asks for it, waits meanwhile. reset()
    // releases it.
    static void setCameraLookHeld(bool held);
    [[nodiscard]] static bool isCameraLookHeld();
    // Returns once no look is held. Any thread.
    static void waitForCameraLook();
    static void reset();

    // Frame number n of the camera at that place, zoomed in about the centre.
    [[nodiscard]] static QImage frame(CaptureDevicePosition position, qint64 n, double zoom);
    // count samples of the tone from sample number first on.
    [[nodiscard]] static std::vector<float> tone(qint64 first, int count);
};
