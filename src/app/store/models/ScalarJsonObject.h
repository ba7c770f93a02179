#pragma once

#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <QVariantMap>

#include <optional>
#include <vector>

class ScalarJsonValue;

// A JSON object whose members are strings, integers that fit 64 bits, true, false or null: the
// shape of the server's message items and of their content. parse() reads it straight from the
// text, without building a document; value() then answers as the QJsonObject that QJsonDocument
// reads from the same text. Text of any other shape is for QJsonDocument to read.
class ScalarJsonObject {
public:
    // Empty when the text is not such an object, valid JSON of another shape (a fraction, a
    // nested object, a duplicate key, a lone surrogate) included.
    [[nodiscard]] static std::optional<ScalarJsonObject> parse(QStringView json);

    // The member's value; undefined when it is missing. It refers to the object, which must
    // outlive it.
    [[nodiscard]] ScalarJsonValue value(QLatin1StringView key) const;
    // As QJsonObject::toVariantMap() gives it.
    [[nodiscard]] QVariantMap toVariantMap() const;

    struct Member {
        QString key;
        QJsonValue::Type type = QJsonValue::Null;
        QString text;
        qint64 number = 0; // the integer, or 1/0 for true/false
    };

private:
    std::vector<Member> m_members;
};

// A member of a ScalarJsonObject, answering as the QJsonValue of the same member would, without
// copying its text into one.
class ScalarJsonValue {
public:
    ScalarJsonValue() = default;
    explicit ScalarJsonValue(const ScalarJsonObject::Member* member) : m_member(member) {}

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
    [[nodiscard]] QVariant toVariant() const;
    [[nodiscard]] QJsonValue toJsonValue() const;

private:
    const ScalarJsonObject::Member* m_member = nullptr;
};
