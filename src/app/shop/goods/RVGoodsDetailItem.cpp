/*
 * Turns the reply's JSON into an RVGoodsDetailItem by reading three nested objects through
 * JsonReader. A part that is absent or not an object is read as an empty object instead of
 * stopping the parse. The option table sits in the SKU's object but is stored in infoItem, where
 * the controller keeps the user's choice as well.
 */
#include "RVGoodsDetailItem.h"

#include "JsonReader.h"

#include <QJsonArray>

namespace {

// Keeps the array's order and skips entries that toText refuses, so the list can be shorter than
// the array. A value that is not an array gives an empty list.
QStringList texts(const QJsonValue& value) {
    QStringList list;
    for (const QJsonValue& entry : value.toArray()) {
        QString text;
        if (JsonReader::toText(entry, text)) {
            list.append(text);
        }
    }
    return list;
}

// The pointers lead into the caller's item and are used only during the call.
void readTexts(const JsonReader& reader, std::initializer_list<std::pair<const char*, QString*>> fields) {
    for (const auto& [key, field] : fields) {
        reader.read(QLatin1String(key), *field);
    }
}

} // namespace

RVGoodsDetailItem RVGoodsDetailItem::fromJson(const QJsonValue& data) {
    const QJsonObject object = data.toObject();
    RVGoodsDetailItem item;

    const JsonReader sku(object.value(QStringLiteral("goods_sku_detail")).toObject());
    RVGoodsSkuItem& s = item.skuItem;
    readTexts(sku, {{"sku_id", &s.sku_id},
                    {"goods_id", &s.goods_id},
                    {"sku_name", &s.sku_name},
                    {"price", &s.price},
                    {"market_price", &s.market_price},
                    {"discount_price", &s.discount_price},
                    {"sku_image", &s.sku_image},
                    {"award", &s.award}});
    s.sku_images = texts(sku.value(QStringLiteral("sku_images")));

    const JsonReader info(object.value(QStringLiteral("goods_info")).toObject());
    RVGoodsInfoItem& i = item.infoItem;
    readTexts(info, {{"goods_id", &i.goods_id},
                     {"goods_name", &i.goods_name},
                     {"introduction", &i.introduction},
                     {"price", &i.price},
                     {"market_price", &i.market_price}});
    i.goods_image = texts(info.value(QStringLiteral("goods_image")));
    i.goodsSkuList =
        RVGoodsSkuCategoryItem::listFromSpecFormat(sku.value(QStringLiteral("goods_spec_format")));

    const JsonReader shop(object.value(QStringLiteral("shop_info")).toObject());
    RVGoodsShopItem& p = item.shopItem;
    readTexts(shop, {{"site_id", &p.siteId},
                     {"site_name", &p.siteName},
                     {"logo", &p.logo},
                     {"avatar", &p.avatar},
                     {"seo_description", &p.seoDescription}});
    // Read on its own because readTexts takes only QString targets and this one is a bool.
    shop.read(QStringLiteral("is_own"), p.isOwn);
    return item;
}
