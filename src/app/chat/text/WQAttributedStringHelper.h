#pragma once

#include "RichAttributedString.h"

#include <QVariantMap>

// Builders of composer text: emoji pictures and @-mention chips as inline items, and plain
// strings in the system font.
class WQAttributedStringHelper {
public:
    static constexpr double kChipFontSize = 15;
    static constexpr double kChipHeight = 20;
    static constexpr double kChipWidthMargin = 140; // the chip is at most the screen width less this

    // Inserts an emoji picture of the kind (the image asset of the name) at the index.
    static void attachImageNamed(RichAttributedString& text, const QString& name, qsizetype index,
                                 qint64 type);
    static void attachImageNamed(RichAttributedString& text, const QString& name, qint64 type);
    // A chip "@NAME " drawn in the system font of 15; with replace, it takes the place of the
    // character before the index (the typed "@"), else it is inserted there.
    static void attachATContent(RichAttributedString& text, const QVariantMap& mention, qsizetype index,
                                qint64 type, bool isNeedReplace);

    [[nodiscard]] static RichAttributedString attributedStringWithString(const QString& string,
                                                                         double fontSize);
    [[nodiscard]] static RichAttributedString attributedStringWithString(const QString& string,
                                                                         double fontSize, double lineSpacing);
};
