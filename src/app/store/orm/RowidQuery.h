#pragma once

#include "Binding.h"
#include "Table.h"

#include <memory>
#include <vector>

namespace orm {

// The row id SQLite keeps for every table that has no integer key of its own: it orders rows
// that agree on every other column the way they were stored.
inline const Column kRowid{QStringLiteral("rowid")};

// (columns...) < (values...) compared as SQLite row values, left to right: the condition that
// continues an ordering after a known row. columns and values have the same length.
[[nodiscard]] Expr rowValueBelow(const std::vector<Column>& columns, const std::vector<SqlValue>& values);

// The text of a query of the schema's columns and the row id after them.
[[nodiscard]] QString selectWithRowidSql(const Schema& schema, const QString& table, const Expr& where,
                                         const std::vector<Order>& orders);

// A record with the row id it is stored under.
template <class T> struct RecordWithRowid {
    std::shared_ptr<T> record;
    qint64 rowid = 0;
};

// The matching rows of table with their row ids, at most limit of them; none without a database.
template <class T>
[[nodiscard]] std::vector<RecordWithRowid<T>>
selectWithRowid(const Table<T>& table, const Binding<T>& binding, const Expr& where,
                const std::vector<Order>& orders, qint64 limit) {
    std::vector<RecordWithRowid<T>> records;
    if (!table) {
        return records;
    }
    SqlRow binds = where.binds();
    binds.emplace_back(limit);
    table.database()->query(selectWithRowidSql(binding.schema(), table.name(), where, orders) +
                                QStringLiteral(" LIMIT ?"),
                            binds, [&](const SqlRow& row) {
                                qint64 rowid = 0;
                                fromSql(row.back(), rowid);
                                records.push_back({binding.fromRow(row), rowid});
                            });
    return records;
}

} // namespace orm
