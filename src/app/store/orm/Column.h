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
    // The column is 0, written as a literal: SQLite uses a partial index "WHERE column = 0" only
    // for a query that says the same in its text, not through a bound value.
    [[nodiscard]] Expr isZero() const;

    [[nodiscard]] Order asc() const;
    [[nodiscard]] Order desc() const;

private:
    [[nodiscard]] Expr compare(const char* op, const SqlArg& value) const;

    QString m_name;
};

} // namespace orm
