#pragma once

#include <QList>
#include <QSizeF>
#include <QString>

#include <functional>

// One picture or video that the photo picker hands back to the screen that opened it.
struct RVPickedMedia {
    bool isVideo = false;
    QString filename;
    QString filepath;
    qint64 filesize = 0;
    QSizeF imageSize;
    QString localIdentifier; // the photo library's id; empty for a doodled picture
};

// The picked items in picking order (or exported files, in the order their exports finished),
// and whether the user asked for full size.
using RVSendPickedMediaBlock = std::function<void(const QList<RVPickedMedia>& items, bool isOriginal)>;
// A doodled picture, already saved as PNG (its path is empty when it could not be written).
using RVSendEditedPhotoBlock = std::function<void(const RVPickedMedia& photo)>;
