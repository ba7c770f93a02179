#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

// One goods of a goods list (home category list and earn-goods list). Every value but isOwn
// and goodsImageList is kept as text; a JSON number becomes its decimal text.
struct RVHomePageListItem {
    QString skuId;
    QString goodsId;
    QString skuName;
    QString awardRate;
    QString lowerRate;
    QString leastAward;
    QString skuImage;
    QString goodsName;
    bool isOwn = false;
    QStringList goodsImageList;
    QString introduction;
    QString keywords;
    QString unit;
    QString price;
    QString marketPrice;
    QString discountPrice;
    QString stock;
    QString saleNum;

    [[nodiscard]] static RVHomePageListItem fromJson(const QJsonValue& value);
    // The rows of a goods reply: data → "goods" → "list"; none when missing.
    [[nodiscard]] static QList<RVHomePageListItem> rowsOfReply(const QJsonValue& data);
};
