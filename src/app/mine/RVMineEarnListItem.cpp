/*
 * Turns reply data into order items in two steps: objectsUnder picks the objects out of the reply,
 * then fromJson reads one of them into an item. The sku specification is kept both as text and as
 * a parsed list, and skuText builds its line from the list alone.
 */
#include "RVMineEarnListItem.h"

#include "JsonReader.h"

#include <QJsonArray>
#include <QJsonDocument>

QString RVMineEarnListItem::skuText() const {
    QStringList values;
    for (const RVGoodsSkuInfoItem& value : skuList) {
        values << value.spec_value_name;
    }
    // The values "红" and "XL" give "红＋XL"; a single value gets no separator.
    return values.join(QStringLiteral("＋"));
}

QList<RVGoodsSkuInfoItem> RVMineEarnListItem::skuListFrom(const QJsonValue& value) {
    // toArray gives an empty array for any value that is not an array, so text is parsed
    // separately. Text that is not valid JSON, or whose top level is not an array, also ends as an
    // empty list.
    QJsonArray array = value.toArray();
    if (value.isString()) {
        array = QJsonDocument::fromJson(value.toString().toUtf8()).array();
    }
    QList<RVGoodsSkuInfoItem> list;
    for (const QJsonValue& element : array) {
        list << RVGoodsSkuInfoItem::fromJson(element);
    }
    return list;
}

RVMineEarnListItem RVMineEarnListItem::fromJson(const QJsonObject& object) {
    const JsonReader json(object);
    RVMineEarnListItem item;
    json.read(QStringLiteral("order_id"), item.order_id);
    json.read(QStringLiteral("goods_id"), item.goods_id);
    json.read(QStringLiteral("sku_id"), item.sku_id);
    json.read(QStringLiteral("amount"), item.amount);
    json.read(QStringLiteral("status"), item.status);
    json.read(QStringLiteral("fail_remark"), item.fail_remark);
    json.read(QStringLiteral("settlement_time"), item.settlement_time);
    json.read(QStringLiteral("grant_time"), item.grant_time);
    json.read(QStringLiteral("member_info.member_id"), item.member_id);
    json.read(QStringLiteral("member_info.username"), item.username);
    json.read(QStringLiteral("member_info.nickname"), item.nickname);
    json.read(QStringLiteral("member_info.headimg"), item.headimg);
    json.read(QStringLiteral("sku_image"), item.sku_image);
    json.read(QStringLiteral("sku_name"), item.sku_name);
    json.read(QStringLiteral("order_no"), item.order_no);
    json.read(QStringLiteral("other_remark"), item.other_remark);
    // Text is kept unchanged and an array is written back as compact JSON; a missing key gives
    // "[]" here and an empty skuList.
    const QJsonValue spec = object.value(QStringLiteral("sku_spec_format"));
    item.sku_spec_format =
        spec.isString() ? spec.toString()
                        : QString::fromUtf8(QJsonDocument(spec.toArray()).toJson(QJsonDocument::Compact));
    item.skuList = skuListFrom(spec);
    return item;
}

QList<QJsonObject> RVMineEarnListItem::objectsUnder(const QVariant& data, const QString& key) {
    QList<QJsonObject> objects;
    const auto object = JsonReader::objectFrom(data);
    if (!object) {
        return objects;
    }
    for (const QJsonValue& element : object->value(key).toArray()) {
        // Other elements are skipped, so an array of one object and one null gives one row, and
        // takeRows counts one.
        if (element.isObject()) {
            objects << element.toObject();
        }
    }
    return objects;
}
