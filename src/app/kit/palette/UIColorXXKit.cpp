/*
 * Turns hex text and packed integers into colours, and builds the named palette through the same
 * text parsers. The parser without an alpha argument accepts four lengths, and logs and falls back
 * on bad text. The one with an alpha argument accepts six digits and silently returns transparent
 * for bad text. Both rely on hexValue to check the digits before converting them. Nothing is
 * cached: a named colour is parsed again at each call.
 */
#include "UIColorXXKit.h"

#include "Log.h"

#include <QRandomGenerator>

#include <optional>

namespace {

// Reads the whole text as a hex number; nullopt unless every character is a hex digit.
std::optional<uint> hexValue(const QString& digits) {
    // An empty text would pass the loop below and convert to 0, so a missing channel would read as
    // black instead of as an error.
    if (digits.isEmpty()) {
        return std::nullopt;
    }
    // The digits are checked by hand because toUInt in base 16 also takes signs, surrounding
    // spaces and a "0x" prefix.
    for (const QChar c : digits) {
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) &&
            !(c >= QLatin1Char('A') && c <= QLatin1Char('F')) &&
            !(c >= QLatin1Char('a') && c <= QLatin1Char('f'))) {
            return std::nullopt;
        }
    }
    return digits.toUInt(nullptr, 16);
}

// Logs the text as the caller gave it, before "#" removal and upper-casing, so the bad value can
// be found at its source.
QColor invalidHex(const QString& text, const QString& why) {
    logWarning(
        QStringLiteral("无效的颜色值: 颜色值%1是无效的 (%2). 正确的格式是#RBG、#ARGB、#RRGGBB或#AARRGGBB")
            .arg(text, why));
    return QColor::fromRgba(UIColorXXKit::kInvalidHexFallback);
}

} // namespace

QColor UIColorXXKit::colorWithHexString(const QString& text) {
    // Spaces are not trimmed here, so they count towards the length or fail as non-hex digits.
    const QString digits = QString(text).remove(QLatin1Char('#')).toUpper();
    // Channels in the order alpha, red, green, blue; a width of 0 leaves the channel at 1.
    int widths[4] = {0, 0, 0, 0};
    // With four digits the first is alpha: "8F00" gives alpha 0x88 / 255, about 0.53, then full
    // red, no green and no blue.
    switch (digits.size()) {
    case 3:
        widths[1] = widths[2] = widths[3] = 1;
        break;
    case 4:
        widths[0] = widths[1] = widths[2] = widths[3] = 1;
        break;
    case 6:
        widths[1] = widths[2] = widths[3] = 2;
        break;
    case 8:
        widths[0] = widths[1] = widths[2] = widths[3] = 2;
        break;
    default:
        return invalidHex(text, QStringLiteral("length %1").arg(digits.size()));
    }
    double values[4] = {1.0, 1.0, 1.0, 1.0};
    int start = 0;
    for (int i = 0; i < 4; ++i) {
        if (widths[i] == 0) {
            continue;
        }
        values[i] = colorComponentFrom(digits, start, widths[i]);
        // Moves on only for channels present in the text. In "F60" alpha is skipped, so red is
        // read at 0, green at 1 and blue at 2, giving 1.0, 0.4 and 0.
        start += widths[i];
        // A negative value is colorComponentFrom's mark for a bad digit; one bad channel rejects
        // the whole colour.
        if (values[i] < 0) {
            return invalidHex(text, QStringLiteral("not hexadecimal"));
        }
    }
    return QColor::fromRgbF(float(values[1]), float(values[2]), float(values[3]), float(values[0]));
}

QColor UIColorXXKit::colorWithHexString(const QString& text, double alpha) {
    QString digits = text.trimmed().toUpper();
    if (digits.size() <= 5) {
        return Qt::transparent;
    }
    // Upper-casing has already turned "0x" into "0X". The two prefixes are tried once each in this
    // order, so "0X#FF174B" loses both, while "#0XFF174B" keeps its "0X" and fails the length
    // check.
    if (digits.startsWith(QLatin1String("0X"))) {
        digits = digits.mid(2);
    }
    if (digits.startsWith(QLatin1Char('#'))) {
        digits = digits.mid(1);
    }
    if (digits.size() != 6) {
        return Qt::transparent;
    }
    float rgb[3];
    for (int i = 0; i < 3; ++i) {
        const auto value = hexValue(digits.mid(i * 2, 2));
        if (!value) {
            return Qt::transparent;
        }
        rgb[i] = float(*value) / 255.0f;
    }
    // For "FF174B" the channels are 255, 23 and 75 over 255, about 1.0, 0.09 and 0.29.
    return QColor::fromRgbF(rgb[0], rgb[1], rgb[2], float(alpha));
}

