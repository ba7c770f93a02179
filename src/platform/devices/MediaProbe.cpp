#include "MediaProbe.h"

#include "MediaCodecs.h"
#include "MediaCodecsModule.h"

#include <cmath>

std::optional<MediaProbe::VideoInfo> MediaProbe::videoInfo(const QString& path) {
    MediaCodecs* codecs = MediaCodecsModule::codecs();
    return codecs ? codecs->videoInfo(path) : std::nullopt;
}

QImage MediaProbe::posterFrame(const QString& path, double atSeconds, qint64 maxPixels) {
    MediaCodecs* codecs = MediaCodecsModule::codecs();
    return codecs ? codecs->posterFrame(path, atSeconds, maxPixels) : QImage();
}

QImage MediaProbe::orientedFrame(const QString& path, double atSeconds, qint64 maxPixels) {
    const QImage frame = posterFrame(path, atSeconds, maxPixels);
    const auto info = videoInfo(path);
    if (frame.isNull() || !info) {
        return frame;
    }
    const QTransform& t = info->preferredTransform;
    const QTransform turn(t.m11(), t.m12(), t.m21(), t.m22(), 0, 0);
    return turn.isIdentity() ? frame : frame.transformed(turn);
}

QSize MediaProbe::displaySize(const VideoInfo& info) {
    const QTransform& t = info.preferredTransform;
    const bool upright = t.m12() == 0 && t.m21() == 0 && std::abs(t.m11()) == 1 && std::abs(t.m22()) == 1 &&
                         t.m11() == t.m22() && t.dx() == 0 && t.dy() == 0;
    return upright ? info.size : info.size.transposed();
}
