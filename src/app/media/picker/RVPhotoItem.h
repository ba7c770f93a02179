#pragma once

#include "PhotoAsset.h"
#include "RVPickedMedia.h"

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

// One picture or video of the picker. Items are compared by identity (the shared pointer), as
// every user of them does. Plain fields are public; sizes, durations, the duration text and the
// library identifier are derived on first use and kept, and each setter overrides its rule.
// Read and written on the main thread only.
class RVPhotoItem {
public:
    enum Type : unsigned {
        kPhoto = 0,
        kLivePhoto = 1,
        kGif = 2,
        kVideo = 3,
        kCameraPhoto = 4,
        kCameraVideo = 5
    };
    enum SubType : unsigned { kSubTypePhoto = 0, kSubTypeVideo = 1 };

    // A library item, type 0 until the library model classifies it.
    [[nodiscard]] static std::shared_ptr<RVPhotoItem> photoModelWithPHAsset(const PhotoAsset& asset);
    // A camera picture, drawn upright and saved at once into the user's image folder.
    [[nodiscard]] static std::shared_ptr<RVPhotoItem> photoModelWithImage(const QImage& image);
    // A camera video with its frame at 0.1 s as its picture.
    [[nodiscard]] static std::shared_ptr<RVPhotoItem> photoModelWithVideoURL(const QUrl& videoURL,
                                                                             double videoTime);

    RVPhotoItem() = default;
    // Cancels a running iCloud fetch.
    ~RVPhotoItem();
    RVPhotoItem(const RVPhotoItem&) = delete;
    RVPhotoItem& operator=(const RVPhotoItem&) = delete;

    std::optional<PhotoAsset> asset;
    unsigned type = kPhoto;
    unsigned subType = kSubTypePhoto;
    QString filename;
    QString filepath;
    qint64 filesize = 0;
    bool isICloud = false;
    bool iCloudDownloading = false;
    double iCloudProgress = 0;
    int iCloudRequestID = 0;
    QImage thumbPhoto;
    QImage previewPhoto;
    QUrl videoURL;
    unsigned videoState = 0;
    bool selected = false;
    qint64 selectedIndex = 0;
    QString selectIndexStr;
    qint64 currentAlbumIndex = 0;
    qint64 dateSection = 0;
    qint64 dateItem = 0;
    bool dateCellIsVisible = false;
    qint64 rowCount = 0;
    double clarityScale = 0;
    QImage tempImage;
    QUrl networkPhotoUrl;
    qint64 receivedSize = 0;
    qint64 expectedSize = 0;
    bool downloadComplete = false;
    bool downloadError = false;
    // Its picture could not be read (the file gone, broken, too large, or on a mount that does
    // not answer): the grid shows a placeholder. It may still be picked, like any other: its
    // mount may answer by the send, which reads each picked file within bounds and names the
    // ones it leaves out.
    bool unreadable = false;

    [[nodiscard]] QString localIdentifier();
    void setLocalIdentifier(const QString& identifier) { m_localIdentifier = identifier; }
    [[nodiscard]] QSizeF imageSize();
    void setImageSize(QSizeF size) { m_imageSize = size; }
    [[nodiscard]] QSizeF requestSize();
    void setRequestSize(QSizeF size) { m_requestSize = size; }
    [[nodiscard]] QSizeF previewViewSize();
    void setPreviewViewSize(QSizeF size) { m_previewViewSize = size; }
    [[nodiscard]] QSizeF endImageSize();
    void setEndImageSize(QSizeF size) { m_endImageSize = size; }
    [[nodiscard]] double videoDuration();
    void setVideoDuration(double seconds) { m_videoDuration = seconds; }
    [[nodiscard]] QString videoTime();
    void setVideoTime(const QString& text) { m_videoTime = text; }

    // What a client of the picker gets for this item.
    [[nodiscard]] RVPickedMedia pickedMedia();
    // The same for a list, leaving out empty entries.
    [[nodiscard]] static QList<RVPickedMedia>
    pickedMediaList(const QList<std::shared_ptr<RVPhotoItem>>& items);

private:
    QString m_localIdentifier;
    QSizeF m_imageSize;
    QSizeF m_requestSize;
    QSizeF m_previewViewSize;
    QSizeF m_endImageSize;
    double m_videoDuration = 0;
    QString m_videoTime;
};

using RVPhotoItemPtr = std::shared_ptr<RVPhotoItem>;
