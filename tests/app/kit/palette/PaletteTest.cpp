/*
 * Pins the palette down as tables of inputs and expected results. Colours are turned into channel
 * strings before most comparisons, so a failure prints readable numbers and small differences in
 * how a colour was built do not count. The two hex parsers get separate tables because they reject
 * bad text differently: one returns a fixed fallback colour, the other a fully transparent one.
 * The font test looks at both the requested name and the font that really gets used.
 */
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"

#include <QFontInfo>

#include <gtest/gtest.h>

namespace {

// Reduces a colour to its four 8-bit channels. QColor's own comparison also looks at the colour
// model and at 16-bit channel values, so a colour made from fractions can differ from one made
// from bytes although both draw the same.
std::string describe(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha())
        .toStdString();
}

} // namespace

TEST(Palette, NamedColoursHaveTheirHexValues) {
    struct Row {
        const char* name;
        // A plain function pointer, so the table names the colour functions and the loop calls
        // them. The separate name is there for the failure message.
        QColor (*colour)();
        // Laid out as 0xAARRGGBB. Nearly every row is opaque with FF in front; the highlighted
        // button has CC, which is 204 of 255 or 80 percent.
        QRgb rgba;
    };
    const Row rows[] = {
        {"mainPrimary", UIColorXXKit::mainPrimary, 0xFFFF174B},
        {"commonBackgroundColor", UIColorXXKit::commonBackgroundColor, 0xFFF6F6F6},
        {"navBottomLineColor", UIColorXXKit::navBottomLineColor, 0xFFE5E5E5},
        {"chatTopBackgroundColor", UIColorXXKit::chatTopBackgroundColor, 0xFFEDEDED},
        {"chatBackgroundColor", UIColorXXKit::chatBackgroundColor, 0xFFF6F6F6},
        {"tableViewSeparatorColor", UIColorXXKit::tableViewSeparatorColor, 0xFFE5E5E5},
        {"badgeBackgroundColor", UIColorXXKit::badgeBackgroundColor, 0xFFEB4D3C},
        {"buttonNormalBackgroundColor", UIColorXXKit::buttonNormalBackgroundColor, 0xFFFF174B},
        {"buttonHighlightedBackgroundColor", UIColorXXKit::buttonHighlightedBackgroundColor, 0xCCFF174B},
        {"buttonGrayNormalBackgroundColor", UIColorXXKit::buttonGrayNormalBackgroundColor, 0xFFF5F5F5},
        {"buttonGrayHighlightedBackgroundColor", UIColorXXKit::buttonGrayHighlightedBackgroundColor,
         0xFFF0F0F0},
        {"buttonDisableBackgroundColor", UIColorXXKit::buttonDisableBackgroundColor, 0xFFF5F5F5},
        {"redPointColor", UIColorXXKit::redPointColor, 0xFFFA5151},
        {"layerBorderColor", UIColorXXKit::layerBorderColor, 0xFFEEEEEE},
        {"textYellowColor", UIColorXXKit::textYellowColor, 0xFFFFAA24},
        {"textDarkYellowColor", UIColorXXKit::textDarkYellowColor, 0xFFFF8A00},
        {"textBlackColor", UIColorXXKit::textBlackColor, 0xFF1C1919},
        {"textDarkGrayColor", UIColorXXKit::textDarkGrayColor, 0xFF545454},
        {"textLightGrayColor", UIColorXXKit::textLightGrayColor, 0xFF8C8C8C},
        {"textPlaceholderColor", UIColorXXKit::textPlaceholderColor, 0xFFB8B8B8},
        {"textRedColor", UIColorXXKit::textRedColor, 0xFFFF4343},
        {"textGreenColor", UIColorXXKit::textGreenColor, 0xFF07C160},
        {"textOrangeColor", UIColorXXKit::textOrangeColor, 0xFFFF7800},
        {"textLinkColor", UIColorXXKit::textLinkColor, 0xFF0066CC},
    };
    for (const auto& row : rows) {
        // fromRgba keeps the alpha byte. The QColor constructor that takes a QRgb ignores it and
        // would turn the CC row opaque.
        EXPECT_EQ(describe(row.colour()), describe(QColor::fromRgba(row.rgba))) << row.name;
    }
}

TEST(Palette, HexStringParsesEveryFormAndFallsBackOnBadText) {
    // Taken from the constant in the class, so the bad-text rows check that the fallback is used,
    // not which colour it is.
    const QColor fallback = QColor::fromRgba(UIColorXXKit::kInvalidHexFallback);
    struct Row {
        QString text;
        QColor expected;
    };
    // Lengths are counted without the "#": 3 and 6 digits give opaque colours, 4 and 8 carry alpha
    // in front. In "8F00" the digits double to 88, FF, 00, 00. The last rows have a valid length
    // but a sign, a space or a letter that is no hex digit, which a lenient number parser could
    // let through.
    const Row rows[] = {
        {"#FFF", QColor(255, 255, 255)},
        {"FFF", QColor(255, 255, 255)},
        {"F#FF", QColor(255, 255, 255)},             // "#" ignored wherever it stands
        {"8F00", QColor(255, 0, 0, 0x88)},           // alpha first, single digits doubled
        {"#1C1919", UIColorXXKit::textBlackColor()}, // case does not matter
        {"1c1919", UIColorXXKit::textBlackColor()},
        {"80FF0000", QColor(255, 0, 0, 0x80)},
        {"12345", fallback}, // other lengths never throw
        {"", fallback},
        {"#", fallback},
        {"1234567", fallback},
        {"123456789", fallback},
        {"GGGGGG", fallback}, // not hexadecimal
        {"+FFFFF", fallback},
        {"12 456", fallback},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(describe(UIColorXXKit::colorWithHexString(row.text)), describe(row.expected))
            << qPrintable(row.text);
    }
}

