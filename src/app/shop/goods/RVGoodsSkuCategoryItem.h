#pragma once

#include "RVGoodsSkuInfoItem.h"

#include <QJsonValue>
#include <QList>
#include <QString>

// One option (a colour, a size) with its values.
struct RVGoodsSkuCategoryItem {
    QString spec_id;
    QString spec_name;
    QList<RVGoodsSkuInfoItem> skuList; // "value"

    void clearSelected();
    [[nodiscard]] static RVGoodsSkuCategoryItem fromJson(const QJsonValue& value);
    // The option table, given as an array or as a text holding the JSON of one; anything
    // else gives none.
    [[nodiscard]] static QList<RVGoodsSkuCategoryItem> listFromSpecFormat(const QJsonValue& value);
};
