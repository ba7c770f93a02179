/*
 * Reads award notices from JSON and builds the text that shows them. The amount stays text until
 * awardText turns it into a number for formatting, and attributedText joins that result to the
 * nickname.
 */
#include "RVHomePageRollingItem.h"

#include "JsonReader.h"
#include "RVCalculateHelper.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"

#include <QJsonArray>

RVHomePageRollingItem RVHomePageRollingItem::fromJson(const QJsonValue& value) {
    const JsonReader reader(value.toObject());
    RVHomePageRollingItem item;
    reader.read(QStringLiteral("total_amount"), item.totalAmount);
    reader.read(QStringLiteral("nickname"), item.nickname);
    reader.read(QStringLiteral("head_url"), item.headUrl);
    return item;
}

// Keeps the array's order; a value that is not an array gives an empty list.
QList<RVHomePageRollingItem> RVHomePageRollingItem::listFromJson(const QJsonValue& array) {
    QList<RVHomePageRollingItem> list;
    for (const QJsonValue& entry : array.toArray()) {
        list.append(fromJson(entry));
    }
    return list;
}

QString RVHomePageRollingItem::awardText() const {
    // toFloat gives 0 for text that is not a number, so an empty amount is formatted as 0.
    return QStringLiteral("奖金¥%1").arg(RVCalculateHelper::formatFloat(totalAmount.toFloat()));
}

AttributedString RVHomePageRollingItem::attributedText() const {
    // The font and colour calls style the piece appended just before them, so their order matters.
    return AttributedStringBuilder()
        .append(nickname)
        .font(UIFontCustomFont::systemFontOfSize(12))
        .color(Qt::white)
        .append(awardText())
        .font(UIFontCustomFont::kxRegularOfSize(12))
        .color(UIColorXXKit::colorWithHex(0xFFFF00))
        .build();
}
