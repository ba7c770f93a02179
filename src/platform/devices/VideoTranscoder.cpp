/*
 * Hands the transcode to the codecs object from MediaCodecsModule, or returns that module's text
 * as the error when there is none. fittedSize() goes along as a callback that turns a source size
 * into the output size.
 */
#include "VideoTranscoder.h"

#include "MediaCodecs.h"
#include "MediaCodecsModule.h"

#include <algorithm>

QSize VideoTranscoder::fittedSize(QSize source, QSize box) {
    if (source.width() <= 0 || source.height() <= 0) {
        return {2, 2};
    }
    // The box turns with the picture: a portrait video fits 540 x 960.
    if (source.height() > source.width() && box.width() > box.height()) {
        box.transpose();
    }
    QSize size = source;
    if (size.width() > box.width() || size.height() > box.height()) {
        size = source.scaled(box, Qt::KeepAspectRatio);
    }
    // Clearing the lowest bit rounds down to even: 853 x 480 becomes 852 x 480. The minimum of 2
    // keeps a side of 1 from becoming 0.
    return {std::max(2, size.width() & ~1), std::max(2, size.height() & ~1)};
}

QString VideoTranscoder::transcode(const QString& sourcePath, const QString& outputPath,
                                   const Options& options) {
    MediaCodecs* codecs = MediaCodecsModule::codecs();
    if (!codecs) {
        return MediaCodecsModule::missingText();
    }
    const QSize box = options.maxSize;
    return codecs->transcode(sourcePath, outputPath, options,
                             [box](QSize source) { return fittedSize(source, box); });
}
