#include "DesktopPhotoFolders.h"

#include "BoundedFileRead.h"
#include "Clock.h"
#include "ExifDate.h"
#include "ImageDataType.h"
#include "Log.h"
#include "StalledDevices.h"
#include "StuckFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <utility>

#include <sys/stat.h>

namespace {

const QString kSaveFolderName = QStringLiteral("澜序通");
// An album of a folder is known by its path after this.
const QString kFolderAlbumPrefix = QStringLiteral("folder:");
constexpr int kMaxNameAttempts = 1000;

// Enough of a file to tell its type and to find its EXIF date and picture size.
constexpr qint64 kTypeHeadBytes = 512 * 1024;

std::optional<PhotoAsset::MediaType> mediaTypeOf(const QMimeDatabase& mimes, const QString& name,
                                                 const QByteArray& head) {
    const QString type = mimes.mimeTypeForFileNameAndData(name, head).name();
    if (type.startsWith(QLatin1String("image/"))) {
        return PhotoAsset::MediaType::Image;
    }
    if (type.startsWith(QLatin1String("video/"))) {
        return PhotoAsset::MediaType::Video;
    }
    return std::nullopt;
}

// The asset of a file, from its first bytes only; none when it is no picture or video, or when
// it cannot be read (a special file, or one that does not answer: then *noAnswer is set).
std::optional<PhotoAsset> assetOf(const QMimeDatabase& mimes, const QString& path, double stallSeconds,
                                  bool* noAnswer = nullptr) {
    const BoundedFileRead::Result head = BoundedFileRead::head(path, kTypeHeadBytes, stallSeconds);
    if (noAnswer) {
        *noAnswer = head.failure == BoundedFileRead::Failure::NoAnswer;
    }
    if (!head.ok()) {
        return std::nullopt;
    }
    const QString name = QFileInfo(path).fileName();
    const auto type = mediaTypeOf(mimes, name, head.data);
    if (!type) {
        return std::nullopt;
    }
    PhotoAsset asset;
    asset.localIdentifier = QFileInfo(path).absoluteFilePath();
    asset.filePath = asset.localIdentifier;
    asset.fileName = name;
    asset.mediaType = *type;
    std::optional<QDateTime> taken;
    if (*type == PhotoAsset::MediaType::Image) {
        taken = ExifDate::ofData(head.data);
        const QSize size = ImageDataType::uprightSize(head.data);
        if (size.isValid()) {
            asset.pixelWidth = size.width();
            asset.pixelHeight = size.height();
        }
    }
    // Copies keep the modification time of the original; their birth time is the copy's.
    asset.modificationDate = head.modified;
    asset.creationDate = taken ? *taken : head.modified;
    return asset;
}

// The folders' own places, links resolved: a path is in them when it resolves inside one.
QStringList canonicalRoots(const QStringList& roots, double stallSeconds) {
    QStringList canonical;
    for (const QString& root : roots) {
        const QString path = BoundedFileRead::canonicalPath(root, stallSeconds);
        if (!path.isEmpty() && !canonical.contains(path)) {
            canonical.append(path);
        }
    }
    return canonical;
}

bool resolvesInside(const QStringList& canonicalRoots, const QString& path, double stallSeconds) {
    // Empty for a dangling or looping link, and for one that does not answer.
    const QString resolved = BoundedFileRead::canonicalPath(path, stallSeconds);
    if (resolved.isEmpty()) {
        return false;
    }
    return std::any_of(canonicalRoots.begin(), canonicalRoots.end(), [&](const QString& root) {
        return resolved == root ||
               resolved.startsWith(root == QLatin1String("/") ? root : root + QLatin1Char('/'));
    });
}

// The library a list of found assets makes: the smart albums and one album per folder with media.
DesktopPhotoFolders::Scan assemble(std::vector<PhotoAsset> assets, const QStringList& folders,
                                   const QHash<QString, QString>& titleOfFolder, bool complete) {
    DesktopPhotoFolders::Scan scan;
    scan.assets = std::move(assets);
    scan.folders = folders;
    scan.complete = complete;
    std::stable_sort(scan.assets.begin(), scan.assets.end(), [](const PhotoAsset& a, const PhotoAsset& b) {
        return a.creationDate != b.creationDate ? a.creationDate < b.creationDate
                                                : a.localIdentifier < b.localIdentifier;
    });
    QMap<QString, QStringList> byFolder; // folder -> asset ids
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
        scan.collections.append({kFolderAlbumPrefix + folder.key(), titleOfFolder.value(folder.key()),
                                 PhotoAssetCollection::Type::Album,
                                 PhotoAssetCollection::kSubtypeAlbumRegular, folder.value()});
    }
    return scan;
}

