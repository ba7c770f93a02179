#pragma once

#include "UIEdgeInsets.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>

class QPainter;

// Image helpers the screens share: solid-colour pictures (placeholders, state backgrounds),
// resizing in a content mode, cropping, and 9-patch stretching, where the cap insets keep the
// corners as drawn and only the middle bands stretch (bubbles, capsules).
namespace image_utilities {

enum class ResizeMode { Stretch, AspectFit, AspectFill };

[[nodiscard]] QImage imageWithColor(const QColor& color, QSize size = QSize(1, 1));
// An image of exactly the target size. AspectFit leaves transparent bands; AspectFill crops the
// overflow equally on both sides.
[[nodiscard]] QImage resized(const QImage& image, QSize size, ResizeMode mode = ResizeMode::Stretch);
// The part of the image inside rect, clipped to the image; null when nothing is left.
[[nodiscard]] QImage cropped(const QImage& image, const QRect& rect);
// The centre square (the larger side cut equally at both ends).
[[nodiscard]] QImage centerSquare(const QImage& image);

// Draws the image into target as a 9-patch with the given cap insets (in image pixels). Caps
// larger than the target shrink in proportion, so a small target never shows overlapping corners.
// With visible (in the painter's coordinates, as target), only what lies inside it is drawn.
void drawNinePatch(QPainter* painter, const QRectF& target, const QImage& image, const UIEdgeInsets& caps,
                   const QRectF& visible = {});
// The same into a new image of the given size.
[[nodiscard]] QImage stretched(const QImage& image, QSize size, const UIEdgeInsets& caps);

} // namespace image_utilities
