#pragma once

#include <QImage>

// The orientation a photo's bitmap is stored in, as camera pictures report it.
enum class ImageOrientation {
    Up = 0,
    Down = 1,
    Left = 2,
    Right = 3,
    UpMirrored = 4,
    DownMirrored = 5,
    LeftMirrored = 6,
    RightMirrored = 7,
};

// The bitmap redrawn so that it shows upright; an upright bitmap is returned itself.
[[nodiscard]] QImage fixOrientation(const QImage& bitmap, ImageOrientation orientation);
