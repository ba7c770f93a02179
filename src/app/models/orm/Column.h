#pragma once

#include "Expr.h"

#include <QString>

#include <vector>

namespace orm {

// The handle of one column, from which queries build conditions, orders and update lists.
class Column {
public:
    explicit Column(QString name) : m_name(std::move(name)) {}
    [[nodiscard]] const QString& name() const { return m_name; }

    Expr operator==(const SqlArg& value) const;
    Expr operator!=(const SqlArg& value) const;
    Expr operator<(const SqlArg& value) const;
    Expr operator<=(const SqlArg& value) const;
    Expr operator>(const SqlArg& value) const;
    Expr operator>=(const SqlArg& value) const;
    // An empty list matches nothing.
    [[nodiscard]] Expr in(const std::vector<SqlValue>& values) const;

    [[nodiscard]] Order asc() const;
    [[nodiscard]] Order desc() const;

private:
    [[nodiscard]] Expr compare(const char* op, const SqlArg& value) const;

    QString m_name;
};

// The row id SQLite keeps for every table that has no integer key of its own: it orders rows
// that agree on every other column the way they were stored.
inline const Column kRowid{QStringLiteral("rowid")};

// (columns...) < (values...) compared as SQLite row values, left to right: the condition that
// continues an ordering after a known row. columns and values have the same length.
[[nodiscard]] Expr rowValueBelow(const std::vector<Column>& columns, const std::vector<SqlValue>& values);

} // namespace orm
