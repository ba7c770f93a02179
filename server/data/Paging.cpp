#include "Paging.h"

#include <QJsonDocument>
#include <QJsonObject>

RowPage rowPage(const QJsonArray& rows, qint64 after, qint64 limit) {
    limit = limit <= 0 ? RowPage::kMaxRowsPerPage : std::min(limit, RowPage::kMaxRowsPerPage);
    RowPage page;
    page.last = std::clamp<qint64>(after, 0, rows.size());
    qint64 bytes = 0;
    while (page.last < rows.size() && page.rows.size() < limit) {
        const QJsonValue row = rows.at(page.last);
        bytes += QJsonDocument(QJsonArray{row}).toJson(QJsonDocument::Compact).size();
        if (!page.rows.isEmpty() && bytes > RowPage::kMaxPageBytes) {
            break;
        }
        page.rows.append(row);
        ++page.last;
    }
    page.more = page.last < rows.size();
    return page;
}
