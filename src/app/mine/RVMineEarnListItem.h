#pragma once

#include "RVGoodsSkuInfoItem.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>

// An order from which the user earns a bonus (my income, a member's orders).
struct RVMineEarnListItem {
    QString order_id;
    QString goods_id;
    QString sku_id;
    QString amount; // decimal text
    quint64 status = 0;
    QString fail_remark;
    QString settlement_time;
    QString grant_time;
    QString member_id;
    QString sku_image;
    QString sku_name;
    QString order_no;
    QString sku_spec_format;
    QString other_remark;
    QString username;
    QString nickname;
    QString headimg;
    QList<RVGoodsSkuInfoItem> skuList;

    // The spec values joined with "＋"; empty without any.
    [[nodiscard]] QString skuText() const;

    [[nodiscard]] static RVMineEarnListItem fromJson(const QJsonObject& object);
    // "sku_spec_format" as a JSON array or as text holding one; anything else: no values.
    [[nodiscard]] static QList<RVGoodsSkuInfoItem> skuListFrom(const QJsonValue& value);
    // The objects of the reply data's array under key; a reply that is not an object gives none.
    [[nodiscard]] static QList<QJsonObject> objectsUnder(const QVariant& data, const QString& key);
};
