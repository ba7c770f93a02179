#pragma once

#include <QJsonArray>
#include <QtGlobal>

#include <algorithm>
#include <functional>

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

// One page of a list the control API answers, oldest first: the rows after the position `after`
// (the first row is at 1), at most `limit` of them (1 to kMaxRowsPerPage) and, past the first
// row, at most kMaxPageBytes of compact JSON. `last` is the position to ask after for the next.
struct RowPage {
    static constexpr qint64 kMaxRowsPerPage = 1000;
    static constexpr qint64 kMaxPageBytes = 8 * 1024 * 1024;

    QJsonArray rows;
    qint64 last = 0;
    bool more = false;
};

// Up to count rows from the position `from` (the first row is at 0), fewer at the end.
using RowReader = std::function<QJsonArray(qint64 from, qint64 count)>;

// limit: kMaxRowsPerPage when absent (0).
[[nodiscard]] RowPage rowPage(const QJsonArray& rows, qint64 after, qint64 limit = 0);
// The same page read a few rows at a time from a store, so that no more than the page and a few
// rows past it is held, whatever the store holds.
[[nodiscard]] RowPage rowPage(const RowReader& read, qint64 after, qint64 limit = 0);
