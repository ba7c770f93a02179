/*
 * Reads the option table of a goods into categories, each with its list of values.
 * listFromSpecFormat accepts both forms of the table and hands each object to fromJson, which in
 * turn reads the values.
 */
#include "RVGoodsSkuCategoryItem.h"

#include "JsonReader.h"

#include <QJsonArray>
#include <QJsonDocument>

void RVGoodsSkuCategoryItem::clearSelected() {
    // The reference matters: a copy would leave the stored values selected.
    for (RVGoodsSkuInfoItem& value : skuList) {
        value.selected = false;
    }
}

RVGoodsSkuCategoryItem RVGoodsSkuCategoryItem::fromJson(const QJsonValue& value) {
    const JsonReader reader(value.toObject());
    RVGoodsSkuCategoryItem item;
    reader.read(QStringLiteral("spec_id"), item.spec_id);
    reader.read(QStringLiteral("spec_name"), item.spec_name);
    // A missing "value", or one that is not an array, leaves skuList empty.
    for (const QJsonValue& entry : reader.value(QStringLiteral("value")).toArray()) {
        item.skuList.append(RVGoodsSkuInfoItem::fromJson(entry));
    }
    return item;
}

QList<RVGoodsSkuCategoryItem> RVGoodsSkuCategoryItem::listFromSpecFormat(const QJsonValue& value) {
    QJsonArray array = value.toArray();
    if (value.isString()) {
        // A text that is not valid JSON, or holds an object, gives an empty array here.
        array = QJsonDocument::fromJson(value.toString().toUtf8()).array();
    }
    QList<RVGoodsSkuCategoryItem> list;
    for (const QJsonValue& entry : array) {
        if (entry.isObject()) {
            list.append(fromJson(entry));
        }
    }
    return list;
}
