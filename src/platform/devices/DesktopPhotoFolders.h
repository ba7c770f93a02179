#pragma once

#include "BoundedFileRead.h"
#include "PhotoAsset.h"
#include "PhotoAssetCollection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// The user's Pictures and Videos folders (XDG user folders) read as a photo library: every
// picture and video below them, typed by content and name, dated by EXIF or else by the file's
// time, with "All Photos" and "Videos" as smart albums and each subfolder holding media as an
// album of its own. An asset's identifier is its absolute path.
//
// The folders are the user's and may hold anything. A link is followed only when it leads to a
// place inside the Pictures or Videos folder, and a folder (by device and inode) is read once, so
// links that loop end; the depth and the number of entries read are bounded; only regular files
// are opened (a FIFO, socket or device named "x.jpg" is passed over), and of each only its first
// bytes are read, on a thread that the reading leaves behind when the file does not answer.
class DesktopPhotoFolders {
public:
    struct Scan {
        std::vector<PhotoAsset> assets; // oldest first
        QList<PhotoAssetCollection> collections;
        QStringList folders;   // every folder read, for a watcher
        bool complete = false; // false in a progress report, and when a bound cut the reading short
    };
    struct Limits {
        int maxDepth = 24;          // folders below a root
        qint64 maxEntries = 200000; // directory entries looked at, over all roots
        qint64 reportEveryMs = 150; // the least time between two progress reports
        // A file that gives nothing for this long is left out, with the rest of its device.
        double stallSeconds = BoundedFileRead::kStallSeconds;
    };
    // Completes a found asset (its size, a video's duration) before it is reported.
    using Measure = std::function<void(PhotoAsset&)>;
    // Everything found so far, as a library would show it.
    using Progress = std::function<void(const Scan& soFar)>;

    // Pictures, then Videos when it is another folder; only folders that exist, never the home
    // folder itself (where the desktop has no such folder configured).
    [[nodiscard]] static QStringList roots();
    // Reads the folders on the calling thread; progress, when given, hears of what was found at
    // the start and then every so often while the reading goes on.
    [[nodiscard]] static Scan scan(const QStringList& roots, const Limits& limits,
                                   const Measure& measure = {}, const Progress& progress = {});
    [[nodiscard]] static Scan scan(const QStringList& roots);
    // What a reading under way shows over the whole one before it: what it has found so far and
    // what the earlier one found that it has not come to yet, so that the library shows its new
    // pictures as they are found and never shrinks while it is read again. Never complete.
    [[nodiscard]] static Scan partialOver(const Scan& soFar, const Scan& earlier);
    // The asset a scan would make of this one file, when it is a picture or video below a root
    // (and not only named so, through a link that leads out).
    [[nodiscard]] static std::optional<PhotoAsset> assetAt(const QStringList& roots, const QString& path);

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
