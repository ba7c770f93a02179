#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>
#include <QUrl>

// One picture, GIF or video of the media browser, as far as a message can be made from it.
struct WQAsset {
    enum Type : unsigned { kUnset = 0, kImage = 1, kGif = 2, kVideo = 3 };

    unsigned type = kUnset;
    QUrl assetURL;
    QString localFilePath;
    QString fileName;
    QSizeF originResolution{0, 0}; // zero when the asset has none
    QImage originImage;            // when loaded
    QString fileSize;              // a whole number of bytes, as text
};
