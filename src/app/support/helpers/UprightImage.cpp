/*
 * Undoes a stored orientation with mirrorings and turns; positive degrees turn clockwise, since y
 * runs downwards.
 */
#include "UprightImage.h"

#include <QTransform>

namespace {
QImage rotated(const QImage& image, qreal degrees) {
    return image.transformed(QTransform().rotate(degrees));
}
} // namespace

QImage fixOrientation(const QImage& bitmap, ImageOrientation orientation) {
    switch (orientation) {
    case ImageOrientation::Up:
        return bitmap;
    case ImageOrientation::Down:
        return rotated(bitmap, 180);
    case ImageOrientation::Left:
        return rotated(bitmap, 270);
    case ImageOrientation::Right:
        return rotated(bitmap, 90);
    case ImageOrientation::UpMirrored:
        return bitmap.mirrored(true, false);
    case ImageOrientation::DownMirrored:
        return bitmap.mirrored(false, true);
    case ImageOrientation::LeftMirrored: // a transpose
        // The order matters: flipped top to bottom and then turned, pixel (x, y) lands at (y, x).
        return rotated(bitmap.mirrored(false, true), 90);
    case ImageOrientation::RightMirrored:
        // The transpose over the other diagonal: the top left pixel lands at the bottom right.
        return rotated(bitmap.mirrored(true, false), 90);
    }
    // Reached just for a value outside the enumeration.
    return bitmap;
}
