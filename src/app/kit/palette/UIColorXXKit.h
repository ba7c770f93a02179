#pragma once

#include <QColor>
#include <QString>

// The client's palette and colour parsing. Every named colour is built from its hex text, so the
// table below is the one place a colour of the client is written down.
class UIColorXXKit {
public:
    // 3, 4, 6 or 8 hex digits ("#" anywhere ignored); alpha comes first in the 4- and 8-digit
    // forms. Colour texts also arrive in server data, so a text of another length or with a
    // non-hex digit never throws: it logs and gives kInvalidHexFallback.
    [[nodiscard]] static QColor colorWithHexString(const QString& text);
    // Exactly 6 digits after an optional "0X" or "#" prefix, with the given alpha; clear otherwise.
    [[nodiscard]] static QColor colorWithHexString(const QString& text, double alpha);
    // One channel (0..1) from a range of the text; a range of other than 2 digits is doubled
    // first ("F" reads as "FF"). -1 when the range holds no hex number.
    [[nodiscard]] static double colorComponentFrom(const QString& text, int start, int length);
    [[nodiscard]] static QColor colorWithHex(quint32 hex);
    [[nodiscard]] static QColor colorWithHex(quint32 hex, float alpha);
    [[nodiscard]] static QColor randomColor();
    [[nodiscard]] static QColor colorWithColor(const QColor& color, float alpha);

    // What a rejected hex text gives: the main text colour, so text drawn in it stays readable.
    static constexpr QRgb kInvalidHexFallback = 0xFF1C1919;

    [[nodiscard]] static QColor mainPrimary();
    [[nodiscard]] static QColor commonBackgroundColor();
    [[nodiscard]] static QColor navBottomLineColor();
    [[nodiscard]] static QColor chatTopBackgroundColor();
    [[nodiscard]] static QColor chatBackgroundColor();
    [[nodiscard]] static QColor tableViewSeparatorColor();
    [[nodiscard]] static QColor badgeBackgroundColor();
    [[nodiscard]] static QColor buttonNormalBackgroundColor();
    [[nodiscard]] static QColor buttonHighlightedBackgroundColor();
    [[nodiscard]] static QColor buttonGrayNormalBackgroundColor();
    [[nodiscard]] static QColor buttonGrayHighlightedBackgroundColor();
    [[nodiscard]] static QColor buttonDisableBackgroundColor();
    [[nodiscard]] static QColor redPointColor();
    [[nodiscard]] static QColor layerBorderColor();
    [[nodiscard]] static QColor textYellowColor();
    [[nodiscard]] static QColor textDarkYellowColor();
    [[nodiscard]] static QColor textBlackColor();
    [[nodiscard]] static QColor textDarkGrayColor();
    [[nodiscard]] static QColor textLightGrayColor();
    [[nodiscard]] static QColor textPlaceholderColor();
    [[nodiscard]] static QColor textRedColor();
    [[nodiscard]] static QColor textGreenColor();
    [[nodiscard]] static QColor textOrangeColor();
    [[nodiscard]] static QColor textLinkColor();
};
