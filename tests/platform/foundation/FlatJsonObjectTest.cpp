#include "FlatJsonObject.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Whatever path a text takes (read directly, or by QJsonDocument and handed over), its members
// must answer as those of the object QJsonDocument reads from the same text; what is read
// directly must also give the same variant map, type for type.
TEST(FlatJsonObject, AnswersAsQtsJsonObjectForEveryText) {
    struct Case {
        const char* name;
        const char* json;
        bool readDirectly;
    };
    const Case cases[] = {
        {"link reply",
         R"({"code":0,"data":"{\"code\":0,\"msg\":\"成功\",\"data\":{\"n\":1}}","id":123,"t":"reply"})",
         true},
        {"link push", R"({"t":"push","text":"你好😀"})", true},
        {"chat item",
         R"({"code":5,"gid":20001,"guid":20002,"promsgid":"a1","msgid":"9007199254740993","time":1700000001,)"
         R"("content":"{\"type\":0,\"content\":\"你好\"}"})",
         true},
        {"every escape", R"({"text":"a\"b\\c\/d\b\f\n\r\t\u0041\u4f60\ud83d\ude00\u0000"})", true},
        {"white space", " {\n\t\"code\" : 5 ,\r\n \"gid\" : \"1\" } \n", true},
        {"empty object", "{}", true},
        {"escaped key", R"({"\u0067id":1})", true},
        {"literals", R"({"t":"x","ok":true,"no":false,"none":null})", true},
        {"numbers as texts", R"({"id":"12","code":"0"})", true},
        {"outside int", R"({"id":-5,"code":3000000000,"state":-2147483649})", true},
        {"int ends", R"({"id":2147483647,"code":-2147483648})", true},
        {"beyond 2^53 stay exact", R"({"msgid":9007199254740993,"time":-9007199254740993})", true},
        {"64-bit ends", R"({"max":9223372036854775807,"min":-9223372036854775808})", true},
        {"zeros", R"({"zero":0,"negative zero":-0})", true},
        {"beyond 64 bits", R"({"msgid":9223372036854775808,"id":-9223372036854775809})", false},
        {"fraction", R"({"duration":2.5,"state":2.0})", false},
        {"exponent", R"({"size":1e3,"state":2e0,"id":1e300})", false},
        {"nested object", R"({"t":"login","content":{"type":0}})", false},
        {"array", R"({"ids":[1,2],"id":3})", false},
        {"duplicate key", R"({"gid":1,"gid":2})", false},
        {"lone surrogate escape", R"({"text":"\ud800x"})", false},
        {"lone low surrogate escape", R"({"text":"\udc00"})", false},
        {"unknown escape", R"({"text":"\x"})", false},
        {"raw line break in a string", "{\"text\":\"a\nb\"}", false},
    };
    const char* const keys[] = {
        "t",  "id", "code", "data", "text", "state", "gid",           "guid",     "msgid", "time", "content",
        "ok", "no", "none", "max",  "min",  "zero",  "negative zero", "duration", "size",  "ids",  "absent"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = QString::fromUtf8(c.json);
        QJsonParseError error{};
        const QJsonObject qt = QJsonDocument::fromJson(text.toUtf8(), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError);
        const auto direct = FlatJsonObject::parse(text);
        ASSERT_EQ(direct.has_value(), c.readDirectly);
        const FlatJsonObject flat = direct ? *direct : FlatJsonObject::fromJsonObject(qt);
        for (const char* key : keys) {
            SCOPED_TRACE(key);
            const QLatin1StringView name(key);
            const QJsonValue expected = qt.value(name);
            EXPECT_EQ(flat.string(name), expected.toString());
            EXPECT_EQ(flat.integer(name, -7), expected.toInt(-7));
            if (!direct) {
                continue;
            }
            const FlatJsonValue value = flat.value(name);
            EXPECT_EQ(value.toJsonValue(), expected);
            EXPECT_EQ(value.type(), expected.type());
            EXPECT_EQ(value.toInteger(-7), expected.toInteger(-7));
            EXPECT_EQ(value.toDouble(), expected.toDouble());
            EXPECT_EQ(value.toBool(), expected.toBool());
        }
        if (!direct) {
            continue;
        }
        const QVariantMap ours = flat.toVariantMap();
        const QVariantMap theirs = qt.toVariantMap();
        ASSERT_EQ(ours.keys(), theirs.keys());
        for (auto it = theirs.begin(); it != theirs.end(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            EXPECT_EQ(ours.value(it.key()).metaType(), it.value().metaType());
            EXPECT_EQ(ours.value(it.key()), it.value());
        }
    }
}

TEST(FlatJsonObject, RefusesWhatIsNoJsonObject) {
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
        EXPECT_FALSE(FlatJsonObject::parse(QString::fromUtf8(json)).has_value());
        EXPECT_FALSE(QJsonDocument::fromJson(QByteArray(json)).isObject());
    }
}

// Duplicate keys are found by comparing members pairwise: a text of many members is left to
// QJsonDocument instead.
TEST(FlatJsonObject, LeavesAnObjectOfManyMembersToQt) {
    QString many = QStringLiteral("{");
    for (int i = 0; i < 5000; ++i) {
        many += QStringLiteral("\"k%1\":%1,").arg(i);
    }
    many += QStringLiteral("\"last\":0}");
    EXPECT_FALSE(FlatJsonObject::parse(many).has_value());
    EXPECT_TRUE(QJsonDocument::fromJson(many.toUtf8()).isObject());
}

// The texts a caller knows are handed out shared, and read as any other text.
TEST(FlatJsonObject, HandsOutTheTextsTheCallerKnows) {
    static const QString kPush = QStringLiteral("push");
    const auto known = [](QStringView text) -> const QString* { return text == kPush ? &kPush : nullptr; };
    const auto flat = FlatJsonObject::parse(QStringLiteral(R"({"t":"push","text":"pu\u0073h"})"), known);
    ASSERT_TRUE(flat.has_value());
    const QString type = flat->string(QLatin1StringView("t"));
    EXPECT_EQ(type, kPush);
    EXPECT_EQ(type.constData(), kPush.constData());
    EXPECT_EQ(flat->string(QLatin1StringView("text")), kPush);
}

} // namespace
