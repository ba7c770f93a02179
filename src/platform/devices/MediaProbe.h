#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// What a video file holds and a still of it, read through FFmpeg.
class MediaProbe {
public:
    struct VideoInfo {
        QSize size;         // of the picture as stored
        double seconds = 0; // of the whole file
    };

    // Nullopt when the file cannot be opened or holds no picture stream.
    [[nodiscard]] static std::optional<VideoInfo> videoInfo(const QString& path);
    // The first frame at or after the time (seconds), or the last frame of a shorter file; null
    // when nothing decodes.
    [[nodiscard]] static QImage posterFrame(const QString& path, double atSeconds);
};
