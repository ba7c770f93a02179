#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <map>

// Keeps a table keyed by what any caller may name (a phone, a job, a token) about as large as what
// is still live in it: each time the table has doubled since its last sweep, the entries that are
// over go. The cost per entry stays constant over time.
class GrowthSweep {
public:
    // After an insert: erases the entries for which `over(value)` holds, when the time has come.
    template <typename Key, typename Value, typename Over>
    void afterInsert(std::map<Key, Value>& table, Over over) {
        if (table.size() < m_sweepAt) {
            return;
        }
        for (auto entry = table.begin(); entry != table.end();) {
            entry = over(entry->second) ? table.erase(entry) : std::next(entry);
        }
        m_sweepAt = std::max(kFirstSweep, 2 * table.size());
    }

    static constexpr std::size_t kFirstSweep = 1024;

private:
    std::size_t m_sweepAt = kFirstSweep;
};
