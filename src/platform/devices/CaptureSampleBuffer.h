#pragma once

#include <QImage>
#include <QSize>

#include <memory>
#include <optional>
#include <vector>

enum class CaptureMediaType { Video, Audio };

// What a stream of samples looks like: the picture size, or the sound's rate and channels.
struct CaptureFormatDescription {
    CaptureMediaType media = CaptureMediaType::Video;
    QSize dimensions;
    int sampleRate = 0;
    int channels = 0;
};

// One picture or one run of sound from the capture session, stamped with the session's time.
struct CaptureSampleBuffer {
    CaptureFormatDescription format;
    double presentationTime = 0; // seconds
    QImage image;                // video: the picture
    std::vector<float> samples;  // audio: interleaved, -1..1
    // video: the EXIF BrightnessValue the exposure attached, when it attached one.
    std::optional<double> exifBrightness;
};
using CaptureSampleBufferPtr = std::shared_ptr<const CaptureSampleBuffer>;
