/*
 * Converts record fields to SQLite values and back, with the overload chosen by the field's C++
 * type. Reading goes by what the value actually holds, so a number kept as text still fills an
 * integer field, and a value that cannot be converted yields zero or an empty result instead of an
 * error. The integer and bool readers share sqlToInt64, while the map and list readers share
 * documentOf.
 */
#include "SqlCodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace orm {

// The pointer only selects the overload and is not read, so a null pointer of the right type is
// enough.
ColumnType columnTypeOf(const int*) {
    return ColumnType::Integer;
}
ColumnType columnTypeOf(const qint64*) {
    return ColumnType::Integer;
}
ColumnType columnTypeOf(const quint64*) {
    return ColumnType::Integer;
}
ColumnType columnTypeOf(const bool*) {
    return ColumnType::Integer;
}
ColumnType columnTypeOf(const double*) {
    return ColumnType::Real;
}
ColumnType columnTypeOf(const QString*) {
    return ColumnType::Text;
}
ColumnType columnTypeOf(const QVariantMap*) {
    return ColumnType::Blob;
}
ColumnType columnTypeOf(const QVariantList*) {
    return ColumnType::Blob;
}

SqlValue toSql(int value) {
    return qint64(value);
}
SqlValue toSql(qint64 value) {
    return value;
}
SqlValue toSql(quint64 value) {
    // Values above 2^63-1 turn negative: 2^64-1 is stored as -1, and the cast in fromSql restores
    // it. SQL comparisons and ordering see the negative number.
    return static_cast<qint64>(value);
}
SqlValue toSql(bool value) {
    return qint64(value ? 1 : 0);
}
SqlValue toSql(double value) {
    return value;
}

SqlValue toSql(const QString& value) {
    if (value.isNull()) {
        return std::monostate{};
    }
    return value;
}

SqlValue toSql(const QVariantMap& value) {
    // An empty map shares NULL with a missing one; fromSql turns NULL back into an empty map.
    if (value.isEmpty()) {
        return std::monostate{};
    }
    return QJsonDocument(QJsonObject::fromVariantMap(value)).toJson(QJsonDocument::Compact);
}

SqlValue toSql(const QVariantList& value) {
    if (value.isEmpty()) {
        return std::monostate{};
    }
    return QJsonDocument(QJsonArray::fromVariantList(value)).toJson(QJsonDocument::Compact);
}

qint64 sqlToInt64(const SqlValue& value) {
    if (const auto* integer = std::get_if<qint64>(&value)) {
        return *integer;
    }
    if (const auto* real = std::get_if<double>(&value)) {
        return static_cast<qint64>(*real);
    }
    if (const auto* text = std::get_if<QString>(&value)) {
        // Text that is not wholly a number, such as "12a", gives 0.
        return text->toLongLong();
    }
    return 0;
}

void fromSql(const SqlValue& value, int& out) {
    out = static_cast<int>(sqlToInt64(value));
}
void fromSql(const SqlValue& value, qint64& out) {
    out = sqlToInt64(value);
}
void fromSql(const SqlValue& value, quint64& out) {
    out = static_cast<quint64>(sqlToInt64(value));
}
void fromSql(const SqlValue& value, bool& out) {
    // A real is truncated first, so 0.5 reads as false; so does the text "true", which parses to
    // 0.
    out = sqlToInt64(value) != 0;
}

void fromSql(const SqlValue& value, double& out) {
    if (const auto* real = std::get_if<double>(&value)) {
        out = *real;
    } else if (const auto* text = std::get_if<QString>(&value)) {
        out = text->toDouble();
    } else {
        out = double(sqlToInt64(value));
    }
}

void fromSql(const SqlValue& value, QString& out) {
    if (const auto* text = std::get_if<QString>(&value)) {
        out = *text;
    } else if (const auto* integer = std::get_if<qint64>(&value)) {
        out = QString::number(*integer);
    } else if (const auto* real = std::get_if<double>(&value)) {
        // 17 significant digits are enough to parse back to the same double.
        out = QString::number(*real, 'g', 17);
    } else if (const auto* blob = std::get_if<QByteArray>(&value)) {
        out = QString::fromUtf8(*blob);
    } else {
        // NULL becomes a null string, not merely an empty one, so toSql writes it as NULL again.
        out = QString();
    }
}

namespace {
QJsonDocument documentOf(const SqlValue& value) {
    if (const auto* blob = std::get_if<QByteArray>(&value)) {
        return QJsonDocument::fromJson(*blob);
    }
    if (const auto* text = std::get_if<QString>(&value)) {
        return QJsonDocument::fromJson(text->toUtf8());
    }
    return {};
}
} // namespace

void fromSql(const SqlValue& value, QVariantMap& out) {
    const QJsonDocument document = documentOf(value);
    // Broken JSON gives a null document, and a stored array is no object: both leave an empty map,
    // replacing what out held before.
    out = document.isObject() ? document.object().toVariantMap() : QVariantMap();
}

void fromSql(const SqlValue& value, QVariantList& out) {
    const QJsonDocument document = documentOf(value);
    out = document.isArray() ? document.array().toVariantList() : QVariantList();
}

} // namespace orm
