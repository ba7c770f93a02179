#pragma once

#include <QJsonValue>
#include <QString>

// One value of a goods option (a colour, a size): a chip of the goods chooser, and a chosen
// option as the order lists carry it. One type for both, so the shop and the earnings pages agree.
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
