#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// JPEG compression of an image to a size limit (in kilobytes of 1024 bytes) and centre
// cropping. The compressors never fail: at worst they return their last encoding, which can
// still exceed the limit.
class RVImageHelper {
public:
    // Quality 0.82, shrinking by the square root of the size ratio until the data fits or
    // stops getting smaller.
    [[nodiscard]] static QByteArray rv_compressImage(const QImage& image, int lengthLimit);
    // rv_compressImage of a picture that is already small (its data within the small limit):
    // when the limit can be reached only by shrinking it, its own data, since a small picture
    // sent smaller than it is loses more than the bytes saved.
    [[nodiscard]] static QByteArray rv_compressSmallImage(const QImage& image, const QByteArray& data,
                                                          int lengthLimit);
    // The same at quality 1.0.
    [[nodiscard]] static QByteArray rv_compressBySize(const QImage& image, int lengthLimit);
    // Lowers the quality from 1.0 in steps of 0.02 until the data fits.
    [[nodiscard]] static QByteArray rv_compressByQuality(const QImage& image, int lengthLimit);
    // The centre square of the image, drawn into the given size.
    [[nodiscard]] static QImage rv_cutCenterImage(const QImage& image, const QSize& maxSize);

    // The limit a small picture of this many bytes is compressed to when it is sent: its whole
    // kilobytes times 0.8, but never under 1 KB, since a limit of 0 compresses any picture to
    // nothing and a picture under 2 KB would fail to send.
    [[nodiscard]] static int smallPictureLimit(qsizetype length);
    static constexpr double kSmallPictureLimitScale = 0.8;
    static constexpr int kMinimumPictureLimit = 1;

private:
    static QByteArray compressShrinking(const QImage& image, int lengthLimit, double quality);
};
