/*
 * Turns the picked items into something that can be sent. exportItems gets each item's data or
 * video session from RVPhotoPickerHelper, writes a file and collects successes and failures in a
 * shared tally, which calls the completion when the last item has reported. storePhoto is its
 * photo step: choose the size, convert the format, name, save, then fill in the item.
 * itemsWithoutOperation skips the item's own file: it measures library files on a worker, then
 * names the items and saves thumbnails on the main thread.
 */
#include "RVPhotoPickerExport.h"

#include "BoundedFileRead.h"
#include "Dispatch.h"
#include "ImageDataType.h"
#include "Log.h"
#include "RVFileManagerHelper.h"
#include "RVImageHelper.h"
#include "RVPhotoPickerHelper.h"
#include "VideoExportSession.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <memory>
#include <vector>

namespace {

// HEIF in any of its brands is no picture format a peer can be trusted to show: make it JPEG.
QByteArray convertedFromHeif(const QByteArray& data) {
    if (!ImageDataType::isHeif(data)) {
        return data;
    }
    return ImageDataType::jpegData(ImageDataType::decode(data), RVPhotoPickerExport::kHeifJpegQuality);
}

// What sending without operation needs of a library file, read off the window's thread: its
// length (0 when it cannot be read) and its format's extension (empty when unknown).
struct FileFacts {
    qint64 size = 0;
    QString extension;
};

FileFacts factsOf(const QString& path) {
    // The first 64 bytes are enough to tell the format; the size returned below is that of the
    // whole file, not of this head.
    constexpr qint64 kFormatHeadBytes = 64;
    const BoundedFileRead::Result head = BoundedFileRead::head(path, kFormatHeadBytes);
    if (!head.ok()) {
        return {};
    }
    return {head.fileSize, ImageDataType::fileExtension(head.data, path)};
}

struct Tally {
    RVPhotoPickerExport::Result result;
    // Has to hold the full number of items before the first one reports, and counts down correctly
    // only if done runs once per item. There is no lock, so the calls belong on one thread, the
    // main one.
    int waiting = 0;
    std::function<void(const RVPhotoPickerExport::Result&)> completion;

    void done(const RVPhotoItemPtr& item, bool ok) {
        (ok ? result.items : result.failed).append(item);
        if (--waiting == 0 && completion) {
            completion(result);
        }
    }
};

} // namespace

bool RVPhotoPickerExport::storePhoto(const RVPhotoItemPtr& item, int index, const QByteArray& data,
                                     bool isOriginal) {
    const QImage image = ImageDataType::decode(data);
    // The limit is 150 * 1024 = 153600 bytes and the test is strict: a photo of exactly 153600
    // bytes counts as small and gets no thumbnail copy.
    const bool large = data.size() > kLargePhotoBytes;
    QByteArray small;
    if (large) {
        small = RVImageHelper::rv_compressImage(image, kLimitKilobytes);
    }
    QByteArray output;
    if (isOriginal) {
        // The original bytes go on without compression, yet a large original still gets its small
        // copy further down.
        output = data;
    } else if (large) {
        output = RVImageHelper::rv_compressImage(image, kLimitKilobytes);
    } else {
        // Kept at its own size (a HEIC re-encoded below).
        output =
            RVImageHelper::rv_compressSmallImage(image, data, RVImageHelper::smallPictureLimit(data.size()));
    }
    // Done after the size choice so that it covers originals too, and before naming so that the
    // extension matches the bytes really written.
    output = convertedFromHeif(output);
    if (output.isEmpty()) {
        logWarning(QStringLiteral("picked photo %1 gave no picture data").arg(index));
        return false;
    }
    const QString name = RVPhotoPickerHelper::createHashName(
        QStringLiteral("%1.%2").arg(index).arg(RVPhotoPickerHelper::contentTypeForImageData(output)));
    const QString path = RVPhotoPickerHelper::saveImageData(output, name);
    if (path.isEmpty()) {
        return false;
    }
    // The small copy shares the name of the main file, so one can be found from the other. Its
    // result is not looked at: a failed thumbnail does not fail the photo.
    if (!small.isEmpty()) {
        RVPhotoPickerHelper::saveSmallImageData(small, name);
    }
    // The item is changed only once the main file is stored, so a photo that failed keeps its
    // earlier fields.
    item->filename = name;
    item->filesize = output.size();
    item->filepath = path;
    return true;
}

