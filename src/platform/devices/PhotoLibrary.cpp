/*
 * Holds the photo library as a snapshot, m_contents, which contents() hands out and a newer
 * reading replaces whole, so a reader can go on with the one it has. With DeviceSources::useReal()
 * the snapshot comes from the desktop's photo folders through scanFolders(), partial results
 * first; otherwise loadLocked() reads library.json in the root folder. Each folder reading takes a
 * number from m_scans, and m_publishedScan makes an overtaken one show nothing. A change seen by
 * the watcher only sets m_stale and posts a notification; the next contents() call starts the new
 * reading. Methods ending in Locked need m_mutex held by their caller.
 */
#include "PhotoLibrary.h"

#include "BoundedFileRead.h"
#include "DesktopPhotoFolders.h"
#include "DeviceSources.h"
#include "Dispatch.h"
#include "ImageDataType.h"
#include "Log.h"
#include "MediaProbe.h"
#include "NotificationCenter.h"
#include "Paths.h"
#include "PhotoFolderWatcher.h"
#include "StalledDevices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QThread>
#include <QUuid>

namespace {

const QString kManifest = QStringLiteral("library.json");
// A file changed this recently may still be being written.
constexpr qint64 kFreshSeconds = 60;
constexpr qsizetype kMaxFreshFiles = 256; // each is a watch of the system's limited number

QString defaultRoot() {
    return Paths::home() + QStringLiteral("/PhotoLibrary");
}

// The asset's file inside the library folder, or empty when the name would leave it.
QString fileInside(const QString& root, const QString& relative) {
    if (relative.isEmpty() || QDir::isAbsolutePath(relative)) {
        return {};
    }
    const QString rootPath = QDir::cleanPath(QDir(root).absolutePath());
    // cleanPath resolves ".." in the text of the path: with root /p/lib, "a/../b.jpg" becomes
    // /p/lib/b.jpg and is kept, while "../x.jpg" becomes /p/x.jpg and is refused.
    const QString path = QDir::cleanPath(rootPath + QLatin1Char('/') + relative);
    // The slash belongs to the comparison; without it /p/lib2/x.jpg would pass as lying inside
    // /p/lib.
    return path.startsWith(rootPath + QLatin1Char('/')) ? path : QString();
}

std::optional<AuthorizationStatus> authorizationNamed(const QString& name) {
    if (name == QLatin1String("authorized")) {
        return AuthorizationStatus::Authorized;
    }
    if (name == QLatin1String("denied")) {
        return AuthorizationStatus::Denied;
    }
    if (name == QLatin1String("restricted")) {
        return AuthorizationStatus::Restricted;
    }
    if (name == QLatin1String("notDetermined")) {
        return AuthorizationStatus::NotDetermined;
    }
    // A missing or unknown name leaves the choice to Permissions, see authorizationStatus().
    return std::nullopt;
}

// How long a video file may take to tell its size and length before it counts as not answering.
constexpr double kVideoProbeSeconds = 10.0;

// Fills in only what is missing: a width, height or duration already given is kept, except that
// width and height are replaced together when either is absent.
void fillMissingMeasures(PhotoAsset& asset) {
    if (asset.isVideo() && (asset.pixelWidth <= 0 || asset.pixelHeight <= 0 || asset.duration <= 0)) {
        const QString path = asset.filePath;
        const auto probed = BoundedFileRead::within<std::optional<MediaProbe::VideoInfo>>(
            path, kVideoProbeSeconds, [path] { return MediaProbe::videoInfo(path); });
        // Two layers of optional become one: the outer is empty when the probe gave no answer in
        // time, the inner when it found no video information. Both mark the asset unreadable.
        const auto info = probed.value_or(std::nullopt);
        if (!info) {
            asset.unreadable = true;
            return;
        }
        if (asset.pixelWidth <= 0 || asset.pixelHeight <= 0) {
            asset.pixelWidth = info->size.width();
            asset.pixelHeight = info->size.height();
        }
        if (asset.duration <= 0) {
            asset.duration = info->seconds;
        }
    } else if (!asset.isVideo() && (asset.pixelWidth <= 0 || asset.pixelHeight <= 0)) {
        const QSize size = ImageDataType::uprightSizeOfFile(asset.filePath);
        asset.pixelWidth = size.width();
        asset.pixelHeight = size.height();
    }
}

PhotoAsset assetFrom(const QJsonObject& object, const QString& folder) {
    PhotoAsset asset;
    asset.localIdentifier = object.value(QStringLiteral("id")).toString();
    // A name that would leave the folder gives an empty path here, and loadLocked() skips an asset
    // with an empty path.
    asset.filePath = fileInside(folder, object.value(QStringLiteral("file")).toString());
    asset.fileName = object.value(QStringLiteral("fileName")).toString();
    if (asset.fileName.isEmpty()) {
        asset.fileName = QFileInfo(asset.filePath).fileName();
    }
    // Anything but "video", a missing type included, is taken as a picture.
    asset.mediaType = object.value(QStringLiteral("mediaType")).toString() == QLatin1String("video")
                          ? PhotoAsset::MediaType::Video
                          : PhotoAsset::MediaType::Image;
    asset.mediaSubtypes = quint32(object.value(QStringLiteral("mediaSubtypes")).toInteger());
    asset.creationDate =
        QDateTime::fromString(object.value(QStringLiteral("created")).toString(), Qt::ISODate);
    asset.pixelWidth = object.value(QStringLiteral("width")).toInt();
    asset.pixelHeight = object.value(QStringLiteral("height")).toInt();
    asset.duration = object.value(QStringLiteral("duration")).toDouble();
    asset.cloudOnly = object.value(QStringLiteral("cloudOnly")).toBool();
    asset.downloadBytesPerSecond = object.value(QStringLiteral("downloadBytesPerSecond")).toInteger();
    asset.downloadFails = object.value(QStringLiteral("downloadFails")).toBool();
    return asset;
}

PhotoAssetCollection collectionFrom(const QJsonObject& object, int position, const QStringList& allIds) {
    PhotoAssetCollection collection;
    collection.localizedTitle = object.value(QStringLiteral("title")).toString();
    collection.localIdentifier = object.value(QStringLiteral("id")).toString();
    if (collection.localIdentifier.isEmpty()) {
        // The position counts every album of the manifest from 0, so an unnamed third album is
        // "album-2" even when the first two have ids of their own. Such an id changes when albums
        // are reordered.
        collection.localIdentifier = QStringLiteral("album-%1").arg(position);
    }
    const bool smart = object.value(QStringLiteral("type")).toString() == QLatin1String("smart");
    collection.type = smart ? PhotoAssetCollection::Type::SmartAlbum : PhotoAssetCollection::Type::Album;
    collection.subtype =
        object.value(QStringLiteral("subtype")).toInt(PhotoAssetCollection::kSubtypeAlbumRegular);
    const QJsonValue members = object.value(QStringLiteral("assets"));
    // "all" stands for the ids that were loaded, without the skipped ones. A written list is taken
    // as it is and may name assets that do not exist; fetchAssets() drops those.
    if (members.toString() == QLatin1String("all")) {
        collection.assetIdentifiers = allIds;
    } else {
        for (const QJsonValue& id : members.toArray()) {
            collection.assetIdentifiers.append(id.toString());
        }
    }
    return collection;
}

} // namespace

