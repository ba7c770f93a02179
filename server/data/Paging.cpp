#include "Paging.h"

#include <QJsonDocument>
#include <QJsonObject>

RowPage rowPage(const QJsonArray& rows, qint64 after, qint64 limit) {
    const qint64 first = std::clamp<qint64>(after, 0, rows.size());
    const auto read = [&rows](qint64 from, qint64 count) {
        QJsonArray part;
        for (qint64 i = from; i < std::min<qint64>(from + count, rows.size()); ++i) {
            part.append(rows.at(i));
        }
        return part;
    };
    return rowPage(read, first, limit);
}

RowPage rowPage(const RowReader& read, qint64 after, qint64 limit) {
    // Rows can be megabytes each: a few at a time keeps a page of small ones quick and one of
    // large ones within its bytes.
    constexpr qint64 kRowsPerRead = 16;
    limit = limit <= 0 ? RowPage::kMaxRowsPerPage : std::min(limit, RowPage::kMaxRowsPerPage);
    RowPage page;
    page.last = std::max<qint64>(after, 0);
    qint64 bytes = 0;
    for (;;) {
        // One row past the page tells whether there is more.
        const qint64 asked = std::min(kRowsPerRead, limit - page.rows.size() + 1);
        const QJsonArray batch = read(page.last, asked);
        for (const QJsonValue& row : batch) {
            bytes += QJsonDocument(QJsonArray{row}).toJson(QJsonDocument::Compact).size();
            if (page.rows.size() == limit || (!page.rows.isEmpty() && bytes > RowPage::kMaxPageBytes)) {
                page.more = true;
                return page;
            }
            page.rows.append(row);
            ++page.last;
        }
        if (batch.size() < asked) {
            return page;
        }
    }
}
