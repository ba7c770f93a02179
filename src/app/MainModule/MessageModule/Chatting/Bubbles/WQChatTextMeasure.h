#pragma once

#include <QSizeF>
#include <QString>

// How chat text is shown and measured: the display text of a message's segments, and its size
// in an off-screen emoji label set up as the bubbles set up theirs, so a size measured is the
// size drawn. Main thread only.
class WQChatTextMeasure {
public:
    // Plain runs as they stand, mentions as "@name", custom emoji as face codes; a quoted reply
    // is left out (the bubble draws it apart). Text without segments is returned unchanged.
    [[nodiscard]] static QString displayText(const QString& content);
    // The size the text needs at the font size within the width: any number of lines, broken
    // by character, faces as pictures, no @-mention or topic links.
    [[nodiscard]] static QSizeF preferredSize(double fontSize, const QString& text, int maxWidth);
};
