#pragma once

#include <QString>

// The price and bonus lines of the goods row and the goods detail, as rich text for a label.
// A text that is missing or not a number counts as 0.
class RVGoodsPriceText {
public:
    // "¥" (brand 13) and the price (brand 20) in #1C1919, then, when the market price is above 0,
    // "¥<market>" in system 14 #BDBDBD struck through.
    [[nodiscard]] static QString priceHtml(const QString& price, const QString& marketPrice);
    // "奖金:" (system 12), "¥<award>" (brand 13), "起" (system 12), all #FF174B.
    [[nodiscard]] static QString bonusHtml(const QString& award);
    // The plain text the screen reader reads for either.
    [[nodiscard]] static QString amount(const QString& text);
    // What the screen reader says for the price line: the price, then the struck market price
    // told apart as such ("¥99.9，原价¥129").
    [[nodiscard]] static QString priceSpoken(const QString& price, const QString& marketPrice);
};
