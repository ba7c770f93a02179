#pragma once

#include <QDateTime>
#include <QImage>
#include <QSizeF>
#include <QUrl>

#include <memory>

// A photo or a short clip from the camera screen, read by whoever presented it.
struct WQCaptureMediaItem {
    enum Type { Photo = 0, Video = 1 };

    int type = Photo;
    QDateTime createDate;
    QUrl filePath;        // file URL of the clip; empty for a photo
    quint64 fileSize = 0; // bytes of the clip, or of the photo as JPEG at quality 0.8
    QSizeF resolution;    // as displayed: a quarter-turned clip reports its size turned
    double duration = 0;  // whole seconds of the clip; 0 for a photo
    QImage captureImage;  // the photo; null for a clip
};
using WQCaptureMediaItemPtr = std::shared_ptr<WQCaptureMediaItem>;