// Reads folder trees once each, within the limits, reporting what it found every so often. A link
// is followed only where it leads to a place inside the folders read. Every listing, measure and
// read is bounded in time: a folder or file that does not answer is left out, and so is the rest
// of its device (a stalled mount), so the reading goes on through the others; later readings
// leave that device out from the start until it answers again (StalledDevices). What was found
// is shown before a call that keeps the reading waiting.
class FolderWalker {
public:
    FolderWalker(const QStringList& roots, const DesktopPhotoFolders::Limits& limits,
                 const DesktopPhotoFolders::Measure& measure, const DesktopPhotoFolders::Progress& progress)
        : m_limits(limits), m_measure(measure), m_progress(progress),
          m_stalledDevices(StalledDevices::shared().leftOut()),
          m_whileWaiting(double(limits.reportEveryMs) / 1000, [this] { reportIfNew(); }) {
        m_sinceReport.start();
        report(); // the empty library at once, so a reader never waits for the first folder
        m_roots = canonicalRoots(roots, limits.stallSeconds);
    }

    void walkRoot(const QString& root) {
        const auto found = BoundedFileRead::status(root, true, m_limits.stallSeconds);
        if (!found.ok() || !S_ISDIR(found.status.mode) || stalled(found.status) ||
            !firstVisit(found.status)) {
            return;
        }
        walk(root, found.status, QString(), 0);
    }

    [[nodiscard]] DesktopPhotoFolders::Scan result() const {
        return assemble(m_assets, m_folders, m_titleOfFolder, !m_cut);
    }

private:
    bool firstVisit(const BoundedFileRead::Status& status) {
        return m_visited.insert({status.device, status.inode}).second;
    }

    bool stalled(const BoundedFileRead::Status& status) const {
        return m_stalledDevices.count(status.device) != 0;
    }

    // The device is asked again later by the call that gave nothing.
    void leaveOut(const BoundedFileRead::Status& status, StalledDevices::Probe probe) {
        m_stalledDevices.insert(status.device);
        StalledDevices::shared().leaveOut(status.device, m_limits.stallSeconds, std::move(probe));
    }

    void walk(const QString& folder, const BoundedFileRead::Status& own, const QString& relative, int depth) {
        const BoundedFileRead::Listing listing =
            BoundedFileRead::list(folder, m_limits.maxEntries - m_entries + 1, m_limits.stallSeconds);
        if (listing.failure == BoundedFileRead::Failure::NoAnswer) {
            leaveOut(own, [folder, entries = m_limits.maxEntries, stall = m_limits.stallSeconds] {
                return BoundedFileRead::list(folder, entries, stall).failure !=
                       BoundedFileRead::Failure::NoAnswer;
            });
            return;
        }
        if (!listing.ok()) {
            return;
        }
        m_folders.append(folder); // watched from now on: it answered
        std::vector<std::pair<QString, BoundedFileRead::Status>> files;
        std::vector<std::pair<QString, BoundedFileRead::Status>> subfolders;
        for (const BoundedFileRead::Entry& entry : listing.entries) {
            if (++m_entries > m_limits.maxEntries) {
                m_cut = true;
                break;
            }
            if (entry.name.startsWith(QLatin1Char('.')) || !entry.status) {
                continue; // hidden, or gone meanwhile
            }
            const QString path = folder + QLatin1Char('/') + entry.name;
            BoundedFileRead::Status status = *entry.status;
            // A link is read like what it leads to, once, and only when that is inside the folders.
            if (S_ISLNK(status.mode)) {
                if (!resolvesInside(m_roots, path, m_limits.stallSeconds)) {
                    continue;
                }
                const auto target = BoundedFileRead::status(path, true, m_limits.stallSeconds);
                if (!target.ok()) {
                    continue;
                }
                status = target.status;
            }
            if (stalled(status) || !firstVisit(status)) {
                continue;
            }
            if (S_ISDIR(status.mode)) {
                subfolders.emplace_back(entry.name, status);
            } else if (S_ISREG(status.mode)) {
                files.emplace_back(path, status);
            }
        }
        if (listing.truncated) {
            m_cut = true;
        }
        for (const auto& [path, status] : files) {
            if (!stalled(status)) {
                add(path, status);
            }
        }
        for (const auto& [name, status] : subfolders) {
            if (m_cut) {
                return;
            }
            if (depth + 1 > m_limits.maxDepth) {
                m_cut = true;
                continue;
            }
            if (stalled(status)) {
                continue;
            }
            const QString path = folder + QLatin1Char('/') + name;
            const QString title = relative.isEmpty() ? name : relative + QLatin1Char('/') + name;
            m_titleOfFolder.insert(path, title);
            walk(path, status, title, depth + 1);
        }
    }

