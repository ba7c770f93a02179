/*
 * Turns loosely typed server JSON into C++ fields. objectFrom() and messageObjectFrom() bring the
 * input to one QJsonObject, a reader built on it finds members by path in value(), and each scalar
 * read() hands what it finds to the header's assign(), which calls the matching converter. Those
 * converters are thin overloads over one template per target type. They write out only on success,
 * so a default set by the caller beforehand survives.
 */
#include "JsonReader.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <limits>

namespace {

// The whole part of a real, or nullopt when it lies outside qint64 (NaN and infinities included):
// a cast of such a real is undefined, and wrapping it would make up an id.
std::optional<qint64> wholeInt64(double real) {
    constexpr double kTwoToThe63 = 9223372036854775808.0;
    const double whole = std::trunc(real);
    // 2^63 is exact as a double while the largest qint64, 2^63 - 1, is not, so the upper bound is
    // strict and the lower one inclusive. The test is negated as a whole because NaN fails both
    // comparisons; two separate "out of range" tests would let it through to the cast.
    if (!(whole >= -kTwoToThe63 && whole < kTwoToThe63)) {
        return std::nullopt;
    }
    return static_cast<qint64>(whole);
}

} // namespace

std::optional<QJsonObject> JsonReader::objectFrom(const QVariant& input) {
    const auto type = input.metaType().id();
    if (type == QMetaType::QJsonObject) {
        return input.toJsonObject();
    }
    if (type == QMetaType::QVariantMap) {
        return QJsonObject::fromVariantMap(input.toMap());
    }
    QByteArray data;
    if (type == QMetaType::QString) {
        data = input.toString().toUtf8();
    } else if (type == QMetaType::QByteArray) {
        data = input.toByteArray();
    } else {
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // Valid JSON whose top level is an array, such as [1], is refused here too.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}

std::optional<QJsonObject> JsonReader::messageObjectFrom(const QVariant& input) {
    auto object = objectFrom(input);
    if (!object) {
        return std::nullopt;
    }
    const QJsonValue content = object->value(QStringLiteral("content"));
    if (content.isString()) {
        const auto parsed = objectFrom(content.toString());
        // A null QJsonValue keeps the key, so has("content") stays true while "content.type" finds
        // nothing; inserting an Undefined one would remove the key.
        object->insert(QStringLiteral("content"), parsed ? QJsonValue(*parsed) : QJsonValue());
    }
    return object;
}

// Follows the path one key at a time: "a.b.c" looks up a, then b inside it, and returns c from the
// innermost object. A dot always separates, so a key that itself contains one cannot be reached.
QJsonValue JsonReader::value(const QString& path) const {
    // Walked in place: a record reads dozens of paths, and splitting each one allocated a list.
    QStringView rest(path);
    qsizetype dot = rest.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        return m_object.value(rest);
    }
    QJsonObject current = m_object;
    for (; dot >= 0; dot = rest.indexOf(QLatin1Char('.'))) {
        const QJsonValue inner = current.value(rest.left(dot));
        // A step through a missing, null, array or scalar member gives Undefined, the same answer
        // as a missing last key.
        if (!inner.isObject()) {
            return QJsonValue(QJsonValue::Undefined);
        }
        current = inner.toObject();
        rest = rest.mid(dot + 1);
    }
    return current.value(rest);
}

namespace {

// Written once for QJsonValue and FlatJsonValue, so both convert alike.
template <class Value> bool toInt64Of(const Value& value, qint64& out) {
    if (value.isDouble()) {
        // toInteger() returns its default when the number is not a whole qint64, so the smallest
        // qint64 stands for "not exact". As that may also be the real value, the second test
        // compares the double: -2^63 passes, while 3.7 does not and is cut to 3 below.
        const qint64 exact = value.toInteger(std::numeric_limits<qint64>::min());
        if (exact != std::numeric_limits<qint64>::min() || value.toDouble() == double(exact)) {
            out = exact;
            return true;
        }
        const std::optional<qint64> whole = wholeInt64(value.toDouble());
        if (whole) {
            out = *whole;
        }
        return whole.has_value();
    }
    if (value.isBool()) {
        out = value.toBool() ? 1 : 0;
        return true;
    }
    if (value.isString()) {
        const QString text = value.toString().trimmed();
        bool ok = false;
        const qint64 number = text.toLongLong(&ok);
        if (ok) {
            out = number;
            return true;
        }
        // Text that is no whole number gets a second try as a real: "3.9" gives 3 and "1e3" gives
        // 1000. Integers are tried first because a double cannot hold every whole number beyond
        // 2^53, which would alter large ids.
        const double real = text.toDouble(&ok);
        const std::optional<qint64> whole = ok ? wholeInt64(real) : std::nullopt;
        if (whole) {
            out = *whole;
            return true;
        }
    }
    return false;
}

template <class Value> bool toUInt64Of(const Value& value, quint64& out) {
    if (value.isString()) {
        bool ok = false;
        // Parsed as unsigned first, because values from 2^63 to 2^64 - 1 do not fit the signed
        // path: "18446744073709551615" is read here and would fail in toInt64Of().
        const quint64 number = value.toString().trimmed().toULongLong(&ok);
        if (ok) {
            out = number;
            return true;
        }
    }
    qint64 signedNumber = 0;
    if (!toInt64Of(value, signedNumber)) {
        return false;
    }
    out = static_cast<quint64>(signedNumber);
    return true;
}

template <class Value> bool toDoubleOf(const Value& value, double& out) {
    if (value.isDouble()) {
        out = value.toDouble();
        return true;
    }
    if (value.isBool()) {
        out = value.toBool() ? 1.0 : 0.0;
        return true;
    }
    if (value.isString()) {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        if (ok) {
            out = number;
            return true;
        }
    }
    return false;
}

template <class Value> bool toBoolOf(const Value& value, bool& out) {
    if (value.isBool()) {
        out = value.toBool();
        return true;
    }
    if (value.isString()) {
        const QString text = value.toString().trimmed().toLower();
        if (text == QLatin1String("true") || text == QLatin1String("yes")) {
            out = true;
            return true;
        }
        if (text == QLatin1String("false") || text == QLatin1String("no")) {
            out = false;
            return true;
        }
    }
    double number = 0;
    if (!toDoubleOf(value, number)) {
        return false;
    }
    out = number != 0;
    return true;
}

template <class Value> bool toTextOf(const Value& value, QString& out) {
    if (value.isString()) {
        out = value.toString();
        return true;
    }
    if (value.isDouble()) {
        const double number = value.toDouble();
        const qint64 exact = value.toInteger(std::numeric_limits<qint64>::min());
        // Whole numbers within qint64 are written as integers, with the same test for the default
        // as in toInt64Of(). Others get up to 17 significant digits, enough to restore the same
        // double: 3.5 gives "3.5", 0.1 gives "0.10000000000000001".
        out = (exact != std::numeric_limits<qint64>::min() || number == double(exact))
                  ? QString::number(exact)
                  : QString::number(number, 'g', 17);
        return true;
    }
    if (value.isBool()) {
        out = value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        return true;
    }
    return false;
}

} // namespace

bool JsonReader::toInt64(const QJsonValue& value, qint64& out) {
    return toInt64Of(value, out);
}
bool JsonReader::toInt64(const FlatJsonValue& value, qint64& out) {
    return toInt64Of(value, out);
}
bool JsonReader::toUInt64(const QJsonValue& value, quint64& out) {
    return toUInt64Of(value, out);
}
bool JsonReader::toUInt64(const FlatJsonValue& value, quint64& out) {
    return toUInt64Of(value, out);
}
bool JsonReader::toDouble(const QJsonValue& value, double& out) {
    return toDoubleOf(value, out);
}
bool JsonReader::toDouble(const FlatJsonValue& value, double& out) {
    return toDoubleOf(value, out);
}
bool JsonReader::toBool(const QJsonValue& value, bool& out) {
    return toBoolOf(value, out);
}
bool JsonReader::toBool(const FlatJsonValue& value, bool& out) {
    return toBoolOf(value, out);
}
bool JsonReader::toText(const QJsonValue& value, QString& out) {
    return toTextOf(value, out);
}
bool JsonReader::toText(const FlatJsonValue& value, QString& out) {
    return toTextOf(value, out);
}

void JsonReader::read(const QString& path, int& out) const {
    assign(value(path), out);
}
void JsonReader::read(const QString& path, qint64& out) const {
    assign(value(path), out);
}
void JsonReader::read(const QString& path, quint64& out) const {
    assign(value(path), out);
}
void JsonReader::read(const QString& path, bool& out) const {
    assign(value(path), out);
}
void JsonReader::read(const QString& path, double& out) const {
    assign(value(path), out);
}
void JsonReader::read(const QString& path, QString& out) const {
    assign(value(path), out);
}

void JsonReader::read(const QString& path, QVariantMap& out) const {
    const QJsonValue found = value(path);
    // Only a real object is taken: JSON text holding one is not parsed here, while an empty object
    // does replace the old map.
    if (found.isObject()) {
        out = found.toObject().toVariantMap();
    }
}

void JsonReader::read(const QString& path, QVariantList& out) const {
    const QJsonValue found = value(path);
    if (found.isArray()) {
        out = found.toArray().toVariantList();
    }
}
