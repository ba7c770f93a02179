#pragma once

#include "SqlValue.h"

#include <QString>

#include <vector>

namespace orm {

// A condition with its bound values. The text holds only column names, placeholders and the
// literal 0 of Column::isZero, never a value from outside.
class Expr {
public:
    Expr() = default;
    Expr(QString sql, std::vector<SqlValue> binds);

    [[nodiscard]] bool isEmpty() const { return m_sql.isEmpty(); }
    [[nodiscard]] const QString& sql() const { return m_sql; }
    [[nodiscard]] const std::vector<SqlValue>& binds() const { return m_binds; }

    Expr operator&&(const Expr& other) const;
    Expr operator||(const Expr& other) const;

private:
    Expr join(const Expr& other, const char* op) const;

    QString m_sql;
    std::vector<SqlValue> m_binds;
};

// A table, column or index name as an SQL identifier. Names come from the schemas, never from data.
[[nodiscard]] QString quoted(const QString& name);

// One ordering term.
struct Order {
    QString sql;
};

} // namespace orm
