#pragma once

#include "KzEmojiDisplayText.h"

#include "RichAttributedString.h"
#include "WQQelAttributedLabel.h"

#include <QColor>
#include <QSizeF>
#include <QString>

class KzEmojiLabel;
class QThread;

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
        QColor textColor; // where the text asks for its label's colour
        friend bool operator==(const Style& a, const Style& b);
    };
    // Read off the measuring label at the font size. Main thread only.
    [[nodiscard]] static Style style(double fontSize);
    // Read off a label as it is set up now. Main thread only.
    [[nodiscard]] static Style style(const KzEmojiLabel& label);
    // What preferredSize() answers for the style's font size; safe on any thread.
    [[nodiscard]] static QSizeF preferredSize(const Style& style, const QString& text, int maxWidth);
    // What a label of the style, width pixels wide, any number of lines, shows for the plain
    // text, laid out on the calling thread and handed over to the drawing thread, for
    // KzEmojiLabel::setLaidOutText(). Safe on any thread.
    [[nodiscard]] static WQQelAttributedLabel::LaidOutText layOut(const Style& style, const QString& text,
                                                                  int width, QThread* drawing);
};
