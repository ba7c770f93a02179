#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

// One value of an option (a chip of the chooser).
struct RVGoodsSkuInfoItem {
    QString spec_id;
    QString spec_name;
    QString spec_value_id;
    QString spec_value_name; // the chip's title
    QString image;
    bool selected = false;
    QString sku_id; // the SKU to show when this value is chosen

    [[nodiscard]] static RVGoodsSkuInfoItem fromJson(const QJsonValue& value);
};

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
