/*
 * Builds a balance movement from a JSON object by reading each key into the field of the same
 * name.
 */
#include "RVInOutListItem.h"

#include "JsonReader.h"

RVInOutListItem RVInOutListItem::fromJson(const QJsonObject& object) {
    const JsonReader json(object);
    // Both type and op_type start at 0, a value that RVInOutListCell shows without a sign or a
    // remark.
    RVInOutListItem item;
    json.read(QStringLiteral("income_id"), item.income_id);
    json.read(QStringLiteral("type"), item.type);
    json.read(QStringLiteral("op_type"), item.op_type);
    json.read(QStringLiteral("title"), item.title);
    json.read(QStringLiteral("money"), item.money);
    json.read(QStringLiteral("amount"), item.amount);
    json.read(QStringLiteral("remark"), item.remark);
    json.read(QStringLiteral("add_time"), item.add_time);
    return item;
}
