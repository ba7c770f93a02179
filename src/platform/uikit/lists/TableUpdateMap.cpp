/*
 * Works out where old sections and rows end up after a batch of changes. build() maps sections
 * first, then the rows of each surviving section, and checks the batch against the old and new
 * counts as it goes. The lookups then translate old positions through those maps, giving nullopt
 * for what is gone. Their answers count only after build() has returned true.
 */
#include "TableUpdateMap.h"

namespace {

// Survivors fill, in order, the new positions that are not insertions.
std::vector<int> fillSurvivors(int oldCount, const std::set<int>& removed, int newCount,
                               const std::set<int>& added, bool* ok) {
    // `ok` is only ever lowered here, so the caller must start it at true.
    std::vector<int> map(size_t(std::max(0, oldCount)), -1);
    int survivors = 0;
    for (int i = 0; i < oldCount; ++i) {
        survivors += removed.count(i) ? 0 : 1;
    }
    for (int index : added) {
        if (index < 0 || index >= newCount) {
            *ok = false;
        }
    }
    for (int index : removed) {
        if (index < 0 || index >= oldCount) {
            *ok = false;
        }
    }
    // Taking row 1 from 5 and adding rows 0 and 3 must leave 6: 4 survivors plus 2 additions.
    if (survivors + int(added.size()) != newCount) {
        *ok = false;
    }
    if (!*ok) {
        return map;
    }
    int next = 0;
    for (int i = 0; i < oldCount; ++i) {
        if (removed.count(i)) {
            continue;
        }
        // Steps over slots taken by insertions. In the example of 5 rows, with 1 removed and 0 and
        // 3 added, the map becomes {1, -1, 2, 4, 5}. The count check above ensures that each
        // survivor finds a slot below newCount.
        while (added.count(next)) {
            ++next;
        }
        map[size_t(i)] = next++;
    }
    return map;
}

} // namespace

bool TableUpdateMap::build(const TableUpdateBatch& batch, const std::vector<int>& oldRowCounts,
                           const std::vector<int>& newRowCounts) {
    bool ok = true;
    m_sectionMap = fillSurvivors(int(oldRowCounts.size()), batch.deletedSections, int(newRowCounts.size()),
                                 batch.insertedSections, &ok);
    if (!ok) {
        // The section map is already overwritten here while the row maps are still those of an
        // earlier build, so the object must not be queried after a false.
        return false;
    }
    m_reloadedSections = batch.reloadedSections;
    m_reloadedRows = batch.reloadedRows;
    m_rowMaps.assign(oldRowCounts.size(), {});
    for (size_t oldSection = 0; oldSection < oldRowCounts.size(); ++oldSection) {
        const int newSection = m_sectionMap[oldSection];
        if (newSection < 0) {
            // A deleted section keeps an empty row map, and row deletions named inside it are
            // ignored.
            continue;
        }
        std::set<int> removed;
        for (const IndexPath& path : batch.deletedRows) {
            if (path.section == int(oldSection)) {
                removed.insert(path.row);
            }
        }
        std::set<int> added;
        for (const IndexPath& path : batch.insertedRows) {
            // Insertions are matched by the new section number, deletions above by the old one,
            // because a section may have moved.
            if (path.section == newSection) {
                added.insert(path.row);
            }
        }
        const int oldCount = oldRowCounts[oldSection];
        const int newCount = newRowCounts[size_t(newSection)];
        if (batch.reloadedSections.count(int(oldSection))) {
            // A reloaded section may change its row count freely: every row is asked again.
            m_rowMaps[oldSection].assign(size_t(oldCount), -1);
            for (int i = 0; i < std::min(oldCount, newCount); ++i) {
                // Rows keep their index as far as both counts reach: 5 old rows and 3 new ones
                // give {0, 1, 2, -1, -1}. Row insertions and deletions for this section are not
                // compared with its counts.
                m_rowMaps[oldSection][size_t(i)] = i;
            }
            continue;
        }
        m_rowMaps[oldSection] = fillSurvivors(oldCount, removed, newCount, added, &ok);
        if (!ok) {
            return false;
        }
    }
    for (const IndexPath& path : batch.reloadedRows) {
        // Reloaded rows carry old positions, so they are checked against the old counts.
        if (path.section < 0 || path.section >= int(oldRowCounts.size()) || path.row < 0 ||
            path.row >= oldRowCounts[size_t(path.section)]) {
            return false;
        }
    }
    // Rows inserted into sections that exist only now are covered by the section count check.
    for (const IndexPath& path : batch.insertedRows) {
        if (path.section < 0 || path.section >= int(newRowCounts.size())) {
            return false;
        }
    }
    return true;
}

std::optional<int> TableUpdateMap::newSection(int oldSection) const {
    // A section number out of range gives the same answer as a deleted section.
    if (oldSection < 0 || oldSection >= int(m_sectionMap.size()) || m_sectionMap[size_t(oldSection)] < 0) {
        return std::nullopt;
    }
    return m_sectionMap[size_t(oldSection)];
}

std::optional<IndexPath> TableUpdateMap::newPath(const IndexPath& old) const {
    const auto section = newSection(old.section);
    if (!section) {
        return std::nullopt;
    }
    // A successful newSection() has already proved the index, since build() gives both maps one
    // entry per old section.
    const auto& rows = m_rowMaps[size_t(old.section)];
    if (old.row < 0 || old.row >= int(rows.size()) || rows[size_t(old.row)] < 0) {
        return std::nullopt;
    }
    return IndexPath{*section, rows[size_t(old.row)]};
}

bool TableUpdateMap::isReloaded(const IndexPath& old) const {
    return m_reloadedSections.count(old.section) > 0 || m_reloadedRows.count(old) > 0;
}
