#pragma once

#include "PhotoImageManager.h"
#include "RVAlbumItem.h"
#include "RVPhotoItem.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

class VideoExportSession;

// The picker's reads from the photo library and its small utilities. Every block runs on the
// main thread, later than the call that asked, so a caller always holds the request id first.
// The iCloud-aware requests ask once, and when the library answers that the asset is in iCloud
// ask again with network access, report that second id through start, and end in completion
// or failed; the item forms also keep the item's iCloud fields current. Blocks may be empty.
class RVPhotoPickerHelper {
public:
    using RequestId = PhotoImageManager::RequestId;
    using Info = PhotoRequestInfo;
    using Start = std::function<void(RequestId id)>;
    using Progress = std::function<void(double fraction)>;
    using Failed = std::function<void(const Info& info)>;
    using ItemStart = std::function<void(const RVPhotoItemPtr& item, RequestId id)>;
    using ItemProgress = std::function<void(const RVPhotoItemPtr& item, double fraction)>;
    using ItemFailed = std::function<void(const RVPhotoItemPtr& item, const Info& info)>;
    using VideoPtr = std::shared_ptr<PhotoVideoAsset>;
    using SessionPtr = std::shared_ptr<VideoExportSession>;
    // Orientation of image data: the data's own EXIF orientation applies, so always "up" (0).
    static constexpr int kOrientationUp = 0;

    // Plain image requests: every picture delivered (interim ones too) unless cancelled or failed.
    // A final answer without a picture (the file gone, unreadable or not answering) goes to
    // unreadable, when set.
    static RequestId
    getPhotoImage(const RVPhotoItemPtr& item,
                  std::function<void(const QImage& image, const RVPhotoItemPtr& item)> completion,
                  std::function<void(const RVPhotoItemPtr& item)> unreadable = {});
    static RequestId
    getPhotoOriginalImage(const RVPhotoItemPtr& item,
                          std::function<void(const QImage& image, const RVPhotoItemPtr& item)> completion);
    static RequestId
    getPhotoForPHAsset(const PhotoAsset& asset, QSizeF size,
                       std::function<void(const QImage& image, const Info& info)> completion);
    static RequestId
    getPhotoWithAlbum(const RVAlbumItemPtr& album, QSizeF size,
                      std::function<void(const QImage& image, const RVAlbumItemPtr& album)> completion);

    // iCloud-aware requests for an asset.
    static RequestId getHighQualityFormatPhoto(const PhotoAsset& asset, QSizeF size, Start start,
                                               Progress progress,
                                               std::function<void(const QImage& image)> completion,
                                               Failed failed);
    static RequestId getImageData(const PhotoAsset& asset, Start start, Progress progress,
                                  std::function<void(const QByteArray& data, int orientation)> completion,
                                  Failed failed);
    static RequestId getLivePhotoForAsset(const PhotoAsset& asset, QSizeF size, Start start,
                                          Progress progress,
                                          std::function<void(const QImage& livePhoto)> completion,
                                          std::function<void()> failed);
    static RequestId getAVAssetWithPHAsset(const PhotoAsset& asset, Start start, Progress progress,
                                           std::function<void(const VideoPtr& video)> completion,
                                           Failed failed);
    static RequestId
    getExportSessionWithPHAsset(const PhotoAsset& asset, PhotoImageManager::DeliveryMode deliveryMode,
                                const QString& presetName, Start start, Progress progress,
                                std::function<void(const SessionPtr& session, const Info& info)> completion,
                                Failed failed);

    // iCloud-aware requests for an item.
    static RequestId getImageDataWithModel(
        const RVPhotoItemPtr& item, ItemStart start, ItemProgress progress,
        std::function<void(const RVPhotoItemPtr& item, const QByteArray& data, int orientation)> completion,
        ItemFailed failed);
    static RequestId
    getLivePhotoWithModel(const RVPhotoItemPtr& item, QSizeF size, ItemStart start, ItemProgress progress,
                          std::function<void(const RVPhotoItemPtr& item, const QImage& livePhoto)> completion,
                          ItemFailed failed);
    static RequestId
    getAVAssetWithModel(const RVPhotoItemPtr& item, ItemStart start, ItemProgress progress,
                        std::function<void(const RVPhotoItemPtr& item, const VideoPtr& video)> completion,
                        ItemFailed failed);

    // Utilities.
    [[nodiscard]] static QString getVideoTimeFromDurationSecond(qint64 seconds);
    [[nodiscard]] static QString transFormAlbumTitle(const QString& title);
    [[nodiscard]] static QString contentTypeForImageData(const QByteArray& data);
    [[nodiscard]] static QString createHashName(const QString& sample);
    // Written atomically into the user's image or thumbnail folder; the full path, or empty when
    // the write failed (so a caller never hands on a path to nothing).
    static QString saveImageData(const QByteArray& data, const QString& name);
    static QString saveSmallImageData(const QByteArray& data, const QString& name);
    [[nodiscard]] static QSizeF calculateDisplaySize(QSizeF imageSize);
    static void calculatePhotosBytes(const QList<RVPhotoItemPtr>& items,
                                     std::function<void(const QString& text)> completion);
    [[nodiscard]] static QString getBytesFromDataLength(qint64 length);
    [[nodiscard]] static QByteArray pngData(const QImage& image);
};
