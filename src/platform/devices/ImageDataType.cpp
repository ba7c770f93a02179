#include "ImageDataType.h"

#include "BoundedFileRead.h"
#include "Log.h"
#include "MediaCodecs.h"
#include "MediaCodecsModule.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

namespace {

// Enough of a file for the headers that tell a picture's size: JPEG segments before the frame
// (EXIF with its thumbnail, ICC profiles) take at most a few hundred kilobytes.
constexpr qint64 kSizeHeadBytes = 512 * 1024;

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

QString ImageDataType::fileExtension(const QByteArray& data, const QString& originalName) {
    QStringList names; // the format's extensions, the usual one first
    if (data.startsWith("\xFF\xD8\xFF")) {
        names = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jpe")};
    } else if (data.startsWith("\x89PNG\r\n\x1A\n")) {
        names = {QStringLiteral("png")};
    } else if (data.startsWith("GIF87a") || data.startsWith("GIF89a")) {
        names = {QStringLiteral("gif")};
    } else if (data.startsWith(QByteArray("II*\0", 4)) || data.startsWith(QByteArray("MM\0*", 4))) {
        names = {QStringLiteral("tiff"), QStringLiteral("tif")};
    } else if (data.size() >= 12 && data.startsWith("RIFF") && data.mid(8, 4) == "WEBP") {
        names = {QStringLiteral("webp")};
    } else if (isHeif(data)) {
        names = {QStringLiteral("heic"), QStringLiteral("heif")};
    } else {
        return {};
    }
    const QString own = QFileInfo(originalName).suffix().toLower();
    return names.contains(own) ? own : names.first();
}

QSize ImageDataType::uprightSize(const QByteArray& data) {
    if (isHeif(data)) {
        return decode(data).size();
    }
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (size.isValid() && (reader.transformation() & QImageIOHandler::TransformationRotate90)) {
        size.transpose();
    }
    return size;
}

QSize ImageDataType::uprightSizeOfFile(const QString& path) {
    const BoundedFileRead::Result head = BoundedFileRead::head(path, kSizeHeadBytes);
    if (!head.ok()) {
        return {};
    }
    if (!isHeif(head.data)) {
        return uprightSize(head.data);
    }
    // HEIC has no header-only reader here: the picture itself tells its size.
    if (head.data.size() >= head.fileSize) {
        return decode(head.data).size();
    }
    const BoundedFileRead::Result whole = BoundedFileRead::whole(path, kMaxPictureFileBytes);
    return whole.ok() ? decode(whole.data).size() : QSize();
}

bool ImageDataType::isHeif(const QByteArray& data) {
    if (data.size() < 12 || data.mid(4, 4) != "ftyp") {
        return false;
    }
    static const QByteArrayList kBrands = {"heic", "heix", "hevc", "hevx", "heim",
                                           "heis", "hevm", "hevs", "mif1", "msf1"};
    return kBrands.contains(data.mid(8, 4));
}

QImage ImageDataType::covering(const QImage& image, QSize target) {
    if (image.isNull() || !target.isValid() ||
        (image.width() <= target.width() && image.height() <= target.height())) {
        return image;
    }
    const QSize fitted = image.size().scaled(target, Qt::KeepAspectRatioByExpanding);
    if (fitted.width() >= image.width() || fitted.height() >= image.height()) {
        return image;
    }
    return image.scaled(fitted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage ImageDataType::decode(const QByteArray& data, QSize scaledTo) {
    if (data.isEmpty()) {
        return {};
    }
    if (isHeif(data)) {
        MediaCodecs* codecs = MediaCodecsModule::codecs();
        if (!codecs) {
            return {};
        }
        QString warning;
        const QImage picture = codecs->decodeHeif(data, &warning);
        if (!warning.isEmpty()) {
            logWarning(warning);
        }
        return covering(picture, scaledTo);
    }
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true); // upright, as the camera meant it
    reader.setAllocationLimit(kAllocationLimitMegabytes);
    const QSize raw = reader.size();
    if (raw.isValid() && scaledTo.isValid()) {
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        const QSize scaled =
            raw.scaled(turned ? scaledTo.transposed() : scaledTo, Qt::KeepAspectRatioByExpanding);
        if (scaled.width() < raw.width() && scaled.height() < raw.height()) {
            reader.setScaledSize(scaled);
        }
    }
    return covering(reader.read(), scaledTo);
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
