#pragma once

#include <QString>

#include <optional>

// Money as the server sends it: decimal text with at most two decimals ("12", "12.5", "12.50").
// Amounts are carried and compared as whole cents, never through a float, so "0.1" plus "0.2"
// is exactly "0.3" and a balance of "12.50" is exactly what "全部" fills in.
class DecimalText {
public:
    // The amount in cents: digits, optionally a "." and one or two more digits; no sign, no
    // blanks, no exponent. nullopt for anything else (also for more than two decimals and for
    // amounts past 10^15 yuan).
    [[nodiscard]] static std::optional<qint64> toCents(const QString& text);
    // The text with two decimals: 1250 -> "12.50".
    [[nodiscard]] static QString fromCents(qint64 cents);
    // The text with as few decimals as it needs: 1250 -> "12.5", 3000 -> "30", 1225 -> "12.25".
    [[nodiscard]] static QString fromCentsShortest(qint64 cents);
    // Whether the text is an amount above zero.
    [[nodiscard]] static bool isPositive(const QString& text);
    // Whether the text is a well-formed amount (or a prefix of one that more typing can
    // complete: "", "12.", ".5" are not amounts but may be typed on the way to one).
    [[nodiscard]] static bool isTypingPrefix(const QString& text);

    static constexpr int kMaximumDecimals = 2;
};
