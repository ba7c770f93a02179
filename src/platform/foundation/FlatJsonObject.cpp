#include "FlatJsonObject.h"

#include "JsonScanner.h"

#include <limits>

namespace {

// The digits of the longest qint64; a literal that does not fit is left to QJsonDocument, which
// reads it as a double.
constexpr int kMaxDigits = 19;
// Duplicate keys are looked for member by member; an object with more members than any item
// has is left to QJsonDocument rather than compared pairwise.
constexpr size_t kMaxMembers = 64;

} // namespace

std::optional<FlatJsonObject> FlatJsonObject::parse(QStringView json, KnownText known) {
    JsonScanner reader(json);
    if (!reader.take(u'{')) {
        return std::nullopt;
    }
    FlatJsonObject object;
    object.m_members.reserve(12);
    if (!reader.take(u'}')) {
        do {
            auto key = reader.string(known);
            if (!key || !reader.take(u':') || object.m_members.size() == kMaxMembers) {
                return std::nullopt;
            }
            Member member;
            member.key = *std::move(key);
            for (const Member& earlier : object.m_members) {
                if (earlier.key == member.key) {
                    return std::nullopt;
                }
            }
            if (reader.next(u'"')) {
                auto text = reader.string(known);
                if (!text) {
                    return std::nullopt;
                }
                member.type = QJsonValue::String;
                member.text = *std::move(text);
            } else if (reader.takeWord(QLatin1StringView("true"))) {
                member.type = QJsonValue::Bool;
                member.number = 1;
            } else if (reader.takeWord(QLatin1StringView("false"))) {
                member.type = QJsonValue::Bool;
            } else if (reader.takeWord(QLatin1StringView("null"))) {
                member.type = QJsonValue::Null;
            } else {
                const std::optional<qint64> number = reader.integer(kMaxDigits);
                if (!number) {
                    return std::nullopt;
                }
                member.type = QJsonValue::Double;
                member.number = *number;
            }
            object.m_members.push_back(std::move(member));
        } while (reader.take(u','));
        if (!reader.take(u'}')) {
            return std::nullopt;
        }
    }
    if (!reader.atEnd()) {
        return std::nullopt;
    }
    return object;
}

FlatJsonObject FlatJsonObject::fromJsonObject(const QJsonObject& object) {
    FlatJsonObject flat;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue value = it.value();
        Member member{it.key(), QJsonValue::Undefined, {}, 0};
        switch (value.type()) {
        case QJsonValue::String:
            member.type = QJsonValue::String;
            member.text = value.toString();
            break;
        case QJsonValue::Bool:
        case QJsonValue::Null:
            member.type = value.type();
            member.number = value.toBool() ? 1 : 0;
            break;
        case QJsonValue::Double:
            // toInteger() gives its fallback for a fraction or a number beyond 64 bits; two
            // fallbacks tell that from a member that holds the fallback itself.
            if (value.toInteger(0) == value.toInteger(1)) {
                member.type = QJsonValue::Double;
                member.number = value.toInteger();
            }
            break;
        default:
            break;
        }
        flat.m_members.push_back(std::move(member));
    }
    return flat;
}

const FlatJsonObject::Member* FlatJsonObject::find(QLatin1StringView key) const {
    for (const Member& member : m_members) {
        if (member.key == key) {
            return &member;
        }
    }
    return nullptr;
}

FlatJsonValue FlatJsonObject::value(QLatin1StringView key) const {
    const Member* member = find(key);
    // A member kept from a QJsonObject without its value answers as a missing one.
    return member && member->type != QJsonValue::Undefined ? FlatJsonValue(member) : FlatJsonValue();
}

QString FlatJsonObject::string(QLatin1StringView key) const {
    return value(key).toString();
}

int FlatJsonObject::integer(QLatin1StringView key, int fallback) const {
    return value(key).toInt(fallback);
}

QVariantMap FlatJsonObject::toVariantMap() const {
    QVariantMap map;
    for (const Member& member : m_members) {
        if (member.type != QJsonValue::Undefined) {
            map.insert(member.key, FlatJsonValue(&member).toVariant());
        }
    }
    return map;
}

int FlatJsonValue::toInt(int fallback) const {
    const qint64 number = toInteger(qint64(fallback));
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
        return fallback;
    }
    return int(number);
}

QVariant FlatJsonValue::toVariant() const {
    switch (type()) {
    case QJsonValue::String:
        return m_member->text;
    case QJsonValue::Bool:
        return toBool();
    case QJsonValue::Double:
        return m_member->number; // a whole number, as QJsonValue gives one
    case QJsonValue::Null:
        return QVariant::fromValue(nullptr);
    default:
        return {};
    }
}

QJsonValue FlatJsonValue::toJsonValue() const {
    switch (type()) {
    case QJsonValue::String:
        return m_member->text;
    case QJsonValue::Bool:
        return toBool();
    case QJsonValue::Double:
        return m_member->number;
    case QJsonValue::Null:
        return QJsonValue(QJsonValue::Null);
    default:
        return QJsonValue(QJsonValue::Undefined);
    }
}