PhotoLibrary& PhotoLibrary::shared() {
    static PhotoLibrary library;
    return library;
}

PhotoLibrary::PhotoLibrary() {
    // A device left out of the readings that answers again is read again.
    StalledDevices::shared().setAnswered([this] { foldersChanged(); });
}

void PhotoLibrary::setRoot(const QString& folder) {
    std::lock_guard lock(m_mutex);
    m_root = folder;
    if (DeviceSources::useReal()) {
        // The folders are read when first asked for, on a worker.
        m_contents.reset();
        // Otherwise the next partial reading would be laid over assets of the former reading.
        m_lastWhole.reset();
        // With reading 4 under way, both numbers become 5, and since 4 is less than 5 its results
        // are dropped.
        m_publishedScan = ++m_scans; // what a read under way finds is not shown
        return;
    }
    loadLocked();
}

QString PhotoLibrary::root() const {
    std::lock_guard lock(m_mutex);
    return folderLocked();
}

QString PhotoLibrary::folderLocked() const {
    return m_root.isEmpty() ? defaultRoot() : m_root;
}

bool PhotoLibrary::reload() {
    std::unique_lock lock(m_mutex);
    if (!DeviceSources::useReal()) {
        return loadLocked();
    }
    // The number is taken under the lock, but the lock is let go before the reading: scanFolders()
    // takes it itself, and others can use the present snapshot meanwhile.
    const quint64 scan = ++m_scans;
    // Cleared before the reading, not after, so a change that comes in during it sets the flag
    // again and leads to another.
    m_stale = false;
    lock.unlock();
    return scanFolders(scan);
}

