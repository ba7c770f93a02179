/*
 * Turns HEIC bytes into a QImage in stages: a context reads the data, a handle picks the primary
 * picture, and decoding yields RGBA pixels that are copied out. Each libheif object goes into a
 * unique_ptr that releases it on the later returns as well. A null QImage means there is no
 * picture.
 */
#include "HeifPictureDecoder.h"

#include <libheif/heif.h>

#include <memory>

QImage HeifPictureDecoder::decode(const QByteArray& data, QString* warning) {
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(),
                                                                        heif_context_free);
    // libheif keeps pointing into data here, so the bytes must stay unchanged until the context is
    // freed at return.
    heif_error error = heif_context_read_from_memory_without_copy(context.get(), data.constData(),
                                                                  static_cast<size_t>(data.size()), nullptr);
    if (error.code != heif_error_Ok) {
        *warning = QStringLiteral("HEIC data not readable: %1").arg(QString::fromUtf8(error.message));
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
        *warning = QStringLiteral("HEIC picture not decodable: %1").arg(QString::fromUtf8(error.message));
        return {};
    }
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, heif_image_release);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    // Rows may be padded, so the stride libheif reports goes to QImage: a 100-pixel row needs 400
    // bytes but may occupy more.
    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (pixels == nullptr || width <= 0 || height <= 0) {
        return {};
    }
    // The copy detaches the picture from libheif's buffer before it is released.
    return QImage(pixels, width, height, stride, QImage::Format_RGBA8888).copy();
}
