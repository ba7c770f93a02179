/*
 * Builds picker items from a library asset, a camera picture or a camera video, and works out
 * their sizes, durations and labels. Camera items are filled in at creation, while a library item
 * starts with little more than its asset. The getters compute a value when its member is still
 * unset and then keep it. The display sizes build on imageSize, and pickedMedia also reads through
 * the getters, which is why it is not const.
 */
#include "RVPhotoItem.h"

#include "DeviceProfile.h"
#include "MediaProbe.h"
#include "PhotoImageManager.h"
#include "RVPhotoPickerHelper.h"

#include <cmath>

namespace {

constexpr double kCameraFrameSeconds = 0.1;

QSizeF screen() {
    const DeviceProfile& profile = DeviceProfile::current();
    return QSizeF(profile.screenWidth, profile.screenHeight);
}

// A default QSizeF is -1 x -1, so this covers sizes never assigned as well as zero ones.
bool unset(QSizeF size) {
    return size.width() <= 0 || size.height() <= 0;
}

} // namespace

std::shared_ptr<RVPhotoItem> RVPhotoItem::photoModelWithPHAsset(const PhotoAsset& asset) {
    auto item = std::make_shared<RVPhotoItem>();
    item->asset = asset;
    return item;
}

std::shared_ptr<RVPhotoItem> RVPhotoItem::photoModelWithImage(const QImage& image) {
    auto item = std::make_shared<RVPhotoItem>();
    item->type = kCameraPhoto;
    item->subType = kSubTypePhoto;
    // QImage has no orientation of its own: a camera picture arrives upright already.
    item->thumbPhoto = image;
    item->previewPhoto = image;
    item->m_imageSize = image.size();
    const QByteArray data = RVPhotoPickerHelper::pngData(image);
    const QString name = RVPhotoPickerHelper::createHashName(QStringLiteral("camero.PNG"));
    item->filename = name;
    item->filepath = RVPhotoPickerHelper::saveImageData(data, name);
    item->filesize = data.size();
    return item;
}

std::shared_ptr<RVPhotoItem> RVPhotoItem::photoModelWithVideoURL(const QUrl& videoURL, double videoTime) {
    auto item = std::make_shared<RVPhotoItem>();
    item->type = kCameraVideo;
    item->subType = kSubTypeVideo;
    item->videoURL = videoURL;
    // A missing or negative length counts as one second, so that the stored duration is positive
    // and videoDuration keeps it.
    const double duration = videoTime > 0 ? videoTime : 1.0;
    const QImage frame = MediaProbe::posterFrame(videoURL.toLocalFile(), kCameraFrameSeconds);
    item->m_videoDuration = duration;
    // Whole seconds only, cut off: 12.9 is labelled as 12 seconds. For library items videoTime
    // rounds instead.
    item->m_videoTime = RVPhotoPickerHelper::getVideoTimeFromDurationSecond(qint64(duration));
    item->thumbPhoto = frame;
    item->previewPhoto = frame;
    item->m_imageSize = frame.size();
    return item;
}

RVPhotoItem::~RVPhotoItem() {
    // Both conditions are needed: the id alone may belong to a fetch that is no longer running.
    if (iCloudRequestID != 0 && iCloudDownloading) {
        PhotoImageManager::shared().cancelImageRequest(iCloudRequestID);
    }
}

RVPickedMedia RVPhotoItem::pickedMedia() {
    RVPickedMedia media;
    media.isVideo = type == kVideo || type == kCameraVideo;
    media.filename = filename;
    media.filepath = filepath;
    media.filesize = filesize;
    media.imageSize = imageSize();
    media.localIdentifier = localIdentifier();
    return media;
}

QList<RVPickedMedia> RVPhotoItem::pickedMediaList(const QList<std::shared_ptr<RVPhotoItem>>& items) {
    QList<RVPickedMedia> media;
    for (const std::shared_ptr<RVPhotoItem>& item : items) {
        if (item) {
            media.append(item->pickedMedia());
        }
    }
    return media;
}