void PhotoLibrary::setFolderStallSeconds(double seconds) {
    m_stallSeconds = seconds;
}

bool PhotoLibrary::isScanning() const {
    std::lock_guard lock(m_mutex);
    // True until a complete snapshot is there, and again while a numbered reading has not shown
    // its final result, such as one that reload() runs outside the background worker.
    return DeviceSources::useReal() &&
           (m_backgroundScan || !m_contents || !m_contents->complete || m_publishedScan < m_scans);
}

std::shared_ptr<const PhotoLibrary::Contents> PhotoLibrary::contents() const {
    std::lock_guard lock(m_mutex);
    // Reading on first use changes the library from a const method; the mutex is already held, as
    // the Locked methods need.
    auto* self = const_cast<PhotoLibrary*>(this);
    if (DeviceSources::useReal()) {
        // The reading goes to a worker, so this call returns the snapshot there is, even a stale
        // one; the change notification tells when to ask again.
        if (!m_contents || m_stale.exchange(false)) {
            self->startScanLocked();
        }
        // Callers get a snapshot in every case and need no null check. This one is marked
        // incomplete, which isScanning() reports.
        if (!m_contents) {
            // Its albums, empty until the reading finds something.
            auto empty = std::make_shared<Contents>();
            empty->complete = false;
            empty->collections = DesktopPhotoFolders::scan({}).collections;
            m_contents = empty;
        }
        return m_contents;
    }
    // The manifest, unlike the folders, is read on the calling thread, so the caller gets the new
    // contents at once.
    if (!m_contents || m_stale.exchange(false)) {
        self->loadLocked();
    }
    return m_contents;
}

void PhotoLibrary::startScanLocked() {
    // One background reading runs at a time. However many requests come during it, the flag leads
    // to a single further reading.
    if (m_backgroundScan) {
        m_stale = true; // read again when this read ends
        return;
    }
    m_backgroundScan = true;
    const quint64 scan = ++m_scans;
    dispatch::globalAsync([this, scan] {
        scanFolders(scan);
        std::lock_guard lock(m_mutex);
        // Cleared before the flag is tested: with it still set, startScanLocked() would only mark
        // the library stale again and start nothing.
        m_backgroundScan = false;
        if (m_stale.exchange(false)) {
            startScanLocked();
        }
    });
}

