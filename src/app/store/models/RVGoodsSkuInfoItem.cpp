/*
 * Decodes one goods option value from JSON into a plain value object.
 */
#include "RVGoodsSkuInfoItem.h"

#include "JsonReader.h"

// A value that is not an object becomes an empty one in toObject(), so the caller still gets an
// item back and no sign of the failure.
RVGoodsSkuInfoItem RVGoodsSkuInfoItem::fromJson(const QJsonValue& value) {
    const JsonReader reader(value.toObject());
    RVGoodsSkuInfoItem item;
    reader.read(QStringLiteral("spec_id"), item.spec_id);
    reader.read(QStringLiteral("spec_name"), item.spec_name);
    reader.read(QStringLiteral("spec_value_id"), item.spec_value_id);
    reader.read(QStringLiteral("spec_value_name"), item.spec_value_name);
    reader.read(QStringLiteral("image"), item.image);
    reader.read(QStringLiteral("selected"), item.selected);
    reader.read(QStringLiteral("sku_id"), item.sku_id);
    return item;
}
