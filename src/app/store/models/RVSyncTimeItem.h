#pragma once

#include "orm/Binding.h"

#include <QString>

#include <memory>

// The server time of the last complete sync of one kind of data (1 the seller's customer
// list, 2 the user's friend list), keyed by type in "SyncTimeTable".
struct RVSyncTimeItem {
    quint64 type = 0;
    QString time;

    [[nodiscard]] static std::shared_ptr<RVSyncTimeItem> factoryWithType(quint64 type, const QString& time);
    static const orm::Binding<RVSyncTimeItem>& binding();

    // Column handles for conditions, orders and update lists.
    struct Columns {
        static inline const orm::Column type{QStringLiteral("type")};
        static inline const orm::Column time{QStringLiteral("time")};
    };
};
