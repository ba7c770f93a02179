#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Encoded picture data: its kind by signature, decoding (HEIC included) and re-encoding.
class ImageDataType {
public:
    // "JPEG", "PNG", "GIF", "TIFF", "HEIC", or "JPG" for anything else.
    [[nodiscard]] static QString contentType(const QByteArray& data);
    // The file extension of the data's format ("jpg", "png", "gif", "tiff", "webp", "heic"),
    // lower case; the original name's own when it names that format ("photo.JPEG" keeps "jpeg").
    // Empty when the data is no picture format known here.
    [[nodiscard]] static QString fileExtension(const QByteArray& data, const QString& originalName = {});
    // Width and height as the picture shows (EXIF rotation applied), without decoding it where
    // the format allows; invalid when the data does not read.
    [[nodiscard]] static QSize uprightSize(const QByteArray& data);
    // Any image of the HEIF family (HEIC, HEIF, image sequences), whatever its brand.
    [[nodiscard]] static bool isHeif(const QByteArray& data);
    // The picture of JPEG, PNG, GIF, TIFF, WebP or HEIC data; null when it does not decode.
    [[nodiscard]] static QImage decode(const QByteArray& data);
    // JPEG bytes of a picture at a quality from 0 to 1, transparent parts on white; empty for a
    // null picture. The one JPEG encoder of the client.
    [[nodiscard]] static QByteArray jpegData(const QImage& image, double quality);
};
