#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>

#include <optional>

class RVButton;

enum class NSLineBreakMode {
    WordWrapping = 0,
    CharWrapping,
    Clipping,
    TruncatingHead,
    TruncatingTail,
    TruncatingMiddle
};

// The size the text needs inside maxSize, in the font (12-point system font when none).
[[nodiscard]] QSizeF sizeForText(const QString& text, const std::optional<QFont>& font, QSizeF maxSize,
                                 NSLineBreakMode mode);

// Places the image relative to the title by setting both edge insets: 0 image left of the
// title, 1 right of it, 2 above, 3 below, spacing points apart; any other type changes nothing.
void setImagePositionWithType(RVButton* button, int type, double spacing);

// Moves the title (what = 0) or the image (any other value) to an edge or corner, margin points
// from it: 0 top, 1 bottom, 2 left, 3 right, 4 top-left, 5 top-right, 6 bottom-left, else
// bottom-right.
void setEdgeInsetsWithType(RVButton* button, int what, int where, double margin);