QString RVPhotoItem::localIdentifier() {
    // Looked up once; after that a change of asset no longer alters the identifier.
    if (m_localIdentifier.isEmpty() && asset) {
        m_localIdentifier = asset->localIdentifier;
    }
    return m_localIdentifier;
}

QSizeF RVPhotoItem::imageSize() {
    if (unset(m_imageSize)) {
        if (asset) {
            // The 200 x 200 fallback also protects previewViewSize and endImageSize, which divide
            // by these sides.
            m_imageSize = (asset->pixelWidth == 0 || asset->pixelHeight == 0)
                              ? QSizeF(200, 200)
                              : QSizeF(asset->pixelWidth, asset->pixelHeight);
        } else if (!thumbPhoto.isNull()) {
            // With neither asset nor thumbnail the size stays unset, so a later call tries again
            // once one of them is there.
            m_imageSize = thumbPhoto.size();
        }
    }
    return m_imageSize;
}

QSizeF RVPhotoItem::requestSize() {
    if (unset(m_requestSize) && rowCount > 0) {
        // Takes rowCount + 1 off the screen width for the gaps. For a width of 375 and 4 per row
        // the side is (375 - 4 - 1) / 4 = 92.5, and a clarityScale of 2 requests 185.
        const double side = (screen().width() - double(rowCount) - 1) / double(rowCount);
        m_requestSize = QSizeF(side * clarityScale, side * clarityScale);
    }
    return m_requestSize;
}

QSizeF RVPhotoItem::previewViewSize() {
    const QSizeF size = imageSize();
    if (unset(m_previewViewSize) && !unset(size)) {
        const QSizeF bounds = screen();
        double height = size.height() * bounds.width() / size.width();
        // The width is always the full screen width. On a 375 x 667 screen a 1000 x 1800 picture
        // gets height 675, within the 20 of tolerance, and keeps it; at 1000 x 3000 the height
        // would be 1125 and is cut to 667, so the result no longer has the picture's proportions.
        if (height > bounds.height() + 20) {
            height = bounds.height();
        }
        m_previewViewSize = QSizeF(bounds.width(), height);
    }
    return m_previewViewSize;
}

QSizeF RVPhotoItem::endImageSize() {
    const QSizeF size = imageSize();
    if (unset(m_endImageSize) && !unset(size)) {
        const DeviceProfile& profile = DeviceProfile::current();
        // Compares physical pixels, rounded because the scale is a floating-point factor. A 375 x
        // 812 screen at scale 3 matches and gives up 88 of its height instead of 64.
        const bool tallScreen = std::lround(profile.screenWidth * profile.scale) == 1125 &&
                                std::lround(profile.screenHeight * profile.scale) == 2436;
        const QSizeF bounds = screen();
        const double available = bounds.height() - (tallScreen ? 88 : 64);
        double width = bounds.width();
        double height = size.height() * bounds.width() / size.width();
        // Unlike previewViewSize, this keeps the proportions. On a 375 x 667 screen 603 is
        // available; a 1000 x 2000 picture would be 750 high, so it becomes 301.5 x 603.
        if (height > available) {
            height = available;
            width = size.width() * available / size.height();
        }
        m_endImageSize = QSizeF(width, height);
    }
    return m_endImageSize;
}

double RVPhotoItem::videoDuration() {
    if (m_videoDuration <= 0 && asset) {
        m_videoDuration = asset->duration;
    }
    return m_videoDuration;
}

QString RVPhotoItem::videoTime() {
    if (m_videoTime.isEmpty()) {
        // The format with no decimals rounds to the nearest second, so 12.6 becomes 13.
        const qint64 seconds = asset ? QString::asprintf("%0.0f", asset->duration).toLongLong() : 0;
        m_videoTime = RVPhotoPickerHelper::getVideoTimeFromDurationSecond(seconds);
    }
    return m_videoTime;
}
