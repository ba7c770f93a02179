/*
 * Reads a flat JSON object in one forward pass into a vector of members, and gives up with an
 * empty result on the first thing it does not handle, so that the caller can turn to
 * QJsonDocument. value() finds a member by a linear search and returns a light view that points
 * into that vector. The view's conversions switch on the type recorded during parsing, which
 * decides whether text or number holds the value.
 */
#include "ScalarJsonObject.h"

#include "JsonScanner.h"

namespace {

// The digits of the longest qint64; a literal that does not fit is left to QJsonDocument, which
// reads it as a double.
constexpr int kMaxDigits = 19;
// Duplicate keys are looked for member by member; an object with more members than any item
// has is left to QJsonDocument rather than compared pairwise.
constexpr size_t kMaxMembers = 64;

} // namespace

std::optional<ScalarJsonObject> ScalarJsonObject::parse(QStringView json) {
    JsonScanner reader(json);
    if (!reader.take(u'{')) {
        return std::nullopt;
    }
    ScalarJsonObject object;
    object.m_members.reserve(12);
    // An empty object skips the loop. Otherwise a member is read first and again after every
    // comma.
    if (!reader.take(u'}')) {
        do {
            auto key = reader.string();
            // The limit is tested before the new member is added: 64 members pass, and the key of
            // a 65th ends the parse.
            if (!key || !reader.take(u':') || object.m_members.size() == kMaxMembers) {
                return std::nullopt;
            }
            Member member;
            member.key = *std::move(key);
            // Giving up on a repeated key leaves the choice of the winning value to QJsonDocument.
            // With 64 members this costs at most 2016 comparisons.
            for (const Member& earlier : object.m_members) {
                if (earlier.key == member.key) {
                    return std::nullopt;
                }
            }
            if (reader.next(u'"')) {
                auto text = reader.string();
                if (!text) {
                    return std::nullopt;
                }
                member.type = QJsonValue::String;
                member.text = *std::move(text);
            } else if (reader.takeWord(QLatin1StringView("true"))) {
                member.type = QJsonValue::Bool;
                member.number = 1;
            } else if (reader.takeWord(QLatin1StringView("false"))) {
                // The number keeps its default of 0, which toBool() reads as false.
                member.type = QJsonValue::Bool;
            } else if (reader.takeWord(QLatin1StringView("null"))) {
                member.type = QJsonValue::Null;
            } else {
                // Whatever is left must be an integer; a nested object or array fails here and
                // ends the whole parse, not just this member.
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
    // Text after the closing brace makes the input invalid as a whole.
    if (!reader.atEnd()) {
        return std::nullopt;
    }
    return object;
}

ScalarJsonValue ScalarJsonObject::value(QLatin1StringView key) const {
    for (const Member& member : m_members) {
        if (member.key == key) {
            return ScalarJsonValue(&member);
        }
    }
    // A missing key gives a view without a member, whose type is Undefined; a member that is
    // present but null has type Null.
    return {};
}

QVariantMap ScalarJsonObject::toVariantMap() const {
    QVariantMap map;
    for (const Member& member : m_members) {
        // parse() lets no key in twice, so no insert overwrites another.
        map.insert(member.key, ScalarJsonValue(&member).toVariant());
    }
    return map;
}

QVariant ScalarJsonValue::toVariant() const {
    switch (type()) {
    case QJsonValue::String:
        return m_member->text;
    case QJsonValue::Bool:
        return toBool();
    case QJsonValue::Double:
        return m_member->number; // a whole number, as QJsonValue gives one
    case QJsonValue::Null:
        // A null member gives a valid QVariant holding nullptr, whereas an undefined one gives an
        // invalid QVariant.
        return QVariant::fromValue(nullptr);
    default:
        return {};
    }
}

QJsonValue ScalarJsonValue::toJsonValue() const {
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