// Use a length of 1 or 2 to stay within 0 to 1: "8" becomes "88", or 136 / 255, while "80" is read
// as it stands, 128 / 255. A range past the end of the text comes out empty and gives -1.
double UIColorXXKit::colorComponentFrom(const QString& text, int start, int length) {
    const QString part = text.mid(start, length);
    const QString full = length == 2 ? part : part + part;
    const auto value = hexValue(full);
    return value ? double(*value) / 255.0 : -1.0;
}

QColor UIColorXXKit::colorWithHex(quint32 hex) {
    return colorWithHex(hex, 1.0f);
}

// Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7. Higher bits are ignored,
// so an alpha packed into hex has no effect. Qt returns an invalid colour when alpha lies outside
// 0 to 1.
QColor UIColorXXKit::colorWithHex(quint32 hex, float alpha) {
    return QColor::fromRgbF(float((hex >> 16) & 0xFF) / 255.0f, float((hex >> 8) & 0xFF) / 255.0f,
                            float(hex & 0xFF) / 255.0f, alpha);
}

QColor UIColorXXKit::randomColor() {
    // The remainder runs from 0 to 254, so a channel is at most 254 / 255.
    auto channel = [] { return float(QRandomGenerator::global()->generate() % 255) / 255.0f; };
    const float red = channel();
    const float green = channel();
    const float blue = channel();
    return QColor::fromRgbF(red, green, blue, 1.0f);
}

QColor UIColorXXKit::colorWithColor(const QColor& color, float alpha) {
    QColor result = color;
    result.setAlphaF(alpha);
    return result;
}

// The button colours repeat these digits in their own methods, so a change here does not reach
// them.
QColor UIColorXXKit::mainPrimary() {
    return colorWithHexString(QStringLiteral("ff174b"));
}
QColor UIColorXXKit::commonBackgroundColor() {
    return colorWithHexString(QStringLiteral("F6F6F6"));
}
QColor UIColorXXKit::navBottomLineColor() {
    return colorWithHexString(QStringLiteral("E5E5E5"));
}
QColor UIColorXXKit::chatTopBackgroundColor() {
    return colorWithHexString(QStringLiteral("EDEDED"));
}
QColor UIColorXXKit::chatBackgroundColor() {
    return colorWithHexString(QStringLiteral("F6F6F6"));
}
QColor UIColorXXKit::tableViewSeparatorColor() {
    return colorWithHexString(QStringLiteral("E5E5E5"));
}
QColor UIColorXXKit::badgeBackgroundColor() {
    return colorWithHexString(QStringLiteral("EB4D3C"));
}
QColor UIColorXXKit::buttonNormalBackgroundColor() {
    return colorWithHexString(QStringLiteral("ff174b"));
}
// The normal button colour at 80 % opacity, so what lies behind the button shows through while it
// is pressed.
QColor UIColorXXKit::buttonHighlightedBackgroundColor() {
    return colorWithHexString(QStringLiteral("ff174b"), 0.8);
}
QColor UIColorXXKit::buttonGrayNormalBackgroundColor() {
    return colorWithHexString(QStringLiteral("F5F5F5"));
}
QColor UIColorXXKit::buttonGrayHighlightedBackgroundColor() {
    return colorWithHexString(QStringLiteral("F0F0F0"));
}
QColor UIColorXXKit::buttonDisableBackgroundColor() {
    return colorWithHexString(QStringLiteral("F5F5F5"));
}
QColor UIColorXXKit::redPointColor() {
    return colorWithHexString(QStringLiteral("FA5151"));
}
QColor UIColorXXKit::layerBorderColor() {
    return colorWithHexString(QStringLiteral("EEEEEE"));
}
QColor UIColorXXKit::textYellowColor() {
    return colorWithHexString(QStringLiteral("FFAA24"));
}
QColor UIColorXXKit::textDarkYellowColor() {
    return colorWithHexString(QStringLiteral("FF8A00"));
}
QColor UIColorXXKit::textBlackColor() {
    return colorWithHexString(QStringLiteral("1C1919"));
}
QColor UIColorXXKit::textDarkGrayColor() {
    return colorWithHexString(QStringLiteral("545454"));
}
QColor UIColorXXKit::textLightGrayColor() {
    return colorWithHexString(QStringLiteral("8C8C8C"));
}
QColor UIColorXXKit::textPlaceholderColor() {
    return colorWithHexString(QStringLiteral("B8B8B8"));
}
QColor UIColorXXKit::textRedColor() {
    return colorWithHexString(QStringLiteral("FF4343"));
}
QColor UIColorXXKit::textGreenColor() {
    return colorWithHexString(QStringLiteral("07C160"));
}
QColor UIColorXXKit::textOrangeColor() {
    return colorWithHexString(QStringLiteral("FF7800"));
}
QColor UIColorXXKit::textLinkColor() {
    return colorWithHexString(QStringLiteral("0066CC"));
}
