/*
 * Turns a goods reply into list rows. rowsOfReply finds the array and passes its entries one by
 * one to fromJson, which copies the values into a fresh item. Neither keeps any state.
 */
#include "RVHomePageListItem.h"

#include "JsonReader.h"

#include <QJsonArray>

RVHomePageListItem RVHomePageListItem::fromJson(const QJsonValue& value) {
    const JsonReader reader(value.toObject());
    RVHomePageListItem item;
    // Pairs each key with the address of its field in the local item, so a new text field needs
    // one more line here. isOwn is a bool and is read apart.
    const std::pair<const char*, QString*> texts[] = {
        {"sku_id", &item.skuId},
        {"goods_id", &item.goodsId},
        {"sku_name", &item.skuName},
        {"award_rate", &item.awardRate},
        {"lower_rate", &item.lowerRate},
        {"least_award", &item.leastAward},
        {"sku_image", &item.skuImage},
        {"goods_name", &item.goodsName},
        {"introduction", &item.introduction},
        {"keywords", &item.keywords},
        {"unit", &item.unit},
        {"price", &item.price},
        {"market_price", &item.marketPrice},
        {"discount_price", &item.discountPrice},
        {"stock", &item.stock},
        {"sale_num", &item.saleNum},
    };
    for (const auto& [key, field] : texts) {
        reader.read(QLatin1String(key), *field);
    }
    reader.read(QStringLiteral("is_own"), item.isOwn);
    for (const QJsonValue& address : reader.value(QStringLiteral("goods_image")).toArray()) {
        QString text;
        // An address that cannot be turned into text is left out, so the list may be shorter than
        // the JSON array.
        if (JsonReader::toText(address, text)) {
            item.goodsImageList.append(text);
        }
    }
    return item;
}

QList<RVHomePageListItem> RVHomePageListItem::rowsOfReply(const QJsonValue& data) {
    QList<RVHomePageListItem> rows;
    for (const QJsonValue& entry :
         JsonReader(data.toObject()).value(QStringLiteral("goods.list")).toArray()) {
        // Entries are not filtered: the result has as many rows as the array, in the same order.
        rows.append(fromJson(entry));
    }
    return rows;
}
