#pragma once

#include "PhotoAsset.h"
#include "PhotoAssetCollection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// The user's Pictures and Videos folders (XDG user folders) read as a photo library: every
// picture and video below them, typed by content and name, dated by EXIF or else by the file's
// time, with "All Photos" and "Videos" as smart albums and each subfolder holding media as an
// album of its own. An asset's identifier is its absolute path.
class DesktopPhotoFolders {
public:
    struct Scan {
        std::vector<PhotoAsset> assets; // oldest first
        QList<PhotoAssetCollection> collections;
        QStringList folders; // every folder read, for a watcher
    };

    // Pictures, then Videos when it is another folder; only folders that exist, never the home
    // folder itself (where the desktop has no such folder configured).
    [[nodiscard]] static QStringList roots();
    [[nodiscard]] static Scan scan(const QStringList& roots);

    // Where "save to album" writes: the 澜序通 folder under Pictures.
    [[nodiscard]] static QString saveFolder();
    // Writes the bytes or copies the file into the folder under a new name made of the time and
    // the extension ("澜序通_20260101_093000.jpg", then "_2", "_3"...); an existing file is never
    // replaced. The extension is reduced to letters and digits. Answers the path, or empty.
    [[nodiscard]] static QString saveData(const QString& folder, const QByteArray& data,
                                          const QString& extension);
    [[nodiscard]] static QString saveCopy(const QString& folder, const QString& sourcePath,
                                          const QString& extension);
};
