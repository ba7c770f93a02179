#pragma once

#include <QDateTime>
#include <QString>

// One asset of the photo library: a picture or a video file in the library folder.
struct PhotoAsset {
    enum class MediaType { Image, Video };

    QString localIdentifier;
    QString filePath; // absolute
    MediaType mediaType = MediaType::Image;
    QDateTime creationDate;
    int pixelWidth = 0;
    int pixelHeight = 0;
    double duration = 0; // seconds, videos only
    // Cloud-only assets have no local data until a request with network access fetches them.
    bool cloudOnly = false;
    qint64 downloadBytesPerSecond = 0; // 0: delivered at once
    bool downloadFails = false;

    [[nodiscard]] bool isVideo() const { return mediaType == MediaType::Video; }
};
