/*
 * Four edge distances as a plain value that can shrink a rectangle, add up each axis and compare
 * exactly, which lets a setter skip unchanged insets.
 */
#pragma once

#include <QRectF>

// Insets in points, in the order UIKit names them.
struct UIEdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;

    [[nodiscard]] QRectF insetRect(const QRectF& rect) const {
        return rect.adjusted(left, top, -right, -bottom);
    }
    [[nodiscard]] double horizontal() const { return left + right; }
    [[nodiscard]] double vertical() const { return top + bottom; }
    friend bool operator==(const UIEdgeInsets&, const UIEdgeInsets&) = default;
};
