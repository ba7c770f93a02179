#pragma once

#include <QDateTime>
#include <QString>

// One asset of the photo library: a picture or a video file in the library folder.
struct PhotoAsset {
    enum class MediaType { Unknown = 0, Image = 1, Video = 2, Audio = 3 };
    // Media subtype bits, as the platform numbers them.
    static constexpr quint32 kSubtypePhotoPanorama = 1;
    static constexpr quint32 kSubtypePhotoHDR = 2;
    static constexpr quint32 kSubtypePhotoScreenshot = 4;
    static constexpr quint32 kSubtypePhotoLive = 8;

    QString localIdentifier;
    QString filePath; // absolute
    QString fileName; // the original name the library shows (IMG_0001.JPG); the file's own by default
    MediaType mediaType = MediaType::Image;
    quint32 mediaSubtypes = 0;
    QDateTime creationDate;
    QDateTime modificationDate; // the file's, where the library read it
    int pixelWidth = 0;
    int pixelHeight = 0;
    double duration = 0; // seconds, videos only
    // A video whose file gave no length and size when the library read it: not a video that
    // can be read (cut short, or no video at all), or one that did not answer.
    bool unreadable = false;
    // Cloud-only assets have no local data until a request with network access fetches them.
    bool cloudOnly = false;
    qint64 downloadBytesPerSecond = 0; // 0: delivered at once
    bool downloadFails = false;

    [[nodiscard]] bool isVideo() const { return mediaType == MediaType::Video; }
    [[nodiscard]] bool isCloudPlaceholder() const { return cloudOnly; }
};
