#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

class QImage;

#include <optional>
#include <vector>

// Media files made on the spot for the device tests.
namespace test_media {

// A Matroska file of MPEG-4 picture frames (a moving colour bar) and, when asked, a PCM tone.
bool writeVideo(const QString& path, QSize size, int frames, bool withSound);

// A mono 440 Hz tone of the given length: AAC in an M4A file ("ipod") or an ADTS stream ("adts"),
// or 16-bit PCM in a WAV file ("wav"), by the container name. False when it cannot be written.
bool writeTone(const QString& path, const char* container, double seconds);

struct Probe {
    QSize size;
    QString videoCodec;
    QString audioCodec; // empty without sound
    double seconds = 0;
};
// What a media file holds; size empty when it cannot be read.
Probe probe(const QString& path);

// JPEG bytes of the picture with an EXIF block that holds only the orientation tag (1 to 8).
QByteArray jpegWithOrientation(const QImage& image, int orientation);

// HEIC bytes of a red picture (with noise when asked, so it does not compress to almost
// nothing), or empty when this libheif has no HEVC encoder.
QByteArray heicOf(QSize size, bool noisy = false);

// The loudest frequency (to 5 Hz, between 100 and 4000 Hz) of the first second of an audio file
// that FFmpeg decodes; none when it cannot be decoded or is shorter than a tenth of a second.
std::optional<double> dominantFrequency(const QString& path);
// The same for samples at the given rate (the first second of them).
double dominantFrequency(const std::vector<double>& samples, int rate);

} // namespace test_media
