#include "PictureVariants.h"

#include "Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

// The largest side a client may ask for; beyond it the name is not a variant.
constexpr int kMaxSide = 4096;

} // namespace

namespace PictureVariants {

bool ensure(const QString& filesDir, const QString& requested) {
    const QString name = Paths::safeFileName(requested);
    static const QRegularExpression variant(
        QStringLiteral("^(.+)_(\\d{1,4})x(\\d{1,4})\\.([A-Za-z0-9]{1,5})$"));
    const QRegularExpressionMatch match = variant.match(name);
    if (name.isEmpty() || !match.hasMatch()) {
        return false;
    }
    const QDir folder(filesDir);
    if (QFileInfo(folder.filePath(name)).isFile()) {
        return true;
    }
    const QString source = match.captured(1);
    const int width = match.captured(2).toInt();
    const int height = match.captured(3).toInt();
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        !QFileInfo(folder.filePath(source)).isFile()) {
        return false;
    }
    QImageReader reader(folder.filePath(source));
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        return false;
    }
    if (image.width() > width || image.height() > height) {
        image = image.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    const bool png = match.captured(4).compare(QLatin1String("png"), Qt::CaseInsensitive) == 0;
    QSaveFile file(folder.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, png ? "PNG" : "JPEG", 85)) {
        return false;
    }
    return file.commit();
}

} // namespace PictureVariants
