#pragma once

#include "FlatJsonObject.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>

#include <limits>
#include <optional>

// Reads record fields out of a server JSON object by key or dotted key path ("content.type").
// Numbers and booleans are accepted as JSON values or as decimal texts; 64-bit ids never pass
// through a double. A missing member, or one that cannot be read as the field's type (a number
// beyond the field's integer included), leaves the field unchanged.
class JsonReader {
public:
    explicit JsonReader(QJsonObject object) : m_object(std::move(object)) {}

    // A JSON object from a map, JSON text, UTF-8 JSON bytes or a JSON object; nullopt otherwise.
    [[nodiscard]] static std::optional<QJsonObject> objectFrom(const QVariant& input);
    // The same for a server message, whose "content" may travel as JSON text: that text is
    // replaced by the object it holds (or null when it holds none).
    [[nodiscard]] static std::optional<QJsonObject> messageObjectFrom(const QVariant& input);

    [[nodiscard]] QJsonValue value(const QString& path) const;
    [[nodiscard]] bool has(const QString& path) const { return !value(path).isUndefined(); }

    void read(const QString& path, int& out) const;
    void read(const QString& path, qint64& out) const;
    void read(const QString& path, quint64& out) const;
    void read(const QString& path, bool& out) const;
    void read(const QString& path, double& out) const;
    void read(const QString& path, QString& out) const;
    void read(const QString& path, QVariantMap& out) const;
    void read(const QString& path, QVariantList& out) const;

    // The same conversions on a single value; false when it cannot be read as the type. A
    // FlatJsonValue converts exactly as the QJsonValue of the same member.
    static bool toInt64(const QJsonValue& value, qint64& out);
    static bool toInt64(const FlatJsonValue& value, qint64& out);
    static bool toUInt64(const QJsonValue& value, quint64& out);
    static bool toUInt64(const FlatJsonValue& value, quint64& out);
    static bool toDouble(const QJsonValue& value, double& out);
    static bool toDouble(const FlatJsonValue& value, double& out);
    static bool toBool(const QJsonValue& value, bool& out);
    static bool toBool(const FlatJsonValue& value, bool& out);
    static bool toText(const QJsonValue& value, QString& out);
    static bool toText(const FlatJsonValue& value, QString& out);

    // read() on a value already looked up: the field is left unchanged when it cannot be read.
    // A number beyond int is unreadable as one, as one beyond qint64 is for a 64-bit field: cut
    // to 32 bits it would read as another number.
    template <class Value> static void assign(const Value& value, int& out) {
        qint64 number = 0;
        if (toInt64(value, number) && number >= std::numeric_limits<int>::min() &&
            number <= std::numeric_limits<int>::max()) {
            out = static_cast<int>(number);
        }
    }
    template <class Value> static void assign(const Value& value, qint64& out) { toInt64(value, out); }
    template <class Value> static void assign(const Value& value, quint64& out) { toUInt64(value, out); }
    template <class Value> static void assign(const Value& value, bool& out) { toBool(value, out); }
    template <class Value> static void assign(const Value& value, double& out) { toDouble(value, out); }
    template <class Value> static void assign(const Value& value, QString& out) { toText(value, out); }

private:
    QJsonObject m_object;
};
