/*
 * Names one row or item by section and position, with ordering and hashing, so it can serve as a
 * map or hash key.
 */
#pragma once

#include <QtGlobal>

#include <compare>

// A row (table) or item (collection) inside a section.
struct IndexPath {
    int section = 0;
    int row = 0;

    [[nodiscard]] int item() const { return row; }
    static IndexPath forItem(int item, int section) { return {section, item}; }
    static IndexPath forRow(int row, int section) { return {section, row}; }

    // Compares section first, then row: {0, 9} comes before {1, 0}.
    friend auto operator<=>(const IndexPath&, const IndexPath&) = default;
};

inline size_t qHash(const IndexPath& path, size_t seed = 0) {
    return qHashMulti(seed, path.section, path.row);
}
