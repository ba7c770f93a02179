#pragma once

#include <QByteArray>
#include <QString>

#include <concepts>
#include <variant>
#include <vector>

namespace orm {

// One SQLite value: NULL, integer, real, text or blob.
using SqlValue = std::variant<std::monostate, qint64, double, QString, QByteArray>;

using SqlRow = std::vector<SqlValue>;

enum class ColumnType { Integer, Real, Text, Blob };

// An argument of a condition: any integer, a real, a text or a blob, always bound.
struct SqlArg {
    template <std::integral I> SqlArg(I number) : value(static_cast<qint64>(number)) {}
    SqlArg(double number) : value(number) {}
    SqlArg(const QString& text) : value(text) {}
    SqlArg(const char* text) : value(QString::fromUtf8(text)) {}
    SqlArg(const QByteArray& blob) : value(blob) {}
    SqlValue value;
};

} // namespace orm
