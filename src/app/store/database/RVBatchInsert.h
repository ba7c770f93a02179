#pragma once

#include "RVDatabaseManager.h"

#include <memory>
#include <vector>

// How a batch writes its rows: plain inserts, inserts that replace a stored row with the same
// key, or plain inserts into a table emptied first within the same transaction.
enum class RVBatchWrite { Insert, InsertOrReplace, ClearThenInsert };

// The store's batch of rows: one transaction of the per-user database in which a row that is
// null or that the store refuses (its key is stored already) is skipped, its index noted in
// skipped, and the others commit. False, with nothing written, when nobody is signed in, when the
// table cannot be emptied or when the database closed under the batch.
template <typename Row>
bool RVInsertSkippingBadRows(const std::vector<std::shared_ptr<Row>>& rows, std::vector<size_t>* skipped,
                             orm::Table<Row> (*tableOn)(const std::shared_ptr<orm::Database>&),
                             RVBatchWrite write) {
    if (skipped) {
        skipped->clear();
    }
    return RVDatabaseManager::runUserTransaction([&](const std::shared_ptr<orm::Database>& database) {
        const orm::Table<Row> table = tableOn(database);
        if (write == RVBatchWrite::ClearThenInsert && !table.remove()) {
            return false;
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            const bool stored =
                rows[i] && (write == RVBatchWrite::InsertOrReplace ? table.insertOrReplace(*rows[i])
                                                                   : table.insert(*rows[i]));
            if (!stored) {
                if (!database->isOpen()) {
                    return false;
                }
                if (skipped) {
                    skipped->push_back(i);
                }
            }
        }
        return true;
    });
}
