#pragma once

#include <QJsonObject>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

// A JSON object whose members are all strings or integers, the shape of every frame the server
// sends. parse() reads that shape straight from the text, without building a document; a text of
// any other shape is left to QJsonDocument and handed over with fromJsonObject(). Either way the
// accessors answer as QJsonValue's toString() and toInt() would.
class FlatJsonObject {
public:
    // Empty when the text is not such an object, valid JSON of another shape included.
    [[nodiscard]] static std::optional<FlatJsonObject> parse(QStringView json);
    // Keeps the object's strings and the numbers that toInt() reads; other members answer as missing.
    [[nodiscard]] static FlatJsonObject fromJsonObject(const QJsonObject& object);

    // The member's text; empty when it is missing or not a string.
    [[nodiscard]] QString string(QLatin1StringView key) const;
    // The member's value; fallback when it is missing, not a number or not an integer in int range.
    [[nodiscard]] int integer(QLatin1StringView key, int fallback = 0) const;

private:
    struct Member {
        QString key;
        std::optional<QString> text;
        std::optional<int> number;
    };

    [[nodiscard]] const Member* find(QLatin1StringView key) const;

    std::vector<Member> m_members;
};
