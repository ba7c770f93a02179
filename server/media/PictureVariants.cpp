#include "PictureVariants.h"

#include "MediaProbe.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

const QRegularExpression& variantPattern() {
    static const QRegularExpression pattern(
        QStringLiteral("^(.+)_(\\d{1,5})x(\\d{1,5})(?:_(\\d{1,3}))?\\.([A-Za-z0-9]{1,5})$"));
    return pattern;
}

bool isJpegExtension(const QString& extension) {
    return extension.compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0 ||
           extension.compare(QLatin1String("jpeg"), Qt::CaseInsensitive) == 0;
}

bool isPngExtension(const QString& extension) {
    return extension.compare(QLatin1String("png"), Qt::CaseInsensitive) == 0;
}

bool isGifExtension(const QString& extension) {
    return extension.compare(QLatin1String("gif"), Qt::CaseInsensitive) == 0;
}

bool fitsIn(const QSize& size, const QSize& box) {
    return size.isValid() && size.width() <= box.width() && size.height() <= box.height();
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Decoded {
    QImage image;
    QString refusal; // why a picture is not decoded; empty for a file that is no picture
};

// A stored picture decoded within the bounds, turned as its EXIF orientation says and fitted in
// the box (never enlarged) as it is decoded: the decoders that can (JPEG, PNG) read it a few rows
// at a time into the small copy, so a large picture never lies whole in memory (nor meets Qt's
// allocation limit, 128 MB, some 32 megapixels at four bytes each).
Decoded readPicture(const QString& path, const QSize& box) {
    // Bounded by the header's size, not by Qt's allocation limit, which is one setting for the
    // whole process (the client shares it when the server runs in-process).
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!size.isValid()) {
        return {};
    }
    if (qint64(size.width()) * size.height() > PictureVariants::kMaxSourcePixels) {
        return {{},
                QStringLiteral("the picture is too large: %1 x %2 pixels, at most %3")
                    .arg(size.width())
                    .arg(size.height())
                    .arg(PictureVariants::kMaxSourcePixels)};
    }
    reader.setAutoTransform(true);
    // The size asked of the decoder is before the turn.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const QSize unturnedBox = turned ? box.transposed() : box;
    if (!fitsIn(size, unturnedBox)) {
        reader.setScaledSize(size.scaled(unturnedBox, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return {{}, QStringLiteral("the picture does not decode: %1").arg(reader.errorString())};
    }
    return {std::move(image), {}};
}

QByteArray encode(QImage image, const PictureVariants::Request& request) {
    if (!fitsIn(image.size(), request.box)) {
        image = image.scaled(request.box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    const bool png = isPngExtension(request.extension);
    if (!png && image.hasAlphaChannel()) {
        // JPEG has no alpha: what is clear shows white, as on the chat's background.
        QImage opaque(image.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
        painter.end();
        image = opaque;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const int quality = png ? -1 : (request.quality > 0 ? request.quality : 95);
    if (!image.save(&buffer, png ? "PNG" : "JPEG", quality)) {
        return {};
    }
    return bytes;
}

// The stored bytes answer a full-quality request when they already are what was asked.
bool storedBytesAnswer(const QString& sourcePath, const PictureVariants::Request& request) {
    if (request.quality != 0) {
        return false;
    }
    QImageReader reader(sourcePath);
    const QByteArray format = reader.format();
    const bool sameKind = (format == "jpeg" && isJpegExtension(request.extension)) ||
                          (format == "png" && isPngExtension(request.extension));
    return sameKind && fitsIn(reader.size(), request.box) &&
           reader.transformation() == QImageIOHandler::TransformationNone;
}

QImage posterFor(const QString& videoPath, const QString& posterPath) {
    if (!posterPath.isEmpty() && QFileInfo(posterPath).isFile()) {
        const QImage cached =
            readPicture(posterPath, QSize(PictureVariants::kMaxSide, PictureVariants::kMaxSide)).image;
        if (!cached.isNull()) {
            return cached;
        }
    }
    const QImage poster = PictureVariants::posterOf(videoPath);
    if (!poster.isNull() && !posterPath.isEmpty()) {
        QSaveFile file(posterPath);
        if (file.open(QIODevice::WriteOnly) && poster.save(&file, "JPEG", 95)) {
            file.commit();
        }
    }
    return poster;
}

} // namespace

namespace PictureVariants {

bool Request::isPoster() const {
    return isVideoName(source);
}

bool isVideoName(const QString& fileName) {
    static const QStringList extensions{
        QStringLiteral("mp4"),  QStringLiteral("mov"),   QStringLiteral("m4v"),  QStringLiteral("avi"),
        QStringLiteral("wmv"),  QStringLiteral("mpg"),   QStringLiteral("mpeg"), QStringLiteral("3gp"),
        QStringLiteral("webm"), QStringLiteral("flash"), QStringLiteral("mkv")};
    return extensions.contains(QFileInfo(fileName).suffix().toLower());
}

std::optional<Request> parse(const QString& name) {
    const QRegularExpressionMatch match = variantPattern().match(name);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    Request request;
    request.source = match.captured(1);
    request.box = QSize(match.captured(2).toInt(), match.captured(3).toInt());
    request.quality = match.captured(4).isEmpty() ? 0 : match.captured(4).toInt();
    request.extension = match.captured(5);
    const bool boxInBounds = request.box.width() >= 1 && request.box.height() >= 1 &&
                             request.box.width() <= kMaxSide && request.box.height() <= kMaxSide &&
                             qint64(request.box.width()) * request.box.height() <= kMaxAskedPixels;
    const bool qualityInBounds =
        match.captured(4).isEmpty() || (request.quality >= 1 && request.quality <= 100);
    if (!boxInBounds || !qualityInBounds) {
        return std::nullopt;
    }
    return request;
}

QImage posterOf(const QString& videoPath) {
    const auto info = MediaProbe::videoInfo(videoPath);
    if (!info || qint64(info->size.width()) * info->size.height() > kMaxSourcePixels) {
        return {};
    }
    return MediaProbe::orientedFrame(videoPath, 0, kMaxSourcePixels);
}

PictureWorkshop::Made render(const Request& request, const QString& sourcePath, const QString& posterPath) {
    if (request.isPoster()) {
        const QImage poster = posterFor(sourcePath, posterPath);
        return poster.isNull() ? QByteArray() : encode(poster, request);
    }
    if (isGifExtension(request.extension)) {
        // No GIF encoder here: a GIF's small preview is the stored animation itself.
        if (QImageReader(sourcePath).format() != "gif") {
            return {};
        }
        const Decoded first = readPicture(sourcePath, request.box);
        return first.image.isNull() ? PictureWorkshop::Made({}, first.refusal) : fileBytes(sourcePath);
    }
    if (storedBytesAnswer(sourcePath, request)) {
        return fileBytes(sourcePath);
    }
    const Decoded picture = readPicture(sourcePath, request.box);
    return picture.image.isNull() ? PictureWorkshop::Made({}, picture.refusal)
                                  : encode(picture.image, request);
}

} // namespace PictureVariants