TEST(Palette, HexStringWithAlphaTakesSixDigitsOrGivesClear) {
    // The overload with a separate alpha is stricter: after trimming and removing one prefix,
    // exactly six digits must remain, so the short and eight-digit forms accepted above are
    // refused here.
    struct Row {
        QString text;
        double alpha;
        QColor expected;
    };
    // Qt::transparent is black with alpha 0, so a refused text also loses the alpha passed in:
    // "000" with alpha 1.0 still gives rgba(0,0,0,0).
    const QColor clear = Qt::transparent;
    // The third row shows the trimming of spaces and the newline: ff, 17 and 4b become 255, 23 and
    // 75, and 0.8 becomes alpha 204. In "#0X00FF00" removing the "#" leaves eight characters, so
    // it fails on length.
    const Row rows[] = {
        {"#000000", 0.6, QColor::fromRgbF(0, 0, 0, 0.6f)},
        {"0x00FF00", 1.0, QColor(0, 255, 0)},
        {"  #ff174b\n", 0.8, QColor::fromRgbF(1.0f, 0x17 / 255.0f, 0x4B / 255.0f, 0.8f)},
        {"000", 1.0, clear},       // too short
        {" 12345 ", 1.0, clear},   // 5 characters after trimming
        {"#0X00FF00", 1.0, clear}, // the "0X" test comes before the "#" is removed
        {"#12345678", 1.0, clear},
        {"#GG0000", 1.0, clear},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(describe(UIColorXXKit::colorWithHexString(row.text, row.alpha)), describe(row.expected))
            << qPrintable(row.text);
    }
}

TEST(Palette, NumericAndDerivedColours) {
    // Without an alpha argument the number gives an opaque colour, so it can be compared directly
    // with the named one.
    EXPECT_EQ(UIColorXXKit::colorWithHex(0xFF174B), UIColorXXKit::mainPrimary());
    EXPECT_EQ(describe(UIColorXXKit::colorWithHex(0x00FF00, 0.5f)),
              describe(QColor::fromRgbF(0, 1, 0, 0.5f)));
    // Keeps the red, green and blue of the given colour and replaces its alpha.
    EXPECT_EQ(describe(UIColorXXKit::colorWithColor(Qt::black, 0.3f)),
              describe(QColor::fromRgbF(0, 0, 0, 0.3f)));
    // Takes one digit at index 1, which is B, and doubles it to BB: 187 / 255. Without the
    // doubling the result would be 11 / 255.
    EXPECT_DOUBLE_EQ(UIColorXXKit::colorComponentFrom("ABC", 1, 1), 0xBB / 255.0);
    // Random output can only be sampled. Each draw must be opaque, and no channel may reach 255,
    // so the upper bound is exclusive.
    for (int i = 0; i < 50; ++i) {
        const QColor c = UIColorXXKit::randomColor();
        EXPECT_EQ(c.alpha(), 255);
        EXPECT_LT(c.red(), 255);
        EXPECT_LT(c.green(), 255);
        EXPECT_LT(c.blue(), 255);
    }
}

TEST(Palette, BrandFontsAreAliasesOfTheCjkFamily) {
    struct Row {
        QFont font;
        const char* family;
        QFont::Weight weight;
    };
    const Row rows[] = {
        {UIFontCustomFont::kxRegularOfSize(15), "Rovik-Regular", QFont::Normal},
        {UIFontCustomFont::kxBoldOfSize(15), "Rovik-Blod-Bold", QFont::Bold},
        {UIFontCustomFont::kxLightOfSize(15), "Rovik-Light", QFont::Light},
    };
    for (const auto& row : rows) {
        // family() returns the name that was asked for, even if no such font is installed, so this
        // alone would not show that the alias works.
        EXPECT_EQ(row.font.family(), row.family);
        EXPECT_EQ(row.font.weight(), row.weight);
        EXPECT_EQ(row.font.pixelSize(), 15);
        // QFontInfo describes the font that was really matched. Comparing just the start accepts
        // any regional variant of the family; the check depends on that family being present and
        // the aliases being registered.
        EXPECT_TRUE(QFontInfo(row.font).family().startsWith("Noto Sans CJK", Qt::CaseInsensitive))
            << qPrintable(QFontInfo(row.font).family());
    }
}
