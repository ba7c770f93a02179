/*
 * Turns one JSON object into a list item, reading each field under a key spelled like the field.
 * Both amounts stay decimal text, so nothing is rounded at this stage.
 */
#include "RVMinePromoteListItem.h"

#include "JsonReader.h"

RVMinePromoteListItem RVMinePromoteListItem::fromJson(const QJsonObject& object) {
    const JsonReader json(object);
    RVMinePromoteListItem item;
    json.read(QStringLiteral("spread_id"), item.spread_id);
    json.read(QStringLiteral("member_id"), item.member_id);
    json.read(QStringLiteral("total_order"), item.total_order);
    json.read(QStringLiteral("total_amount"), item.total_amount);
    json.read(QStringLiteral("amount_invalid"), item.amount_invalid);
    json.read(QStringLiteral("nickname"), item.nickname);
    json.read(QStringLiteral("headimg"), item.headimg);
    return item;
}
