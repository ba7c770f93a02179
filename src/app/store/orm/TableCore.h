#pragma once

#include "Database.h"
#include "Expr.h"
#include "InsertOutcome.h"
#include "Schema.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace orm {

struct TableStatements;

// The untyped half of a table handle: builds the statements from the schema (names only,
// every value bound) and runs them on the database. A handle without a database is null:
// reads give nothing, writes fail with a warning.
class TableCore {
public:
    TableCore() = default;
    TableCore(std::shared_ptr<Database> database, QString name, const Schema* schema);

    [[nodiscard]] bool isNull() const { return m_database == nullptr; }
    [[nodiscard]] const QString& name() const { return m_name; }
    [[nodiscard]] const Schema* schema() const { return m_schema; }
    [[nodiscard]] Database* database() const { return m_database.get(); }

    // Creates the table and its indexes; an existing table is left as it is.
    bool create() const;
    bool insertRow(const SqlRow& row, bool replace) const;
    InsertOutcome insertRowIfAbsent(const SqlRow& row) const;
    bool update(const QStringList& columns, const SqlRow& values, const Expr& where) const;
    bool remove(const Expr& where) const;
    // Reads the schema's columns of the matching rows; limit < 0 means no limit. The columns
    // named in leftOut are not read: each comes as NULL, so a long value that a caller does not
    // need is never loaded.
    bool select(const Expr& where, const std::vector<Order>& orders, qint64 limit, qint64 offset,
                const std::function<void(const SqlRow&)>& onRow, const QStringList& leftOut = {}) const;

private:
    bool refuseWrite(const char* what) const;

    std::shared_ptr<Database> m_database;
    QString m_name;
    const Schema* m_schema = nullptr;
    // Shared by every handle of the table: a handle is made per call, and the database finds
    // its prepared statement again by the very same text.
    std::shared_ptr<const TableStatements> m_statements;
};

} // namespace orm
