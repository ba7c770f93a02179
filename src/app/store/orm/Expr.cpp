/*
 * Builds conditions as SQL text while their bound values travel beside it in placeholder order.
 */
#include "Expr.h"

namespace orm {

QString quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

Expr::Expr(QString sql, std::vector<SqlValue> binds) : m_sql(std::move(sql)), m_binds(std::move(binds)) {}

Expr Expr::operator&&(const Expr& other) const {
    return join(other, " AND ");
}

Expr Expr::operator||(const Expr& other) const {
    return join(other, " OR ");
}

Expr Expr::join(const Expr& other, const char* op) const {
    if (isEmpty()) {
        return other;
    }
    if (other.isEmpty()) {
        return *this;
    }
    // Left values go first because placeholders bind by position: a=? with 1 joined to b=? with 2
    // gives (a=? AND b=?) bound to 1, 2.
    std::vector<SqlValue> binds = m_binds;
    binds.insert(binds.end(), other.m_binds.begin(), other.m_binds.end());
    return Expr(QLatin1Char('(') + m_sql + QLatin1String(op) + other.m_sql + QLatin1Char(')'),
                std::move(binds));
}

} // namespace orm