void RVPhotoPickerExport::exportItems(const QList<RVPhotoItemPtr>& items, bool isOriginal,
                                      std::function<void(const Result&)> completion) {
    auto tally = std::make_shared<Tally>();
    tally->waiting = int(items.size());
    tally->completion = std::move(completion);
    if (items.isEmpty()) {
        // Posted rather than called, so the caller gets its answer after this call has returned,
        // as with a filled list.
        dispatch::mainAsync([tally] { tally->completion(tally->result); });
        return;
    }
    for (int i = 0; i < items.size(); ++i) {
        const RVPhotoItemPtr& item = items[i];
        // An item that already has a file is counted as done without being exported again.
        if (!item->filepath.isEmpty()) {
            dispatch::mainAsync([tally, item] { tally->done(item, true); });
            continue;
        }
        // Both branches below rely on this test: the photo request returns without calling any
        // block when there is no asset, which would leave the tally waiting forever, and the video
        // branch dereferences the asset.
        if (!item->asset) {
            dispatch::mainAsync([tally, item] { tally->done(item, false); });
            continue;
        }
        if (item->type != RVPhotoItem::kVideo) {
            RVPhotoPickerHelper::getImageDataWithModel(
                item, {}, {},
                [tally, i, isOriginal](const RVPhotoItemPtr& picked, const QByteArray& data, int) {
                    tally->done(picked, storePhoto(picked, i, data, isOriginal));
                },
                [tally](const RVPhotoItemPtr& picked, const PhotoRequestInfo&) {
                    tally->done(picked, false);
                });
            continue;
        }
        RVPhotoPickerHelper::getExportSessionWithPHAsset(
            *item->asset, PhotoImageManager::DeliveryMode::Opportunistic, VideoExportSession::kPreset960x540,
            {}, {},
            [tally, item, i](const std::shared_ptr<VideoExportSession>& session, const PhotoRequestInfo&) {
                const QString name = RVPhotoPickerHelper::createHashName(QStringLiteral("video_%1").arg(i)) +
                                     QStringLiteral(".mp4");
                const QString path =
                    RVFileManagerHelper::videoDirectoryPathOfCurrentUser() + QLatin1Char('/') + name;
                // Clears a file left under the same name, so the export starts on a free path.
                QFile::remove(path);
                session->setOutputPath(path);
                session->setOutputFileType(VideoExportSession::kFileTypeMPEG4);
                session->setShouldOptimizeForNetworkUse(true);
                // Set before the export ends because the handler below reads the path back from
                // the item to measure the file.
                item->filepath = path;
                item->filename = name;
                session->exportAsynchronously([tally, item, session] {
                    const bool completed = session->status() == VideoExportSession::Status::Completed;
                    if (completed) {
                        item->filesize = QFileInfo(item->filepath).size();
                    } else {
                        // A failed export leaves no file: the item must not point at one.
                        item->filepath.clear();
                        item->filename.clear();
                    }
                    tally->done(item, completed);
                });
            },
            [tally, item](const PhotoRequestInfo&) { tally->done(item, false); });
    }
}

void RVPhotoPickerExport::itemsWithoutOperation(
    const QList<RVPhotoItemPtr>& items, bool isOriginal,
    std::function<void(const QList<RVPhotoItemPtr>&)> completion) {
    // The paths are copied out here so that the worker reads files without looking into the items.
    QStringList paths;
    for (const RVPhotoItemPtr& item : items) {
        paths << (item->asset ? item->asset->filePath : QString());
    }
    // The items go on to the main thread, never released here: an item ends on the main thread.
    dispatch::globalAsync([items, isOriginal, paths, completion = std::move(completion)]() mutable {
        auto facts = std::make_shared<std::vector<FileFacts>>();
        for (const QString& path : paths) {
            // An item without a path still gets an entry, because the entries are matched to the
            // items by position below.
            facts->push_back(path.isEmpty() ? FileFacts{} : factsOf(path));
        }
        dispatch::mainAsync([items = std::move(items), isOriginal, facts,
                             completion = std::move(completion)] {
            QList<RVPhotoItemPtr> result;
            for (int i = 0; i < items.size(); ++i) {
                const RVPhotoItemPtr& item = items[i];
                const FileFacts& file = (*facts)[size_t(i)];
                if (isOriginal && item->asset) {
                    // Only an original send replaces the size; it becomes 0 when the file could
                    // not be read.
                    item->filesize = file.size;
                }
                // The thumbnail is preferred, the preview is the fallback; with neither the data
                // is empty and no thumbnail is saved.
                const QByteArray png = RVPhotoPickerHelper::pngData(
                    item->thumbPhoto.isNull() ? item->previewPhoto : item->thumbPhoto);
                QString name;
                if (item->type == RVPhotoItem::kVideo) {
                    name = RVPhotoPickerHelper::createHashName(
                               QStringLiteral("video_%1").arg(QRandomGenerator::global()->bounded(1000))) +
                           QStringLiteral(".mp4");
                    if (!png.isEmpty()) {
                        // replace() changes the string it is called on, so it works on a copy and
                        // the video keeps its .mp4 name.
                        RVPhotoPickerHelper::saveSmallImageData(
                            png, QString(name).replace(QLatin1String(".mp4"), QLatin1String(".PNG")));
                    }
                } else {
                    // Named after the picture's own format (a JPEG is never named .PNG after its thumbnail).
                    QString extension = file.extension;
                    // The file's own format comes first; the thumbnail's is used only if the file
                    // could not be read or recognised.
                    if (extension.isEmpty()) {
                        extension = RVPhotoPickerHelper::contentTypeForImageData(png);
                    }
                    name = RVPhotoPickerHelper::createHashName(QStringLiteral("%1.%2").arg(i).arg(extension));
                    if (!png.isEmpty()) {
                        RVPhotoPickerHelper::saveSmallImageData(png, name);
                    }
                }
                item->filename = name;
                result.append(item);
            }
            completion(result);
        });
    });
}
