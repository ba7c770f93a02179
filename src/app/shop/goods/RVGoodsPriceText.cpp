/*
 * Builds small HTML pieces for prices, each a span with its own size and colour, and joins them
 * into lines. Numbers pass through amount() first, so the drawn and the spoken price show the same
 * digits.
 */
#include "RVGoodsPriceText.h"

#include "RVCalculateHelper.h"
#include "UIFontCustomFont.h"

namespace {

// Escapes the text, so a "<" or "&" in it is shown and not read as markup. Colour and text go in
// with one arg call, so a "%1" inside either is not replaced again.
QString brand(int size, const QString& color, const QString& text) {
    return QStringLiteral("<span style=\"font-family:'%1'; font-size:%2px; color:%3;\">%4</span>")
        .arg(QString::fromLatin1(UIFontCustomFont::kRegularFamily))
        .arg(size)
        .arg(color, text.toHtmlEscaped());
}

// Names no font family, so the label's own font applies.
QString system(int size, const QString& color, const QString& text, bool struck = false) {
    return QStringLiteral("<span style=\"font-size:%1px; color:%2;%3\">%4</span>")
        .arg(size)
        .arg(color, struck ? QStringLiteral(" text-decoration:line-through;") : QString(),
             text.toHtmlEscaped());
}

} // namespace

QString RVGoodsPriceText::amount(const QString& text) {
    // toFloat gives 0 for a text it cannot parse, so an empty price is formatted as 0.
    return RVCalculateHelper::formatFloat(text.toFloat());
}

QString RVGoodsPriceText::priceHtml(const QString& price, const QString& marketPrice) {
    const QString black = QStringLiteral("#1C1919");
    QString html = brand(13, black, QStringLiteral("¥")) + brand(20, black, amount(price));
    // An empty, unreadable or zero market price adds nothing; priceSpoken uses the same test, so
    // both lines agree.
    if (marketPrice.toFloat() > 0) {
        html += system(14, QStringLiteral("#BDBDBD"), QStringLiteral("¥%1").arg(amount(marketPrice)), true);
    }
    return html;
}

QString RVGoodsPriceText::priceSpoken(const QString& price, const QString& marketPrice) {
    QString spoken = QStringLiteral("¥%1").arg(amount(price));
    if (marketPrice.toFloat() > 0) {
        spoken += QStringLiteral("，原价¥%1").arg(amount(marketPrice));
    }
    return spoken;
}

QString RVGoodsPriceText::bonusHtml(const QString& award) {
    const QString red = QStringLiteral("#FF174B");
    return system(12, red, QStringLiteral("奖金:")) +
           brand(13, red, QStringLiteral("¥%1").arg(amount(award))) + system(12, red, QStringLiteral("起"));
}
