#pragma once

#include "RVPickedMedia.h"

#include <QImage>
#include <QString>

#include <memory>

// One doodled photo, saved as PNG into the user's image folder when it is made.
struct RVEditPhotoItem {
    QImage editImage;
    QString editName;
    QString editPath; // empty when the picture could not be written
    qint64 editWidth = 0;
    qint64 editHeight = 0;
    qint64 editSize = 0;

    [[nodiscard]] static std::shared_ptr<RVEditPhotoItem> factoryEditImageModel(const QImage& image);
    // What a client of the picker gets for the doodled picture.
    [[nodiscard]] RVPickedMedia pickedMedia() const;
};
