#pragma once

#include "IndexPath.h"

#include <map>
#include <optional>
#include <set>
#include <vector>

// One batch of structural changes: deletions and reloads name old positions, insertions new ones.
struct TableUpdateBatch {
    std::set<int> deletedSections;
    std::set<int> insertedSections;
    std::set<int> reloadedSections;
    std::set<IndexPath> deletedRows;
    std::set<IndexPath> insertedRows;
    std::set<IndexPath> reloadedRows;

    [[nodiscard]] bool empty() const {
        return deletedSections.empty() && insertedSections.empty() && reloadedSections.empty() &&
               deletedRows.empty() && insertedRows.empty() && reloadedRows.empty();
    }
};

// Where each old row went after a batch. build() refuses a batch whose counts do not add up
// to what the data source now reports, so the caller can fall back to a full reload.
class TableUpdateMap {
public:
    bool build(const TableUpdateBatch& batch, const std::vector<int>& oldRowCounts,
               const std::vector<int>& newRowCounts);

    // nullopt when the row was deleted (or its section was).
    [[nodiscard]] std::optional<IndexPath> newPath(const IndexPath& old) const;
    [[nodiscard]] std::optional<int> newSection(int oldSection) const;
    // The row's cell must be asked again: reloaded rows and rows of reloaded sections.
    [[nodiscard]] bool isReloaded(const IndexPath& old) const;

private:
    std::vector<int> m_sectionMap;           // old section -> new, or -1
    std::vector<std::vector<int>> m_rowMaps; // old section -> old row -> new row, or -1
    std::set<int> m_reloadedSections;
    std::set<IndexPath> m_reloadedRows;
};
