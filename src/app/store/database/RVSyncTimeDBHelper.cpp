/*
 * Writes and looks up sync times in the user's table through RVDatabaseManager.
 */
#include "RVSyncTimeDBHelper.h"

#include "RVDatabaseManager.h"

bool RVSyncTimeDBHelper::insertOrReplaceAccount(const RVSyncTimeItem& item) {
    return RVDatabaseManager::userTableOfSyncTime().insertOrReplace(item);
}

std::shared_ptr<RVSyncTimeItem> RVSyncTimeDBHelper::selectWithMethod(quint64 type) {
    const auto rows = RVDatabaseManager::userTableOfSyncTime().select(RVSyncTimeItem::Columns::type == type);
    // Null means nothing is stored for this type, so callers must check.
    return rows.empty() ? nullptr : rows.back();
}