bool PhotoLibrary::scanFolders(quint64 scan) {
    const auto publish = [this, scan](const DesktopPhotoFolders::Scan& found, bool final) {
        std::shared_ptr<const DesktopPhotoFolders::Scan> whole;
        {
            std::lock_guard lock(m_mutex);
            // The test is "less than", since one reading publishes many times under the same
            // number.
            if (scan < m_publishedScan) {
                return; // a read that a later one overtook shows nothing
            }
            whole = m_lastWhole;
        }
        // A partial read over a whole one keeps what the whole one showed until it is read again.
        const DesktopPhotoFolders::Scan shown =
            !final && whole ? DesktopPhotoFolders::partialOver(found, *whole) : found;
        auto contents = std::make_shared<Contents>();
        contents->complete = final;
        auto assets = std::make_shared<std::vector<PhotoAsset>>(shown.assets);
        // The index maps an id to its place in this very vector, so the two are built together and
        // replaced together.
        for (size_t i = 0; i < assets->size(); ++i) {
            contents->indexById.insert((*assets)[i].localIdentifier, int(i));
        }
        contents->assets = assets;
        contents->collections = shown.collections;
        {
            std::lock_guard lock(m_mutex);
            // Tested a second time because the snapshot was built without the lock, and a later
            // reading may have finished in between.
            if (scan < m_publishedScan) {
                return;
            }
            // Only a final result raises the mark. Partial ones leave it alone, so a reading that
            // began earlier can still show its own results until a later one ends.
            if (final) {
                m_publishedScan = scan;
                m_lastWhole = std::make_shared<const DesktopPhotoFolders::Scan>(found);
            }
            m_contents = contents;
        }
        announceChange();
    };
    const QStringList roots = DesktopPhotoFolders::roots();
    DesktopPhotoFolders::Limits limits;
    limits.stallSeconds = m_stallSeconds;
    DesktopPhotoFolders::Scan found;
    // The folders a reading finds only grow, in order: each report sends the main thread only
    // those it has not been sent, so a reading of many folders stays cheap there.
    qsizetype foldersSent = 0;
    // Nothing a file does may end the reading's worker, and the program with it: a reading that
    // fails shows what it had found.
    try {
        found = DesktopPhotoFolders::scan(roots, limits, fillMissingMeasures,
                                          [&](const DesktopPhotoFolders::Scan& soFar) {
                                              // Kept so that an exception further on leaves the
                                              // last report to be shown as the result.
                                              found = soFar;
                                              // Else a file added to a folder already read is
                                              // missed until something else changes: the first
                                              // reading is watched only once it ends, and a mount
                                              // that gives nothing keeps it going for long.
                                              watchAlso(soFar.folders.mid(foldersSent));
                                              // If the first report has 3 folders and the second
                                              // 5, the second sends only the last 2.
                                              foldersSent = soFar.folders.size();
                                              publish(soFar, false);
                                          });
    } catch (const std::exception& error) {
        logWarning(QStringLiteral("photo library: the reading failed: %1")
                       .arg(QString::fromLocal8Bit(error.what())));
        found.complete = false;
    }
    if (!found.complete) {
        logWarning(QStringLiteral("photo library: the folders hold more than is read; the rest is left out"));
    }
    // Files written lately may still be being written (a copy in progress): they are watched
    // until a later read finds them settled.
    QStringList freshFiles;
    const QDateTime lately = QDateTime::currentDateTimeUtc().addSecs(-kFreshSeconds);
    // Goes from the end of the list towards its start and stops at 256 files, so the watches stay
    // bounded even after a huge copy.
    for (auto asset = found.assets.rbegin();
         asset != found.assets.rend() && freshFiles.size() < kMaxFreshFiles; ++asset) {
        if (asset->modificationDate.toUTC() >= lately) {
            freshFiles.append(asset->filePath);
        }
    }
    // Shown on the main thread once its folders are watched there, so a file added after a reader
    // saw the result is heard of.
    const auto show = [this, publish, found, freshFiles] {
        watch(found.folders, freshFiles);
        publish(found, true);
    };
    // On the main thread the result is in place when this returns, so reload() there can be
    // followed by a read. From a worker it is queued, and may not be shown yet when the call
    // returns.
    if (!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread()) {
        show();
    } else {
        dispatch::mainAsync(show);
    }
    // Tells whether any folder was read, not whether a picture was found.
    return !found.folders.isEmpty();
}

void PhotoLibrary::announceChange() {
    // Partial results may come in quick succession; while one notification is queued, further
    // calls add none.
    if (!QCoreApplication::instance() || m_announcePending.exchange(true)) {
        return;
    }
    dispatch::mainAsync([this] {
        // Cleared before the post, so a change that arrives while observers run queues a
        // notification of its own.
        m_announcePending = false;
        NotificationCenter::defaultCenter().post(PhotoLibraryDidChangeNotification);
    });
}

bool PhotoLibrary::loadLocked() {
    auto contents = std::make_shared<Contents>();
    // The empty snapshot goes in first, so a missing or unreadable manifest leaves an empty
    // library and not the contents of the former one. The rest of the method fills the same
    // object.
    m_contents = contents;
    const QString folder = folderLocked();
    QFile file(folder + QLatin1Char('/') + kManifest);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (!doc.isObject()) {
        logWarning(QStringLiteral("photo library manifest unreadable: %1").arg(error.errorString()));
        return false;
    }
    const QJsonObject root = doc.object();
    contents->authorization = authorizationNamed(root.value(QStringLiteral("authorization")).toString());
    auto assets = std::make_shared<std::vector<PhotoAsset>>();
    QStringList allIds;
    for (const QJsonValue& value : root.value(QStringLiteral("assets")).toArray()) {
        PhotoAsset asset = assetFrom(value.toObject(), folder);
        // Of two assets with the same id the first in the manifest stays, since the index can hold
        // only one place for an id.
        if (asset.localIdentifier.isEmpty() || asset.filePath.isEmpty() ||
            contents->indexById.contains(asset.localIdentifier)) {
            logWarning(
                QStringLiteral("photo library: asset without id or usable file, or a repeated id, skipped"));
            continue;
        }
        fillMissingMeasures(asset);
        // The size before the push is the place the asset is about to take.
        contents->indexById.insert(asset.localIdentifier, int(assets->size()));
        allIds.append(asset.localIdentifier);
        assets->push_back(std::move(asset));
    }
    contents->assets = assets;
    int position = 0;
    for (const QJsonValue& value : root.value(QStringLiteral("albums")).toArray()) {
        contents->collections.append(collectionFrom(value.toObject(), position++, allIds));
    }
    return true;
}

