#pragma once

#include "MediaProbe.h"

#include <QImage>
#include <QString>

#include <optional>

// MediaProbe's reading of a video file through FFmpeg, inside the codecs module.
class FfVideoProbe {
public:
    [[nodiscard]] static std::optional<MediaProbe::VideoInfo> videoInfo(const QString& path);
    [[nodiscard]] static QImage posterFrame(const QString& path, double atSeconds, qint64 maxPixels);
};
