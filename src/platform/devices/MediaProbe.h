#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QTransform>

#include <optional>

// What a video file holds and a still of it, read through FFmpeg (the codecs module; without it
// every reading fails as for an unreadable file).
class MediaProbe {
public:
    struct VideoInfo {
        QSize size;         // of the picture as stored
        double seconds = 0; // of the whole file
        // The track's display matrix (identity when it has none): a portrait clip is stored
        // landscape and turned by a quarter on display.
        QTransform preferredTransform;
    };

    // Nullopt when the file cannot be opened or holds no picture stream.
    [[nodiscard]] static std::optional<VideoInfo> videoInfo(const QString& path);
    // The first frame at or after the time (seconds), or the last frame of a shorter file; null
    // when nothing decodes. A positive maxPixels is the decoder's allocation bound: a stream
    // whose pictures are larger is not decoded at all.
    [[nodiscard]] static QImage posterFrame(const QString& path, double atSeconds, qint64 maxPixels = 0);
    // The same frame turned by the track's display matrix, as the clip is shown.
    [[nodiscard]] static QImage orientedFrame(const QString& path, double atSeconds, qint64 maxPixels = 0);
    // The stored size as displayed: sides exchanged unless the matrix is the identity or a
    // half turn.
    [[nodiscard]] static QSize displaySize(const VideoInfo& info);
};
