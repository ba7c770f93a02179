/*
 * Holds ScalarJsonObject::parse, a reader for flat JSON objects, against QJsonDocument reading the
 * same text. parse answers with an optional: a value must behave like Qt's object, and no value
 * means the text is malformed or is left to Qt. The tests cover valid texts on both sides of that
 * line, malformed ones, and an object with too many members.
 */
#include "ScalarJsonObject.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Whatever the reader takes, it must answer member for member, and as a variant map type for
// type, as the object QJsonDocument reads from the same text.
TEST(ScalarJsonObject, AnswersAsQtsJsonObjectForEveryTextItTakes) {
    // readDirectly false marks text that Qt reads without error but the reader must decline, so a
    // caller can still turn to Qt.
    struct Case {
        const char* name;
        const char* json;
        bool readDirectly;
    };
    // The declined texts hold what the reader has no exact answer for: numbers that are fractions,
    // have an exponent or overflow 64 bits, nested values, repeated keys and odd escapes.
    // 9223372036854775807 is still taken, one more is not.
    const Case cases[] = {
        {"chat item",
         R"({"code":5,"gid":20001,"guid":20002,"promsgid":"a1","msgid":"9007199254740993","time":1700000001,)"
         R"("content":"{\"type\":0,\"content\":\"你好\"}"})",
         true},
        {"every escape", R"({"text":"a\"b\\c\/d\b\f\n\r\t\u0041\u4f60\ud83d\ude00\u0000"})", true},
        {"emoji as it is", R"({"text":"😀你好"})", true},
        {"literals", R"({"ok":true,"no":false,"none":null})", true},
        {"beyond 2^53 stay exact", R"({"msgid":9007199254740993,"time":-9007199254740993})", true},
        {"64-bit ends", R"({"max":9223372036854775807,"min":-9223372036854775808})", true},
        {"zeros", R"({"zero":0,"negative zero":-0})", true},
        {"white space", " {\n\t\"code\" : 5 ,\r\n \"gid\" : \"1\" } \n", true},
        {"empty object", "{}", true},
        {"escaped key", R"({"\u0067id":1})", true},
        {"beyond 64 bits", R"({"msgid":9223372036854775808})", false},
        {"below 64 bits", R"({"msgid":-9223372036854775809})", false},
        {"fraction", R"({"duration":2.5})", false},
        {"exponent", R"({"size":1e3})", false},
        {"nested object", R"({"content":{"type":0}})", false},
        {"array", R"({"ids":[1,2]})", false},
        {"duplicate key", R"({"gid":1,"gid":2})", false},
        {"lone surrogate escape", R"({"text":"\ud800x"})", false},
        {"lone low surrogate escape", R"({"text":"\udc00"})", false},
        {"unknown escape", R"({"text":"\x"})", false},
        {"raw line break in a string", "{\"text\":\"a\nb\"}", false},
    };
    // All names are asked of each accepted text, so most look-ups also test a missing member, and
    // "absent" is in none. An accepted case with a new key needs it added here, or just the
    // variant map comparison will cover it.
    const char* const keys[] = {"code",          "gid",    "guid",    "promsgid", "msgid", "time", "content",
                                "text",          "ok",     "no",      "none",     "max",   "min",  "zero",
                                "negative zero", "absent", "duration"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = QString::fromUtf8(c.json);
        QJsonParseError error{};
        const QJsonObject qt = QJsonDocument::fromJson(text.toUtf8(), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError);
        const auto direct = ScalarJsonObject::parse(text);
        ASSERT_EQ(direct.has_value(), c.readDirectly);
        if (!direct) {
            continue;
        }
        for (const char* key : keys) {
            SCOPED_TRACE(key);
            const QLatin1StringView name(key);
            const ScalarJsonValue value = direct->value(name);
            EXPECT_EQ(value.toJsonValue(), qt.value(name));
            EXPECT_EQ(value.type(), qt.value(name).type());
            EXPECT_EQ(value.toString(), qt.value(name).toString());
            // -7 is no value in the cases, so getting it back shows that the default was used, as
            // for texts and missing members.
            EXPECT_EQ(value.toInteger(-7), qt.value(name).toInteger(-7));
            EXPECT_EQ(value.toDouble(), qt.value(name).toDouble());
            EXPECT_EQ(value.toBool(), qt.value(name).toBool());
        }
        const QVariantMap ours = direct->toVariantMap();
        const QVariantMap theirs = qt.toVariantMap();
        // Equal key lists come first; otherwise the loop over Qt's map would miss extra members in
        // ours.
        ASSERT_EQ(ours.keys(), theirs.keys());
        for (auto it = theirs.begin(); it != theirs.end(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            // QVariant compares numbers of different types by value, so the type needs its own
            // check.
            EXPECT_EQ(ours.value(it.key()).metaType(), it.value().metaType());
            EXPECT_EQ(ours.value(it.key()), it.value());
        }
    }
}

TEST(ScalarJsonObject, RefusesWhatIsNoJsonObject) {
    // "[1]" is valid JSON but no object, which is why Qt is asked isObject() and not whether
    // parsing failed.
    const char* const texts[] = {
        "",
        "[1]",
        "5",
        R"({"code":5)",
        R"({"code":5,})",
        R"({"code":05})",
        R"({"code":-})",
        R"({"code":+1})",
        R"({"ok":tru})",
        R"({"ok":truex})",
        R"({"ok":nul})",
        R"({"code":5}x)",
        R"({"code":5 "gid":1})",
        R"({code:5})",
        R"({"text":"\u12"})",
        R"({"text":"unterminated})",
    };
    for (const char* json : texts) {
        SCOPED_TRACE(json);
        EXPECT_FALSE(ScalarJsonObject::parse(QString::fromUtf8(json)).has_value());
        EXPECT_FALSE(QJsonDocument::fromJson(QByteArray(json)).isObject());
    }
}

// Duplicate keys are found by comparing members pairwise: a text of many members is left to
// QJsonDocument instead.
TEST(ScalarJsonObject, LeavesAnObjectOfManyMembersToQt) {
    // The keys k0 to k4999 and last all differ, so size is the one reason to decline. Comparing
    // 5001 members pairwise would take about 12.5 million comparisons.
    QString many = QStringLiteral("{");
    for (int i = 0; i < 5000; ++i) {
        many += QStringLiteral("\"k%1\":%1,").arg(i);
    }
    // Ends the object with a member that has no comma after it; a trailing comma would make the
    // text malformed and prove nothing.
    many += QStringLiteral("\"last\":0}");
    EXPECT_FALSE(ScalarJsonObject::parse(many).has_value());
    EXPECT_TRUE(QJsonDocument::fromJson(many.toUtf8()).isObject());
}

} // namespace
