#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <QVariantMap>

#include <optional>
#include <vector>

class FlatJsonValue;

// A JSON object whose members are strings, integers that fit 64 bits, true, false or null: the
// shape of the link's frames, of the server's message items and of their content. parse() reads
// it straight from the text, without building a document; its members then answer as those of the
// QJsonObject that QJsonDocument reads from the same text. Text of any other shape is for
// QJsonDocument to read.
class FlatJsonObject {
public:
    // Hands out a shared text for a string the caller expects often, instead of a new one.
    using KnownText = const QString* (*)(QStringView text);

    // Empty when the text is not such an object, valid JSON of another shape (a fraction, a
    // nested object, a duplicate key, a lone surrogate) included. Unescaped strings are first
    // offered to known.
    [[nodiscard]] static std::optional<FlatJsonObject> parse(QStringView json, KnownText known = nullptr);
    // Keeps the object's strings, literals and whole numbers within 64 bits; members of other
    // types and other numbers answer as missing.
    [[nodiscard]] static FlatJsonObject fromJsonObject(const QJsonObject& object);

    // The member's value; undefined when it is missing. It refers to the object, which must
    // outlive it.
    [[nodiscard]] FlatJsonValue value(QLatin1StringView key) const;
    // The member's text, as QJsonValue::toString() gives it.
    [[nodiscard]] QString string(QLatin1StringView key) const;
    // The member's value, as QJsonValue::toInt(fallback) gives it: fallback when it is missing,
    // not a number or not an integer in int range.
    [[nodiscard]] int integer(QLatin1StringView key, int fallback = 0) const;
    // As QJsonObject::toVariantMap() gives it, without the members that answer as missing.
    [[nodiscard]] QVariantMap toVariantMap() const;

    struct Member {
        QString key;
        QJsonValue::Type type = QJsonValue::Null;
        QString text;
        qint64 number = 0; // the integer, or 1/0 for true/false
    };

private:
    [[nodiscard]] const Member* find(QLatin1StringView key) const;

    std::vector<Member> m_members;
};

// A member of a FlatJsonObject, answering as the QJsonValue of the same member would, without
// copying its text into one.
class FlatJsonValue {
public:
    FlatJsonValue() = default;
    explicit FlatJsonValue(const FlatJsonObject::Member* member) : m_member(member) {}

    [[nodiscard]] QJsonValue::Type type() const { return m_member ? m_member->type : QJsonValue::Undefined; }
    [[nodiscard]] bool isUndefined() const { return type() == QJsonValue::Undefined; }
    [[nodiscard]] bool isNull() const { return type() == QJsonValue::Null; }
    [[nodiscard]] bool isBool() const { return type() == QJsonValue::Bool; }
    [[nodiscard]] bool isDouble() const { return type() == QJsonValue::Double; }
    [[nodiscard]] bool isString() const { return type() == QJsonValue::String; }

    [[nodiscard]] QString toString() const { return isString() ? m_member->text : QString(); }
    [[nodiscard]] bool toBool() const { return isBool() && m_member->number != 0; }
    [[nodiscard]] double toDouble() const { return isDouble() ? double(m_member->number) : 0.0; }
    [[nodiscard]] qint64 toInteger(qint64 fallback = 0) const {
        return isDouble() ? m_member->number : fallback;
    }
    [[nodiscard]] int toInt(int fallback = 0) const;
    [[nodiscard]] QVariant toVariant() const;
    [[nodiscard]] QJsonValue toJsonValue() const;

private:
    const FlatJsonObject::Member* m_member = nullptr;
};