void PhotoLibrary::watch(const QStringList& folders, const QStringList& freshFiles) {
    auto apply = [this, folders, freshFiles] { folderWatcher().watch(folders, freshFiles); };
    // Set up at once on the main thread, so a file added right after this read is seen.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        apply();
    } else if (QCoreApplication::instance()) {
        // The watcher belongs to the main thread, so a worker hands the job over. Without an
        // application there is no event loop to watch with, and nothing is done.
        dispatch::mainAsync(apply);
    }
}

void PhotoLibrary::watchAlso(const QStringList& folders) {
    if (!QCoreApplication::instance() || folders.isEmpty()) {
        return;
    }
    // Queued before the change this reading announces, so one who hears it is watched for.
    dispatch::mainAsync([this, folders] { folderWatcher().add(folders); });
}

// Made on first use, on the main thread: watch() and watchAlso() both call this only from there.
PhotoFolderWatcher& PhotoLibrary::folderWatcher() {
    if (!m_watcher) {
        m_watcher = new PhotoFolderWatcher([this] { foldersChanged(); });
    }
    return *m_watcher;
}

void PhotoLibrary::foldersChanged() {
    // Set before the post, because an observer that calls contents() from the notification must
    // find the flag to start a new reading.
    m_stale = true;
    NotificationCenter::defaultCenter().post(PhotoLibraryDidChangeNotification);
}

AuthorizationStatus PhotoLibrary::authorizationStatus() const {
    const auto snapshot = contents();
    // A status in the manifest overrides that of Permissions. Snapshots made from the folders
    // carry none, so there Permissions decides.
    return snapshot->authorization ? *snapshot->authorization
                                   : Permissions::shared().status(PermissionKind::Photos);
}

void PhotoLibrary::requestAuthorization(std::function<void(AuthorizationStatus)> completion) {
    const AuthorizationStatus status = authorizationStatus();
    if (status != AuthorizationStatus::NotDetermined) {
        // A status already known is still answered in a later turn, so the completion does not run
        // inside this call.
        dispatch::mainAsync([completion = std::move(completion), status] {
            if (completion) {
                completion(status);
            }
        });
        return;
    }
    Permissions::shared().request(PermissionKind::Photos, [completion = std::move(completion)](bool granted) {
        if (completion) {
            completion(granted ? AuthorizationStatus::Authorized : AuthorizationStatus::Denied);
        }
    });
}

// May wait on the file system, for the status of a file or the measuring of a video, so callers
// that must not block run it on a worker, as PhotoImageManager::requestAsset() does.
std::optional<PhotoAsset> PhotoLibrary::fetchAsset(const QString& localIdentifier) const {
    const auto snapshot = contents();
    const auto found = snapshot->indexById.constFind(localIdentifier);
    if (found == snapshot->indexById.constEnd()) {
        // A picture of the folders that the reading has not reached, or that came in since.
        if (!DeviceSources::useReal()) {
            return std::nullopt;
        }
        auto asset = DesktopPhotoFolders::assetAt(DesktopPhotoFolders::roots(), localIdentifier);
        if (asset) {
            fillMissingMeasures(*asset);
        }
        return asset;
    }
    // The place is valid only in the vector of the same snapshot, which the local pointer keeps
    // alive. For a cloud-only asset the file is not asked about.
    const PhotoAsset& asset = (*snapshot->assets)[size_t(*found)];
    // A file deleted behind the manifest's back is an asset that no longer exists.
    if (!asset.cloudOnly && !BoundedFileRead::status(asset.filePath, true).ok()) {
        return std::nullopt;
    }
    return asset;
}

bool PhotoLibrary::mayHaveAsset(const QString& localIdentifier) const {
    // While a reading is unfinished a missing id proves nothing, so the answer is true. contents()
    // comes first and may start that reading, which isScanning() then takes into account.
    return contents()->indexById.contains(localIdentifier) || isScanning();
}

