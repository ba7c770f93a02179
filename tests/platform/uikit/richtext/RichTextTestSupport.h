#pragma once

#include "RichAttributedString.h"
#include "WQQelAttributedLabel.h"

#include <QFont>

namespace richtext_tests {

inline QFont fontOfSize(int pixels) {
    QFont font;
    font.setPixelSize(pixels);
    return font;
}

// Lines of exactly `height` points, so expected sizes are plain sums.
inline TextAttributes fixedLines(double height, int pixels = 16) {
    ParagraphStyle style;
    style.minimumLineHeight = height;
    style.maximumLineHeight = height;
    return {{TextAttribute::kFont, fontOfSize(pixels)},
            {TextAttribute::kForegroundColor, QColor(Qt::black)},
            {TextAttribute::kParagraphStyle, QVariant::fromValue(style)}};
}

// The characters a frame shows on its drawn lines, the truncated one as truncated.
inline QStringList drawnLines(const RichTextFrame& frame) {
    QStringList lines;
    for (int i = 0; i < frame.drawnLineCount(); ++i) {
        if (frame.truncation() && frame.truncation()->lineIndex == i) {
            lines.append(frame.truncation()->text.string());
        } else {
            const TextRange range = frame.lines()[std::size_t(i)].range;
            lines.append(frame.attributedString().string().mid(range.location, range.length));
        }
    }
    return lines;
}

} // namespace richtext_tests
