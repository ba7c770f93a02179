/*
 * Makes sync-time records and binds them with type as the primary key, so the table can hold one
 * time for each kind of data.
 */
#include "RVSyncTimeItem.h"

std::shared_ptr<RVSyncTimeItem> RVSyncTimeItem::factoryWithType(quint64 type, const QString& time) {
    auto item = std::make_shared<RVSyncTimeItem>();
    item->type = type;
    item->time = time;
    return item;
}

const orm::Binding<RVSyncTimeItem>& RVSyncTimeItem::binding() {
    using T = RVSyncTimeItem;
    static const orm::Binding<T> instance({orm::field("type", &T::type), orm::field("time", &T::time)},
                                          {QStringLiteral("type")});
    return instance;
}
