#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>
#include <QUrl>

// The fields of a media-browser asset (the browser's WQAsset) that a message is made from. A type
// of its own, so the store does not depend on the browser and the two never share a name.
struct WQAssetFields {
    enum Type : unsigned { kUnset = 0, kImage = 1, kGif = 2, kVideo = 3 };

    unsigned type = kUnset;
    QUrl assetURL;
    QString localFilePath;
    QString fileName;
    QSizeF originResolution{0, 0}; // zero when the asset has none
    QImage originImage;            // when loaded
    QString fileSize;              // a whole number of bytes, as text
};
