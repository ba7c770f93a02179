#pragma once

#include "RVSyncTimeItem.h"

#include <memory>

// The last sync time of each kind of synchronised data, in "SyncTimeTable".
class RVSyncTimeDBHelper {
public:
    // Stores the record, replacing the row of the same type.
    static bool insertOrReplaceAccount(const RVSyncTimeItem& item);
    [[nodiscard]] static std::shared_ptr<RVSyncTimeItem> selectWithMethod(quint64 type);
};
