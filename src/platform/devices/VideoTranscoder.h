#pragma once

#include <QSize>
#include <QString>

#include <atomic>

// One video file re-encoded to MPEG-4 with FFmpeg: H.264 picture fitted into a box, AAC sound.
class VideoTranscoder {
public:
    struct Options {
        QSize maxSize{960, 540}; // in either orientation; the picture is never enlarged
        bool fastStart = false;  // index at the front, for playback while downloading
        const std::atomic<bool>* cancelled = nullptr;
    };

    // Empty on success, else what failed. A cancelled run reports "cancelled".
    [[nodiscard]] static QString transcode(const QString& sourcePath, const QString& outputPath,
                                           const Options& options);
    // The size of the picture inside the box, even in both dimensions.
    [[nodiscard]] static QSize fittedSize(QSize source, QSize box);
};
