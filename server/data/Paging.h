#pragma once

#include <QtGlobal>

#include <algorithm>

// The rows [first, last) of one page out of rowCount rows, without overflow for any page number:
// a page past the end is empty, however large its number.
struct PageSpan {
    qsizetype first = 0;
    qsizetype last = 0;
};

// pageIndex counts from 0; limit must be at least 1.
[[nodiscard]] inline PageSpan pageSpan(qint64 pageIndex, qint64 limit, qsizetype rowCount) {
    if (pageIndex < 0 || limit < 1 || pageIndex > rowCount / limit) {
        return {rowCount, rowCount};
    }
    const qsizetype first = qsizetype(pageIndex * limit); // at most rowCount: no overflow
    return {first, first + qsizetype(std::min<qint64>(limit, rowCount - first))};
}