QList<PhotoAsset> PhotoLibrary::assets() const {
    const auto snapshot = contents();
    return QList<PhotoAsset>(snapshot->assets->begin(), snapshot->assets->end());
}

QList<PhotoLibrary::Album> PhotoLibrary::albums() const {
    QList<Album> albums;
    for (const PhotoAssetCollection& collection : contents()->collections) {
        albums.append(Album{collection.localizedTitle, collection.assetIdentifiers});
    }
    return albums;
}

QList<PhotoAssetCollection> PhotoLibrary::fetchAssetCollections(PhotoAssetCollection::Type type,
                                                                int subtype) const {
    const auto snapshot = contents();
    QList<PhotoAssetCollection> ofType;
    bool subtypeKnown = false;
    for (const PhotoAssetCollection& collection : snapshot->collections) {
        if (collection.type == type) {
            ofType.append(collection);
            // Noted so that a subtype no album of this type has returns all albums of the type,
            // not an empty list.
            subtypeKnown = subtypeKnown || collection.subtype == subtype;
        }
    }
    // Two pairs also count as no filter: smart albums asked for with kSubtypeAlbumRegular, and
    // plain albums asked for with kSubtypeSmartAlbumUserLibrary. Each names a subtype of the other
    // type and returns the whole list, even if an album does carry that value.
    const bool narrow = subtypeKnown && subtype != PhotoAssetCollection::kSubtypeAny &&
                        !(type == PhotoAssetCollection::Type::SmartAlbum &&
                          subtype == PhotoAssetCollection::kSubtypeAlbumRegular) &&
                        !(type == PhotoAssetCollection::Type::Album &&
                          subtype == PhotoAssetCollection::kSubtypeSmartAlbumUserLibrary);
    if (narrow) {
        ofType.removeIf([subtype](const PhotoAssetCollection& c) { return c.subtype != subtype; });
    }
    return ofType;
}

PhotoFetchResult PhotoLibrary::fetchAssets(const PhotoAssetCollection& collection,
                                           const PhotoFetchOptions& options) const {
    const auto snapshot = contents();
    std::vector<int> candidates;
    candidates.reserve(size_t(collection.assetIdentifiers.size()));
    for (const QString& id : collection.assetIdentifiers) {
        // The collection may come from an older snapshot. Ids gone since are left out, and the
        // others keep the collection's order.
        const auto found = snapshot->indexById.constFind(id);
        if (found != snapshot->indexById.constEnd()) {
            candidates.push_back(*found);
        }
    }
    // The places found go together with the vector they were looked up in; mixing two snapshots
    // would point at other assets.
    return PhotoFetchResult(snapshot->assets, std::move(candidates), options);
}

PhotoFetchResult PhotoLibrary::fetchAllAssets(const PhotoFetchOptions& options) const {
    const auto snapshot = contents();
    std::vector<int> candidates(snapshot->assets->size());
    for (size_t i = 0; i < candidates.size(); ++i) {
        candidates[i] = int(i);
    }
    return PhotoFetchResult(snapshot->assets, std::move(candidates), options);
}

void PhotoLibrary::saveImageData(const QByteArray& data, const QString& extension,
                                 SaveCompletion completion) {
    saveFile({}, data, extension, PhotoAsset::MediaType::Image, std::move(completion));
}

void PhotoLibrary::saveVideoAtPath(const QString& path, SaveCompletion completion) {
    saveFile(path, {}, QFileInfo(path).suffix(), PhotoAsset::MediaType::Video, std::move(completion));
}

