/*
 * Measures text with Qt font metrics and turns the sizes into edge insets that shift a button's
 * image and title. sizeForText does the measuring, and both inset functions reach it through the
 * title helper with tail truncation. The insets are computed from the button's image, title, font
 * and, in some cases, its size at the time of the call, so a later change to those needs another
 * call.
 */
#include "UIButtonWQEdgeInsets.h"

#include "RVButton.h"
#include "UIFontCustomFont.h"

#include <QFontMetricsF>

#include <limits>

namespace {

// A null image counts as zero size, so the arithmetic below still works for a text-only button.
// Otherwise the size is in points, not device pixels.
QSizeF imageSizeOf(const RVButton* button) {
    const QImage image = button->image();
    return image.isNull() ? QSizeF(0, 0) : image.deviceIndependentSize();
}

QSizeF titleSizeOf(const RVButton* button, QSizeF maxSize) {
    return sizeForText(button->title(), button->titleFont(), maxSize, NSLineBreakMode::TruncatingTail);
}

} // namespace

QSizeF sizeForText(const QString& text, const std::optional<QFont>& font, QSizeF maxSize,
                   NSLineBreakMode mode) {
    const QFontMetricsF metrics(font.value_or(UIFontCustomFont::systemFontOfSize(12)));
    const bool wraps = mode == NSLineBreakMode::WordWrapping || mode == NSLineBreakMode::CharWrapping;
    int flags = wraps ? Qt::TextWordWrap : Qt::TextSingleLine;
    // Wrapping anywhere replaces the word-wrap flag instead of joining it. The clipping and
    // truncating modes stay on a single line.
    if (mode == NSLineBreakMode::CharWrapping) {
        flags = Qt::TextWrapAnywhere;
    }
    const QRectF needed = metrics.boundingRect(QRectF(QPointF(0, 0), maxSize), flags, text);
    // The bounding rectangle can exceed the one passed in, so the result is capped at maxSize.
    return {std::min(needed.width(), maxSize.width()), std::min(needed.height(), maxSize.height())};
}

void setImagePositionWithType(RVButton* button, int type, double spacing) {
    const double unbounded = std::numeric_limits<float>::max();
    const QSizeF image = imageSizeOf(button);
    const QSizeF title = titleSizeOf(button, {unbounded, unbounded});
    const double iw = image.width();
    const double ih = image.height();
    double tw = title.width();
    const double th = title.height();
    const double s = spacing;
    switch (type) {
    case 0:
        button->setTitleEdgeInsets({0, s, 0, 0});
        button->setImageEdgeInsets({0, 0, 0, s});
        break;
    case 1:
        // A button that has no size yet keeps the unbounded title width.
        if (!button->geometry().isNull()) {
            // A long title stays inside the button: measure it in the room the image leaves.
            tw = titleSizeOf(button, {button->width() - (iw + s), button->titleFont().pixelSize() * 1.0})
                     .width();
        }
        // With an image 20 wide, a title 60 wide and spacing 4, the title gets left -20 and right
        // 24, the image left 64 and right -60.
        button->setTitleEdgeInsets({0, -iw, 0, iw + s});
        button->setImageEdgeInsets({0, tw + s, 0, -tw});
        break;
    case 2:
        button->setTitleEdgeInsets({0, -iw, -(ih + s), 0});
        button->setImageEdgeInsets({-(th + s), 0, 0, -tw});
        break;
    case 3:
        button->setTitleEdgeInsets({-(ih + s), -iw, 0, 0});
        button->setImageEdgeInsets({0, 0, -(th + s), -tw});
        break;
    default:
        break;
    }
}

void setEdgeInsetsWithType(RVButton* button, int what, int where, double margin) {
    const double unbounded = std::numeric_limits<float>::max();
    const QSizeF content = what == 0 ? titleSizeOf(button, {unbounded, unbounded}) : imageSizeOf(button);
    // This is the distance from the centred position to the wanted edge. In a button 100 wide, a
    // title 40 wide with margin 10 gives 20.
    const double dx = (button->width() - content.width()) / 2 - margin;
    const double dy = (button->height() - content.height()) / 2 - margin;
    struct Factors {
        double v;
        double u;
    };
    // Rows follow the order of where. v is the vertical direction and u the horizontal one, with
    // -1 towards the top or left.
    static const Factors table[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {-1, 1}, {1, -1}};
    const Factors f = (where >= 0 && where < 7) ? table[where] : Factors{1, 1};
    // Opposite sides get opposite signs, which moves the content without resizing its area. For
    // where = 2 and dx = 20, left is -20 and right is 20.
    const UIEdgeInsets insets{dy * f.v, dx * f.u, -dy * f.v, -dx * f.u};
    if (what == 0) {
        button->setTitleEdgeInsets(insets);
    } else {
        button->setImageEdgeInsets(insets);
    }
}
