#include "DecimalText.h"

namespace {

constexpr int kMaximumIntegerDigits = 15;

bool allDigits(QStringView text) {
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<qint64> DecimalText::toCents(const QString& text) {
    const qsizetype dot = text.indexOf(u'.');
    const QStringView whole = dot < 0 ? QStringView(text) : QStringView(text).left(dot);
    const QStringView fraction = dot < 0 ? QStringView() : QStringView(text).mid(dot + 1);
    if (whole.isEmpty() || whole.size() > kMaximumIntegerDigits || !allDigits(whole)) {
        return std::nullopt;
    }
    if (dot >= 0 && (fraction.isEmpty() || fraction.size() > kMaximumDecimals || !allDigits(fraction))) {
        return std::nullopt;
    }
    qint64 cents = whole.toLongLong() * 100;
    if (!fraction.isEmpty()) {
        cents += fraction.toInt() * (fraction.size() == 1 ? 10 : 1);
    }
    return cents;
}

QString DecimalText::fromCents(qint64 cents) {
    const QString sign = cents < 0 ? QStringLiteral("-") : QString();
    const qint64 magnitude = cents < 0 ? -cents : cents;
    return sign + QStringLiteral("%1.%2").arg(magnitude / 100).arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

QString DecimalText::fromCentsShortest(qint64 cents) {
    QString text = fromCents(cents);
    while (text.endsWith(u'0') && text.contains(u'.')) {
        text.chop(1);
    }
    if (text.endsWith(u'.')) {
        text.chop(1);
    }
    return text;
}

bool DecimalText::isPositive(const QString& text) {
    const auto cents = toCents(text);
    return cents && *cents > 0;
}

bool DecimalText::isTypingPrefix(const QString& text) {
    const qsizetype dot = text.indexOf(u'.');
    if (dot < 0) {
        return text.size() <= kMaximumIntegerDigits && allDigits(text);
    }
    const QStringView whole = QStringView(text).left(dot);
    const QStringView fraction = QStringView(text).mid(dot + 1);
    return whole.size() <= kMaximumIntegerDigits && allDigits(whole) && fraction.size() <= kMaximumDecimals &&
           allDigits(fraction);
}
