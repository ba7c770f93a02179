#pragma once

#include "PhotoAsset.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>

// The device's photo library: a folder whose manifest "library.json" lists the assets and
// albums:
//   {"assets": [{"id", "file", "mediaType": "image"|"video", "created", "width", "height",
//                "duration", "cloudOnly", "downloadBytesPerSecond", "downloadFails"}],
//    "albums": [{"title", "assets": [ids]}]}
// "file" is relative to the folder and may not leave it. The manifest is read when the folder
// is set and again by reload().
class PhotoLibrary {
public:
    struct Album {
        QString title;
        QStringList assetIdentifiers;
    };

    static PhotoLibrary& shared();

    // The library folder; by default "PhotoLibrary" under the home folder.
    void setRoot(const QString& folder);
    [[nodiscard]] QString root() const;
    // Reads the manifest again; false (and an empty library) when it is missing or unreadable.
    bool reload();

    [[nodiscard]] std::optional<PhotoAsset> fetchAsset(const QString& localIdentifier) const;
    [[nodiscard]] QList<PhotoAsset> assets() const;
    [[nodiscard]] QList<Album> albums() const;

private:
    mutable std::mutex m_mutex; // guards everything below
    QString m_root;
    bool m_loaded = false;
    QList<PhotoAsset> m_assets;
    QList<Album> m_albums;

    void ensureLoadedLocked() const;
    bool loadLocked();
};
