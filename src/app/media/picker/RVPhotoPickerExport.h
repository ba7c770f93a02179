#pragma once

#include "RVPhotoItem.h"

#include <QByteArray>
#include <QList>

#include <functional>

// The done action's work on the picked items: files in the signed-in user's folders, or, when
// the client sends without operation, names and thumbnails only.
class RVPhotoPickerExport {
public:
    // Photos above this many bytes are compressed to the fixed limit and get a small copy.
    static constexpr qint64 kLargePhotoBytes = 153600;
    static constexpr int kLimitKilobytes = 150;
    static constexpr double kHeifJpegQuality = 0.83;

    struct Result {
        QList<RVPhotoItemPtr> items;  // in the order their exports finished
        QList<RVPhotoItemPtr> failed; // the picked items that could not be exported
    };

    // Every item to a file: photos to the image folder (with a small copy of large ones in the
    // thumbnail folder), videos to the video folder as 960 x 540 MPEG-4. The completion runs on
    // the main thread once every item has finished or failed.
    static void exportItems(const QList<RVPhotoItemPtr>& items, bool isOriginal,
                            std::function<void(const Result& result)> completion);
    // Names and thumbnails only, in picking order; no file of the item itself is written. The
    // library files are measured on a worker, within the stall bound of BoundedFileRead; the
    // completion runs on the main thread, never inside the call.
    static void itemsWithoutOperation(const QList<RVPhotoItemPtr>& items, bool isOriginal,
                                      std::function<void(const QList<RVPhotoItemPtr>& items)> completion);
    // The photo steps for the image data of the item at position index; false when nothing
    // usable could be stored.
    static bool storePhoto(const RVPhotoItemPtr& item, int index, const QByteArray& data, bool isOriginal);
};
