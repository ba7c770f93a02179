#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Encoded picture data: its kind by signature, decoding (HEIC included) and re-encoding.
class ImageDataType {
public:
    // The largest picture file read whole (to decode it, send it or export it): a file can be of
    // any length, a sparse one costs its owner no disk.
    static constexpr qint64 kMaxPictureFileBytes = 64LL * 1024 * 1024;
    // What one decode may allocate for its picture, in megabytes.
    static constexpr int kAllocationLimitMegabytes = 256;

    // "JPEG", "PNG", "GIF", "TIFF", "HEIC", or "JPG" for anything else.
    [[nodiscard]] static QString contentType(const QByteArray& data);
    // The file extension of the data's format ("jpg", "png", "gif", "tiff", "webp", "heic"),
    // lower case; the original name's own when it names that format ("photo.JPEG" keeps "jpeg").
    // Empty when the data is no picture format known here.
    [[nodiscard]] static QString fileExtension(const QByteArray& data, const QString& originalName = {});
    // Width and height as the picture shows (EXIF rotation applied), without decoding it where
    // the format allows; invalid when the data does not read.
    [[nodiscard]] static QSize uprightSize(const QByteArray& data);
    // The same for a picture file, from its first bytes (a HEIF file from all of it, when it is
    // small enough); invalid when it does not read.
    [[nodiscard]] static QSize uprightSizeOfFile(const QString& path);
    // Any image of the HEIF family (HEIC, HEIF, image sequences), whatever its brand.
    [[nodiscard]] static bool isHeif(const QByteArray& data);
    // The picture of JPEG, PNG, GIF, TIFF, WebP or HEIC data; null when it does not decode or
    // would take more memory than a decode may. A valid scaledTo asks for the picture covering
    // that size (JPEG decodes at a reduced scale), never larger than the original.
    [[nodiscard]] static QImage decode(const QByteArray& data, QSize scaledTo = {});
    // The picture scaled down to cover the target (aspect fill); never enlarged.
    [[nodiscard]] static QImage covering(const QImage& image, QSize target);
    // JPEG bytes of a picture at a quality from 0 to 1, transparent parts on white; empty for a
    // null picture. The one JPEG encoder of the client.
    [[nodiscard]] static QByteArray jpegData(const QImage& image, double quality);
};