    void add(const QString& path, const BoundedFileRead::Status& status) {
        bool noAnswer = false;
        auto asset = assetOf(m_mimes, path, m_limits.stallSeconds, &noAnswer);
        if (noAnswer) {
            leaveOut(status, [path, stall = m_limits.stallSeconds] {
                return BoundedFileRead::head(path, kTypeHeadBytes, stall).failure !=
                       BoundedFileRead::Failure::NoAnswer;
            });
        }
        if (!asset) {
            return;
        }
        if (m_measure) {
            m_measure(*asset);
        }
        m_assets.push_back(std::move(*asset));
        if (m_sinceReport.elapsed() >= m_limits.reportEveryMs) {
            report();
        }
    }

    // While a call keeps the reading waiting: what was found since the last report is shown.
    void reportIfNew() {
        if (m_assets.size() != m_reportedAssets) {
            report();
        }
    }

    void report() {
        if (m_progress) {
            m_progress(assemble(m_assets, m_folders, m_titleOfFolder, false));
        }
        m_reportedAssets = m_assets.size();
        m_sinceReport.restart();
    }

    DesktopPhotoFolders::Limits m_limits;
    const DesktopPhotoFolders::Measure& m_measure;
    const DesktopPhotoFolders::Progress& m_progress;
    std::set<quint64> m_stalledDevices; // where a folder or file did not answer, now or before
    QStringList m_roots;                // canonical
    const QMimeDatabase m_mimes;
    std::set<std::pair<quint64, quint64>> m_visited; // device and inode of every folder and file read
    std::vector<PhotoAsset> m_assets;
    size_t m_reportedAssets = 0;
    QStringList m_folders;
    QHash<QString, QString> m_titleOfFolder;
    qint64 m_entries = 0;
    bool m_cut = false;
    QElapsedTimer m_sinceReport;
    // Last: its notice reports what the members above hold. This walker's calls are on the
    // thread that made it.
    stuck_files::WhileWaiting m_whileWaiting;
};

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

DesktopPhotoFolders::Scan DesktopPhotoFolders::scan(const QStringList& roots, const Limits& limits,
                                                    const Measure& measure, const Progress& progress) {
    FolderWalker walker(roots, limits, measure, progress);
    for (const QString& root : roots) {
        walker.walkRoot(QDir::cleanPath(root));
    }
    return walker.result();
}

DesktopPhotoFolders::Scan DesktopPhotoFolders::scan(const QStringList& roots) {
    return scan(roots, Limits{});
}

DesktopPhotoFolders::Scan DesktopPhotoFolders::partialOver(const Scan& soFar, const Scan& earlier) {
    QSet<QString> found;
    for (const PhotoAsset& asset : soFar.assets) {
        found.insert(asset.localIdentifier);
    }
    std::vector<PhotoAsset> assets = soFar.assets;
    for (const PhotoAsset& asset : earlier.assets) {
        if (!found.contains(asset.localIdentifier)) {
            assets.push_back(asset);
        }
    }
    QHash<QString, QString> titleOfFolder;
    for (const Scan* scan : {&earlier, &soFar}) {
        for (const PhotoAssetCollection& collection : scan->collections) {
            if (collection.localIdentifier.startsWith(kFolderAlbumPrefix)) {
                titleOfFolder.insert(collection.localIdentifier.mid(kFolderAlbumPrefix.size()),
                                     collection.localizedTitle);
            }
        }
    }
    return assemble(std::move(assets), soFar.folders, titleOfFolder, false);
}

std::optional<PhotoAsset> DesktopPhotoFolders::assetAt(const QStringList& roots, const QString& path) {
    const QString clean = QDir::cleanPath(path);
    const bool below = std::any_of(roots.begin(), roots.end(), [&](const QString& root) {
        const QString prefix = QDir::cleanPath(root) + QLatin1Char('/');
        return clean.startsWith(prefix) && !clean.mid(prefix.size()).startsWith(QLatin1Char('.')) &&
               !clean.mid(prefix.size()).contains(QLatin1String("/."));
    });
    // Named below a folder is not enough: a link on the way may lead out of them.
    if (!below || !resolvesInside(canonicalRoots(roots, BoundedFileRead::kStallSeconds), clean,
                                  BoundedFileRead::kStallSeconds)) {
        return std::nullopt;
    }
    const QMimeDatabase mimes;
    return assetOf(mimes, clean, BoundedFileRead::kStallSeconds);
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
