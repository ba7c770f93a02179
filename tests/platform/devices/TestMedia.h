#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

// Media files made on the spot for the device tests.
namespace test_media {

// A Matroska file of MPEG-4 picture frames (a moving colour bar) and, when asked, a PCM tone.
bool writeVideo(const QString& path, QSize size, int frames, bool withSound);

struct Probe {
    QSize size;
    QString videoCodec;
    QString audioCodec; // empty without sound
    double seconds = 0;
};
// What a media file holds; size empty when it cannot be read.
Probe probe(const QString& path);

// HEIC bytes of a red picture (with noise when asked, so it does not compress to almost
// nothing), or empty when this libheif has no HEVC encoder.
QByteArray heicOf(QSize size, bool noisy = false);

} // namespace test_media
