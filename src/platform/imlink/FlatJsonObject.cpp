#include "FlatJsonObject.h"

#include "JsonScanner.h"

#include <QJsonValue>

#include <limits>

namespace {

// Longer literals are left to QJsonDocument.
constexpr int kMaxDigits = 18;
// Twice what any frame of the server has; more are left to QJsonDocument, which finds
// duplicate keys without comparing every pair.
constexpr qsizetype kMaxMembers = 8;

// The member names and frame types that every frame carries: handed out as shared static texts
// instead of being allocated again for each frame. Looked up by length first, since every frame
// asks about four texts.
const QString* frameWord(QStringView text) {
    static const QString kT = QStringLiteral("t");
    static const QString kId = QStringLiteral("id");
    static const QString kFourLetters[] = {QStringLiteral("code"), QStringLiteral("data"),
                                           QStringLiteral("text"), QStringLiteral("push")};
    static const QString kFiveLetters[] = {QStringLiteral("state"), QStringLiteral("reply")};
    static const QString kOtherLogin = QStringLiteral("other_login");
    const auto among = [text](const auto& words) -> const QString* {
        for (const QString& word : words) {
            if (word == text) {
                return &word;
            }
        }
        return nullptr;
    };
    switch (text.size()) {
    case 1:
        return text == kT ? &kT : nullptr;
    case 2:
        return text == kId ? &kId : nullptr;
    case 4:
        return among(kFourLetters);
    case 5:
        return among(kFiveLetters);
    case 11:
        return text == kOtherLogin ? &kOtherLogin : nullptr;
    default:
        return nullptr;
    }
}

} // namespace

std::optional<FlatJsonObject> FlatJsonObject::parse(QStringView json) {
    // Every doubt (a value of another type, a lone surrogate, a duplicate key) ends the read,
    // and the caller leaves the text to QJsonDocument.
    JsonScanner reader(json);
    if (!reader.take(u'{')) {
        return std::nullopt;
    }
    FlatJsonObject object;
    object.m_members.reserve(4); // the most any frame of the server has
    if (!reader.take(u'}')) {
        do {
            auto key = reader.string(frameWord);
            if (!key || !reader.take(u':')) {
                return std::nullopt;
            }
            if (object.m_members.size() == kMaxMembers) {
                return std::nullopt;
            }
            Member member{*std::move(key), {}, {}};
            for (const Member& earlier : object.m_members) {
                if (earlier.key == member.key) {
                    return std::nullopt;
                }
            }
            if (reader.next(u'"')) {
                member.text = reader.string(frameWord);
                if (!member.text) {
                    return std::nullopt;
                }
            } else {
                const std::optional<qint64> number = reader.integer(kMaxDigits);
                if (!number) {
                    return std::nullopt;
                }
                // A literal outside int reads as no number, as toInt() reads it.
                if (*number >= std::numeric_limits<int>::min() &&
                    *number <= std::numeric_limits<int>::max()) {
                    member.number = int(*number);
                }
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
        Member member{it.key(), {}, {}};
        if (value.isString()) {
            member.text = value.toString();
        } else if (value.toInt(0) == value.toInt(1)) {
            member.number = value.toInt();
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

QString FlatJsonObject::string(QLatin1StringView key) const {
    const Member* member = find(key);
    return member && member->text ? *member->text : QString();
}

int FlatJsonObject::integer(QLatin1StringView key, int fallback) const {
    const Member* member = find(key);
    return member && member->number ? *member->number : fallback;
}
