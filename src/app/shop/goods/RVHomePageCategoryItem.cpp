/*
 * Reads goods categories from JSON and puts a fixed entry for all goods before them, so a list
 * from listWithAllFirst is never empty.
 */
#include "RVHomePageCategoryItem.h"

#include "JsonReader.h"

#include <QJsonArray>

RVHomePageCategoryItem RVHomePageCategoryItem::fromJson(const QJsonValue& value) {
    const JsonReader reader(value.toObject());
    RVHomePageCategoryItem item;
    reader.read(QStringLiteral("category_id"), item.categoryId);
    reader.read(QStringLiteral("category_name"), item.categoryName);
    reader.read(QStringLiteral("short_name"), item.categoryShortName);
    return item;
}

RVHomePageCategoryItem RVHomePageCategoryItem::allGoods() {
    // The values follow the order of the struct's fields: id, name, short name.
    return RVHomePageCategoryItem{QString(""), QStringLiteral("全部"), {}};
}

QList<RVHomePageCategoryItem> RVHomePageCategoryItem::listWithAllFirst(const QJsonValue& array) {
    // Starts with one element, so entry i of the array ends up at index i + 1.
    QList<RVHomePageCategoryItem> list{allGoods()};
    for (const QJsonValue& entry : array.toArray()) {
        list.append(fromJson(entry));
    }
    return list;
}
