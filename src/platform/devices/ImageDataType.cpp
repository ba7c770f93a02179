#include "ImageDataType.h"

#include "Log.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <libheif/heif.h>

#include <memory>

namespace {

QImage decodeHeif(const QByteArray& data) {
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(),
                                                                        heif_context_free);
    heif_error error = heif_context_read_from_memory_without_copy(context.get(), data.constData(),
                                                                  static_cast<size_t>(data.size()), nullptr);
    if (error.code != heif_error_Ok) {
        logWarning(QStringLiteral("HEIC data not readable: %1").arg(QString::fromUtf8(error.message)));
        return {};
    }
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok) {
        return {};
    }
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(
        rawHandle, heif_image_handle_release);
    heif_image* rawImage = nullptr;
    error = heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                              nullptr);
    if (error.code != heif_error_Ok) {
        logWarning(QStringLiteral("HEIC picture not decodable: %1").arg(QString::fromUtf8(error.message)));
        return {};
    }
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, heif_image_release);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (pixels == nullptr || width <= 0 || height <= 0) {
        return {};
    }
    // The copy detaches the picture from libheif's buffer before it is released.
    return QImage(pixels, width, height, stride, QImage::Format_RGBA8888).copy();
}

} // namespace

QString ImageDataType::contentType(const QByteArray& data) {
    if (data.isEmpty()) {
        return QStringLiteral("JPG");
    }
    switch (static_cast<unsigned char>(data.at(0))) {
    case 0xFF:
        return QStringLiteral("JPEG");
    case 0x89:
        return QStringLiteral("PNG");
    case 0x47:
        return QStringLiteral("GIF");
    case 0x49:
    case 0x4D:
        return QStringLiteral("TIFF");
    case 0x00:
        if (data.size() >= 12) {
            const QByteArray brand = data.mid(4, 8);
            if (brand == "ftypheic" || brand == "ftypheix" || brand == "ftyphevc" || brand == "ftyphevx") {
                return QStringLiteral("HEIC");
            }
        }
        return QStringLiteral("JPG");
    default:
        return QStringLiteral("JPG");
    }
}

bool ImageDataType::isHeif(const QByteArray& data) {
    if (data.size() < 12 || data.mid(4, 4) != "ftyp") {
        return false;
    }
    static const QByteArrayList kBrands = {"heic", "heix", "hevc", "hevx", "heim",
                                           "heis", "hevm", "hevs", "mif1", "msf1"};
    return kBrands.contains(data.mid(8, 4));
}

QImage ImageDataType::decode(const QByteArray& data) {
    if (data.isEmpty()) {
        return {};
    }
    if (isHeif(data)) {
        return decodeHeif(data);
    }
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true); // upright, as the camera meant it
    return reader.read();
}

QByteArray ImageDataType::jpegData(const QImage& image, double quality) {
    if (image.isNull()) {
        return {};
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no alpha: flatten onto white as a photo viewer would.
    QImage opaque = image;
    if (image.hasAlphaChannel()) {
        opaque = QImage(image.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
    }
    opaque.save(&buffer, "JPEG", qBound(0, static_cast<int>(quality * 100.0 + 0.5), 100));
    return bytes;
}
