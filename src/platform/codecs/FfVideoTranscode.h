#pragma once

#include "VideoTranscoder.h"

#include <QSize>
#include <QString>

#include <functional>

// VideoTranscoder's run through FFmpeg, inside the codecs module.
class FfVideoTranscode {
public:
    // Empty on success, else what failed; the output picture has outputSize(the source's size).
    [[nodiscard]] static QString transcode(const QString& sourcePath, const QString& outputPath,
                                           const VideoTranscoder::Options& options,
                                           const std::function<QSize(QSize)>& outputSize);
};
