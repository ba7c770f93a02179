/*
 * Turns one entry of notice data into what a label shows. fill() combines the two readers: it
 * takes the colour from color() and the string from text(), and adds line spacing only when there
 * is text to space. No state is kept between calls.
 */
#include "RVNoticeCardText.h"

#include "AttributedLabel.h"
#include "UIColorXXKit.h"

#include <QVariantMap>

// A variant that is not a map converts to an empty map and a missing key to an empty string, so
// neither needs a check.
QString RVNoticeCardText::text(const QVariant& entry) {
    return entry.toMap().value(QStringLiteral("text")).toString();
}

QColor RVNoticeCardText::color(const QVariant& entry) {
    const QString hex = entry.toMap().value(QStringLiteral("color")).toString();
    // Trimming makes a colour of nothing but spaces count as absent too.
    if (hex.trimmed().isEmpty()) {
        // Absent colours are common in card data; only a present but unreadable one is logged.
        return QColor::fromRgba(UIColorXXKit::kInvalidHexFallback);
    }
    return UIColorXXKit::colorWithHexString(hex);
}

void RVNoticeCardText::fill(AttributedLabel* label, const QVariant& entry, double lineSpace) {
    label->setTextColor(color(entry));
    const QString value = text(entry);
    if (lineSpace > 0 && !value.isEmpty()) {
        label->setAttributedText(AttributedStringBuilder().append(value).lineSpacing(lineSpace).build());
    } else {
        label->setText(value);
    }
}
