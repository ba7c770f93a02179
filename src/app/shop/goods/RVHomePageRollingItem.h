#pragma once

#include "AttributedString.h"

#include <QJsonValue>
#include <QList>
#include <QString>

// An award notice: who earned a bonus by sharing, and how much.
struct RVHomePageRollingItem {
    QString totalAmount; // a decimal number as text
    QString nickname;
    QString headUrl;

    [[nodiscard]] static RVHomePageRollingItem fromJson(const QJsonValue& value);
    [[nodiscard]] static QList<RVHomePageRollingItem> listFromJson(const QJsonValue& array);
    // "奖金¥12.5": the amount as the notice rows and the barrage show it.
    [[nodiscard]] QString awardText() const;
    // The nickname in white, system 12, then the award in #FFFF00, brand regular 12.
    [[nodiscard]] AttributedString attributedText() const;
};
