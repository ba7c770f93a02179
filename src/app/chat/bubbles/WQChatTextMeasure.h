#pragma once

#include "KzEmojiDisplayText.h"

#include "RichAttributedString.h"

#include <QSizeF>
#include <QString>

// Measures chat text in one off-screen emoji label set up as the bubbles set up theirs, so a
// size measured is the size drawn.
class WQChatTextMeasure {
public:
    // The size the text needs at the font size within the width: any number of lines, broken
    // by character, faces as pictures, no @-mention or topic links. Main thread only.
    [[nodiscard]] static QSizeF preferredSize(double fontSize, const QString& text, int maxWidth);

    // The measuring label's settings as plain values, so a text can be measured away from the
    // window's thread and come to the size preferredSize() gives.
    struct Style {
        KzEmojiDisplayOptions display;
        double faceSide = 0;
        TextAttributes text;
        TextAttributes links;
    };
    // Read off the measuring label at the font size. Main thread only.
    [[nodiscard]] static Style style(double fontSize);
    // What preferredSize() answers for the style's font size; safe on any thread.
    [[nodiscard]] static QSizeF preferredSize(const Style& style, const QString& text, int maxWidth);
};
