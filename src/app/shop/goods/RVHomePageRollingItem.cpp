#include "RVHomePageRollingItem.h"

#include "JsonReader.h"
#include "RVCalculateHelper.h"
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

QList<RVHomePageRollingItem> RVHomePageRollingItem::listFromJson(const QJsonValue& array) {
    QList<RVHomePageRollingItem> list;
    for (const QJsonValue& entry : array.toArray()) {
        list.append(fromJson(entry));
    }
    return list;
}

QString RVHomePageRollingItem::awardText() const {
    return QStringLiteral("奖金¥%1").arg(RVCalculateHelper::formatFloat(totalAmount.toFloat()));
}

QString RVHomePageRollingItem::richText() const {
    return QStringLiteral("<span style=\"color:#FFFFFF; font-size:12px;\">%1</span>"
                          "<span style=\"color:#FFFF00; font-family:'%2'; font-size:12px;\">%3</span>")
        .arg(nickname.toHtmlEscaped(), QString::fromLatin1(UIFontCustomFont::kRegularFamily),
             awardText().toHtmlEscaped());
}
