/*
 * Builds SQL fragments from a column name, with compared values kept apart as binds and never
 * written into the text. The six operators share compare() and differ only in the operator text.
 */
#include "Column.h"

namespace orm {

Expr Column::compare(const char* op, const SqlArg& value) const {
    // The operator brings its own spaces: comparing column type with 2 gives the quoted name, then
    // " = ?", with 2 as the bind. By SQL rules a comparison with a bound NULL is not true, even
    // for = and !=.
    return Expr(quoted(m_name) + QLatin1String(op) + QLatin1Char('?'), {value.value});
}

Expr Column::operator==(const SqlArg& value) const {
    return compare(" = ", value);
}
Expr Column::operator!=(const SqlArg& value) const {
    return compare(" != ", value);
}
Expr Column::operator<(const SqlArg& value) const {
    return compare(" < ", value);
}
Expr Column::operator<=(const SqlArg& value) const {
    return compare(" <= ", value);
}
Expr Column::operator>(const SqlArg& value) const {
    return compare(" > ", value);
}
Expr Column::operator>=(const SqlArg& value) const {
    return compare(" >= ", value);
}

Expr Column::in(const std::vector<SqlValue>& values) const {
    if (values.empty()) {
        // A constant false condition that needs no binds.
        return Expr(QStringLiteral("0"), {});
    }
    QString placeholders;
    // One character per mark and one per comma: three values give "?,?,?", five characters of the
    // six reserved.
    placeholders.reserve(int(values.size()) * 2);
    for (size_t i = 0; i < values.size(); ++i) {
        placeholders += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
    }
    return Expr(quoted(m_name) + QStringLiteral(" IN (") + placeholders + QLatin1Char(')'), values);
}

Expr Column::isZero() const {
    return Expr(quoted(m_name) + QStringLiteral(" = 0"), {});
}

Order Column::asc() const {
    return {quoted(m_name) + QStringLiteral(" ASC")};
}
Order Column::desc() const {
    return {quoted(m_name) + QStringLiteral(" DESC")};
}

} // namespace orm
