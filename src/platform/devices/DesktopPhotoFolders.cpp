#include "DesktopPhotoFolders.h"

#include "Clock.h"
#include "ExifDate.h"
#include "Log.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QMimeDatabase>
#include <QStandardPaths>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

const QString kSaveFolderName = QStringLiteral("澜序通");
constexpr int kMaxNameAttempts = 1000;

std::optional<PhotoAsset::MediaType> mediaTypeOf(const QMimeDatabase& mimes, const QFileInfo& file) {
    const QString name = mimes.mimeTypeForFile(file).name();
    if (name.startsWith(QLatin1String("image/"))) {
        return PhotoAsset::MediaType::Image;
    }
    if (name.startsWith(QLatin1String("video/"))) {
        return PhotoAsset::MediaType::Video;
    }
    return std::nullopt;
}

QDateTime creationDateOf(const QFileInfo& file, PhotoAsset::MediaType type) {
    if (type == PhotoAsset::MediaType::Image) {
        if (const auto taken = ExifDate::ofFile(file.absoluteFilePath())) {
            return *taken;
        }
    }
    // Copies keep the modification time of the original; their birth time is the copy's.
    return file.lastModified();
}

QString safeExtension(const QString& extension) {
    QString safe;
    for (const QChar c : extension.toLower()) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9'))) {
            safe += c;
        }
    }
    return safe.isEmpty() ? QStringLiteral("dat") : safe.left(8);
}

// Opens a file that did not exist before under the first free name; empty when none could be made.
QString createUnique(const QString& folder, const QString& extension, QFile& file) {
    if (!QDir().mkpath(folder)) {
        return {};
    }
    const QString stem =
        kSaveFolderName + Clock::now().toLocalTime().toString(QStringLiteral("_yyyyMMdd_HHmmss"));
    const QString suffix = QLatin1Char('.') + safeExtension(extension);
    for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
        const QString name =
            attempt == 1 ? stem + suffix : QStringLiteral("%1_%2%3").arg(stem).arg(attempt).arg(suffix);
        file.setFileName(QDir(folder).filePath(name));
        // NewOnly fails when the name is taken, also by a writer racing this one.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            return file.fileName();
        }
        if (!file.exists()) {
            return {}; // not a taken name: the folder cannot be written
        }
    }
    return {};
}

QString save(const QString& folder, const QString& extension, const std::function<bool(QFile&)>& write) {
    QFile file;
    const QString path = createUnique(folder, extension, file);
    if (path.isEmpty()) {
        logWarning(QStringLiteral("photo library: no new file could be made in the save folder"));
        return {};
    }
    const bool written = write(file) && file.flush();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        file.remove();
        return {};
    }
    return path;
}

} // namespace

QStringList DesktopPhotoFolders::roots() {
    const QString home = QDir::cleanPath(QDir::homePath());
    QStringList roots;
    for (const auto location : {QStandardPaths::PicturesLocation, QStandardPaths::MoviesLocation}) {
        const QString path = QDir::cleanPath(QStandardPaths::writableLocation(location));
        if (!path.isEmpty() && path != home && QFileInfo(path).isDir() && !roots.contains(path)) {
            roots.append(path);
        }
    }
    return roots;
}

DesktopPhotoFolders::Scan DesktopPhotoFolders::scan(const QStringList& roots) {
    Scan scan;
    const QMimeDatabase mimes;
    QMap<QString, QStringList> byFolder; // folder -> asset ids
    QHash<QString, QString> titleOfFolder;
    for (const QString& root : roots) {
        scan.folders.append(root);
        QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            if (info.fileName().startsWith(QLatin1Char('.')) || info.isSymLink()) {
                continue;
            }
            const QString relative = QDir(root).relativeFilePath(info.absoluteFilePath());
            if (relative.split(QLatin1Char('/')).first().startsWith(QLatin1Char('.'))) {
                continue; // inside a hidden folder
            }
            if (info.isDir()) {
                scan.folders.append(info.absoluteFilePath());
                titleOfFolder.insert(info.absoluteFilePath(), relative);
                continue;
            }
            const auto type = mediaTypeOf(mimes, info);
            if (!type) {
                continue;
            }
            PhotoAsset asset;
            asset.localIdentifier = info.absoluteFilePath();
            asset.filePath = info.absoluteFilePath();
            asset.fileName = info.fileName();
            asset.mediaType = *type;
            asset.creationDate = creationDateOf(info, *type);
            scan.assets.push_back(std::move(asset));
        }
    }
    std::stable_sort(scan.assets.begin(), scan.assets.end(), [](const PhotoAsset& a, const PhotoAsset& b) {
        return a.creationDate != b.creationDate ? a.creationDate < b.creationDate
                                                : a.localIdentifier < b.localIdentifier;
    });
    QStringList all;
    QStringList videos;
    for (const PhotoAsset& asset : scan.assets) {
        all.append(asset.localIdentifier);
        if (asset.isVideo()) {
            videos.append(asset.localIdentifier);
        }
        const QString folder = QFileInfo(asset.filePath).absolutePath();
        if (titleOfFolder.contains(folder)) {
            byFolder[folder].append(asset.localIdentifier);
        }
    }
    scan.collections.append({QStringLiteral("smart:all"), QStringLiteral("All Photos"),
                             PhotoAssetCollection::Type::SmartAlbum,
                             PhotoAssetCollection::kSubtypeSmartAlbumUserLibrary, all});
    scan.collections.append({QStringLiteral("smart:videos"), QStringLiteral("Videos"),
                             PhotoAssetCollection::Type::SmartAlbum,
                             PhotoAssetCollection::kSubtypeSmartAlbumVideos, videos});
    for (auto folder = byFolder.cbegin(); folder != byFolder.cend(); ++folder) {
        scan.collections.append({QStringLiteral("folder:") + folder.key(), titleOfFolder.value(folder.key()),
                                 PhotoAssetCollection::Type::Album,
                                 PhotoAssetCollection::kSubtypeAlbumRegular, folder.value()});
    }
    return scan;
}

QString DesktopPhotoFolders::saveFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)).filePath(kSaveFolderName);
}

QString DesktopPhotoFolders::saveData(const QString& folder, const QByteArray& data,
                                      const QString& extension) {
    if (data.isEmpty()) {
        return {};
    }
    return save(folder, extension, [&data](QFile& file) { return file.write(data) == data.size(); });
}

QString DesktopPhotoFolders::saveCopy(const QString& folder, const QString& sourcePath,
                                      const QString& extension) {
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly)) {
        return {};
    }
    return save(folder, extension, [&source](QFile& file) {
        while (!source.atEnd()) {
            const QByteArray chunk = source.read(1 << 20);
            if (chunk.isEmpty() || file.write(chunk) != chunk.size()) {
                return false;
            }
        }
        return true;
    });
}