void PhotoLibrary::saveFile(const QString& sourcePath, const QByteArray& data, const QString& extension,
                            PhotoAsset::MediaType type, SaveCompletion completion) {
    if (DeviceSources::useReal()) {
        dispatch::globalAsync([this, sourcePath, data, extension, type, completion = std::move(completion)] {
            const QString folder = DesktopPhotoFolders::saveFolder();
            const QString path = type == PhotoAsset::MediaType::Video
                                     ? DesktopPhotoFolders::saveCopy(folder, sourcePath, extension)
                                     : DesktopPhotoFolders::saveData(folder, data, extension);
            // An empty path means that nothing was saved; then there is nothing new to read and
            // the completion hears false.
            if (!path.isEmpty()) {
                // Read again here, so the saved file is in the library when the caller hears.
                quint64 scan = 0;
                {
                    std::lock_guard lock(m_mutex);
                    // A higher number than that of a reading already under way, which may have
                    // passed the folder before the file was there. Once this one is final, the
                    // older one shows nothing more.
                    scan = ++m_scans;
                }
                scanFolders(scan);
            }
            // Queued after scanFolders() has queued its final result, so on the main thread the
            // new snapshot is in place before the completion runs.
            dispatch::mainAsync([completion, path] {
                if (completion) {
                    completion(!path.isEmpty(), path);
                }
            });
        });
        return;
    }
    dispatch::globalAsync([this, sourcePath, data, extension, type, completion = std::move(completion)] {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        bool saved = false;
        {
            // Held from reading the manifest until it is written and loaded again; otherwise two
            // saves could start from the same text and the later would drop the earlier one's
            // asset.
            std::lock_guard lock(m_mutex);
            const QString folder = folderLocked();
            const QString relative =
                QStringLiteral("saved/%1.%2").arg(id, extension.isEmpty() ? "dat" : extension);
            QDir().mkpath(folder + QStringLiteral("/saved"));
            const QString target = folder + QLatin1Char('/') + relative;
            bool written = false;
            if (type == PhotoAsset::MediaType::Video) {
                written = QFile::copy(sourcePath, target);
            } else {
                // QSaveFile writes to a temporary file and puts it in place on commit, so a write
                // that fails halfway leaves no partial picture. Empty data counts as a failure.
                QSaveFile file(target);
                written = !data.isEmpty() && file.open(QIODevice::WriteOnly) &&
                          file.write(data) == data.size() && file.commit();
            }
            QFile manifest(folder + QLatin1Char('/') + kManifest);
            QJsonObject root;
            if (manifest.open(QIODevice::ReadOnly)) {
                // Without a manifest the root object is empty, and the save creates one that holds
                // this asset.
                root = QJsonDocument::fromJson(manifest.readAll()).object();
                manifest.close();
            }
            if (written) {
                QJsonObject asset{{"id", id},
                                  {"file", relative},
                                  {"mediaType", type == PhotoAsset::MediaType::Video ? "video" : "image"},
                                  {"created", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}};
                QJsonArray assets = root.value(QStringLiteral("assets")).toArray();
                assets.append(asset);
                root.insert(QStringLiteral("assets"), assets);
                QJsonArray albums = root.value(QStringLiteral("albums")).toArray();
                for (auto album = albums.begin(); album != albums.end(); ++album) {
                    QJsonObject object = album->toObject();
                    const bool userLibrary = object.value(QStringLiteral("subtype")).toInt() ==
                                                 PhotoAssetCollection::kSubtypeSmartAlbumUserLibrary ||
                                             object.value(QStringLiteral("subtype")).toInt() ==
                                                 PhotoAssetCollection::kSubtypeSmartAlbumRecentlyAdded;
                    // An album whose members are the string "all" needs no entry, as
                    // collectionFrom() expands it on loading; only a written list has to name the
                    // new id.
                    if (userLibrary && object.value(QStringLiteral("assets")).isArray()) {
                        // JSON values are copied out here, so the longer list goes back into the
                        // object and the object back into the album array; changing the copies
                        // alone would have no effect.
                        QJsonArray members = object.value(QStringLiteral("assets")).toArray();
                        members.append(id);
                        object.insert(QStringLiteral("assets"), members);
                        *album = object;
                    }
                }
                root.insert(QStringLiteral("albums"), albums);
                QSaveFile out(folder + QLatin1Char('/') + kManifest);
                saved = out.open(QIODevice::WriteOnly) && out.write(QJsonDocument(root).toJson()) > 0 &&
                        out.commit();
                if (saved) {
                    // Loaded before the completion is queued, so the caller finds the new asset in
                    // the library.
                    loadLocked();
                } else {
                    // The manifest does not name the file, so it is removed and no unlisted copy
                    // stays behind.
                    QFile::remove(target);
                }
            }
        }
        dispatch::mainAsync([completion, saved, id] {
            if (completion) {
                // Here the string handed over is the new asset's id, while a save into the
                // desktop's folders hands over the file's path.
                completion(saved, saved ? id : QString());
            }
        });
    });
}
