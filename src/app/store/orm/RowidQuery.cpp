/*
 * Builds the SQL text for reads that also return the row id, and the condition that resumes such a
 * read after a known row.
 */
#include "RowidQuery.h"

#include <QStringList>

namespace orm {

Expr rowValueBelow(const std::vector<Column>& columns, const std::vector<SqlValue>& values) {
    Q_ASSERT(!columns.empty() && columns.size() == values.size());
    QStringList names;
    QStringList placeholders;
    for (const auto& column : columns) {
        names << quoted(column.name());
        placeholders << QStringLiteral("?");
    }
    // Columns a, b with values 5, 9 give (a,b)<(?,?): a=5, b=8 matches, and so does a=4 with b=20,
    // which suits an order descending on both.
    return Expr(QLatin1Char('(') + names.join(QLatin1Char(',')) + QStringLiteral(")<(") +
                    placeholders.join(QLatin1Char(',')) + QLatin1Char(')'),
                values);
}

QString selectWithRowidSql(const Schema& schema, const QString& table, const Expr& where,
                           const std::vector<Order>& orders) {
    // The row id comes last so that selectWithRowid can take it from row.back().
    QString sql = QStringLiteral("SELECT ") + schema.quotedColumns + QLatin1Char(',') +
                  quoted(kRowid.name()) + QStringLiteral(" FROM ") + quoted(table);
    if (!where.isEmpty()) {
        sql += QStringLiteral(" WHERE ") + where.sql();
    }
    QStringList terms;
    for (const auto& order : orders) {
        terms << order.sql;
    }
    if (!terms.isEmpty()) {
        sql += QStringLiteral(" ORDER BY ") + terms.join(QLatin1Char(','));
    }
    return sql;
}

} // namespace orm
