#pragma once

#include <QSizeF>
#include <QString>

// Measures chat text in one off-screen emoji label set up as the bubbles set up theirs, so a
// size measured is the size drawn. Main thread only.
class WQChatTextMeasure {
public:
    // The size the text needs at the font size within the width: any number of lines, broken
    // by character, faces as pictures, no @-mention or topic links.
    [[nodiscard]] static QSizeF preferredSize(double fontSize, const QString& text, int maxWidth);
};
