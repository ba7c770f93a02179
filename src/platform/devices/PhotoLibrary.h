#pragma once

#include "BoundedFileRead.h"
#include "DesktopPhotoFolders.h"
#include "Permissions.h"
#include "PhotoAsset.h"
#include "PhotoAssetCollection.h"
#include "PhotoFetchResult.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class PhotoFolderWatcher;

// Posted on the main thread when files came into, or left, the user's photo folders; readers
// that fetch again see them.
inline const QString PhotoLibraryDidChangeNotification = QStringLiteral("PhotoLibraryDidChangeNotification");

// The device's photo library. With the real device sources it is the user's Pictures and
// Videos folders (DesktopPhotoFolders), watched for changes, and a saved picture or video goes
// into the 澜序通 folder under Pictures. With the stand-ins it is a folder whose manifest
// "library.json" lists the assets and albums:
//   {"authorization": "authorized"|"denied"|"restricted"|"notDetermined",
//    "assets": [{"id", "file", "fileName", "mediaType": "image"|"video", "mediaSubtypes",
//                "created", "width", "height", "duration", "cloudOnly",
//                "downloadBytesPerSecond", "downloadFails"}],
//    "albums": [{"id", "title", "type": "smart"|"album", "subtype", "assets": [ids] | "all"}]}
// "file" is relative to the folder and may not leave it. "fileName" defaults to the file's
// name; a missing width, height or video duration is read from the file. "authorization",
// when given, is the answer of the photos permission; else the permission provider answers.
// The manifest is read when the folder is set and again by reload(); readers get a snapshot,
// so fetch results made earlier stay as they were. The photo folders are read on a worker:
// a reader never waits for them, gets what was found so far, and hears of more through
// PhotoLibraryDidChangeNotification; isScanning() tells an empty library from one being read.
class PhotoLibrary {
public:
    // The legacy shape of an album, for callers that only need titles and ids.
    struct Album {
        QString title;
        QStringList assetIdentifiers;
    };
    using SaveCompletion = std::function<void(bool success, const QString& localIdentifier)>;

    static PhotoLibrary& shared();

    // The library folder; by default "PhotoLibrary" under the home folder.
    void setRoot(const QString& folder);
    [[nodiscard]] QString root() const;
    // Reads the manifest (or the photo folders) again, on the calling thread; false (and an
    // empty library) when it is missing or unreadable. Read on another thread, the photo folders
    // show once the main thread has turned.
    bool reload();
    // Whether the photo folders are being read and the library may not hold all of them yet.
    [[nodiscard]] bool isScanning() const;
    // How long a call of the folders' reading may give nothing before the file and its device are
    // left out (BoundedFileRead::kStallSeconds; tests hold a stalled mount longer).
    void setFolderStallSeconds(double seconds);

    [[nodiscard]] AuthorizationStatus authorizationStatus() const;
    // The completion runs on the main thread, never inside this call.
    void requestAuthorization(std::function<void(AuthorizationStatus status)> completion);

    // Asks the asset's file, within the stall bound of BoundedFileRead: none when it is gone or
    // does not answer. Never on the window's thread: PhotoImageManager::requestAsset asks from there.
    [[nodiscard]] std::optional<PhotoAsset> fetchAsset(const QString& localIdentifier) const;
    // Whether the library lists the asset, or may once the photo folders are read: from memory
    // only, its file is not asked (fetchAsset tells whether it can still be read).
    [[nodiscard]] bool mayHaveAsset(const QString& localIdentifier) const;
    [[nodiscard]] QList<PhotoAsset> assets() const;
    [[nodiscard]] QList<Album> albums() const;

    // Every album of the type. The platform answers the picker's odd subtype questions (smart
    // albums of the "regular" subtype, albums of the user-library subtype) with every album of
    // the type, so only a subtype that some album of the type has narrows the answer.
    [[nodiscard]] QList<PhotoAssetCollection> fetchAssetCollections(PhotoAssetCollection::Type type,
                                                                    int subtype) const;
    [[nodiscard]] PhotoFetchResult fetchAssets(const PhotoAssetCollection& collection,
                                               const PhotoFetchOptions& options) const;
    [[nodiscard]] PhotoFetchResult fetchAllAssets(const PhotoFetchOptions& options) const;

    // Adds a picture (encoded data, kept as it is) or a copy of a video file to the library and
    // its user-library albums. The completion runs on the main thread later; the identifier of
    // a file saved into the photo folders is its path.
    void saveImageData(const QByteArray& data, const QString& extension, SaveCompletion completion);
    void saveVideoAtPath(const QString& path, SaveCompletion completion);

private:
    PhotoLibrary();

    struct Contents {
        std::shared_ptr<const std::vector<PhotoAsset>> assets =
            std::make_shared<const std::vector<PhotoAsset>>();
        QHash<QString, int> indexById;
        QList<PhotoAssetCollection> collections;
        std::optional<AuthorizationStatus> authorization;
        bool complete = true; // false while the photo folders are still being read
    };

    [[nodiscard]] std::shared_ptr<const Contents> contents() const;
    [[nodiscard]] QString folderLocked() const;
    bool loadLocked();
    // Reads the photo folders on the calling thread, publishing what it finds; a read that a
    // later one overtook publishes nothing. False when there was no folder to read.
    bool scanFolders(quint64 scan);
    void startScanLocked();
    void announceChange();
    void watch(const QStringList& folders, const QStringList& freshFiles);
    // A reading under way watches the folders it has read so far too.
    void watchAlso(const QStringList& folders);
    PhotoFolderWatcher& folderWatcher(); // main thread only
    void foldersChanged();
    void saveFile(const QString& sourcePath, const QByteArray& data, const QString& extension,
                  PhotoAsset::MediaType type, SaveCompletion completion);

    mutable std::mutex m_mutex; // guards m_root, m_contents and m_lastWhole; what they point to never changes
    QString m_root;
    mutable std::shared_ptr<const Contents> m_contents;
    // The last whole reading of the photo folders, shown under a reading under way.
    std::shared_ptr<const DesktopPhotoFolders::Scan> m_lastWhole;
    std::atomic<double> m_stallSeconds{BoundedFileRead::kStallSeconds};
    mutable std::atomic<bool> m_stale{false}; // the photo folders changed since the last read
    quint64 m_scans = 0;                      // guarded by m_mutex: the number of the newest read begun
    quint64 m_publishedScan = 0;              // guarded by m_mutex: the read whose result is on show
    bool m_backgroundScan = false;            // guarded by m_mutex: a worker is reading the folders
    std::atomic<bool> m_announcePending{false};
    PhotoFolderWatcher* m_watcher = nullptr; // main thread only; lives as long as the process
};
