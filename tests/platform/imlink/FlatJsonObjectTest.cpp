/*
 * Checks a reader for flat JSON objects against QJsonDocument. Parse takes the simple shapes
 * directly and returns nothing for the rest, and the caller then builds the same type from Qt's
 * object. Both ways must give the same answers for every key, so the choice of path can't be
 * noticed from outside. Text that isn't an object at all must be refused by both parsers.
 */
#include "FlatJsonObject.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// The last key is in none of the cases, so each of them also tests the answer for a missing
// member.
const char* const kKeys[] = {"t", "id", "code", "data", "text", "state", "absent"};

// Whatever path a text takes, a frame answers as QJsonDocument's object would.
TEST(FlatJsonObject, AnswersAsQtsJsonObjectAndReadsTheServersFramesDirectly) {
    struct Case {
        const char* name;
        const char* json;
        bool readDirectly;
    };
    // The flag says which path a text takes, not whether it is valid. Eight members are still read
    // directly and nine are not; strings and whole numbers are, while fractions, exponents, nested
    // values and literals go to Qt.
    const Case cases[] = {
        {"reply",
         R"({"code":0,"data":"{\"code\":0,\"msg\":\"成功\",\"data\":{\"n\":1}}","id":123,"t":"reply"})",
         true},
        {"push with Chinese and emoji", R"({"t":"push","text":"你好😀"})", true},
        {"every escape", R"({"t":"push","text":"a\"b\\c\/d\b\f\n\r\t\u0041\u4f60\ud83d\ude00"})", true},
        {"white space", " { \"t\" : \"state\" ,\n\t\"state\" : 2 }\r\n", true},
        {"negative and outside int", R"({"id":-5,"code":3000000000,"state":-0})", true},
        {"empty object", "{}", true},
        {"number as text", R"({"id":"12","code":"0"})", true},
        {"fraction", R"({"state":2.0,"id":1.5})", false},
        {"exponent", R"({"state":2e0})", false},
        {"nested object", R"({"t":"login","record":{"uid":1}})", false},
        {"literals", R"({"t":"x","ok":true,"data":null})", false},
        {"lone surrogate escape", R"({"text":"\ud800x"})", false},
        {"duplicate key", R"({"t":"a","t":"b"})", false},
        {"eight members", R"({"t":"x","id":1,"a":1,"b":2,"c":3,"d":4,"e":5,"code":6})", true},
        {"more members than any frame", R"({"t":"x","id":1,"a":1,"b":2,"c":3,"d":4,"e":5,"f":6,"code":7})",
         false},
        {"nineteen digits", R"({"id":1234567890123456789})", false},
        {"raw line break in a string", "{\"t\":\"a\nb\"}", false},
        {"unknown escape", R"({"t":"\x"})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = QString::fromUtf8(c.json);
        QJsonParseError error{};
        const QJsonObject qt = QJsonDocument::fromJson(text.toUtf8(), &error).object();
        // Every case has to be acceptable to Qt, even the odd ones, or there would be nothing to
        // compare with.
        ASSERT_EQ(error.error, QJsonParseError::NoError);
        const auto direct = FlatJsonObject::parse(text);
        EXPECT_EQ(direct.has_value(), c.readDirectly);
        const FlatJsonObject flat = direct ? *direct : FlatJsonObject::fromJsonObject(qt);
        for (const char* key : kKeys) {
            SCOPED_TRACE(key);
            const QLatin1StringView name(key);
            EXPECT_EQ(flat.string(name), qt.value(name).toString());
            // The default of -7 occurs in no case, so it shows where no int was found: for
            // "id":"12", which is text, for 1.5, and for 3000000000, which doesn't fit an int.
            EXPECT_EQ(flat.integer(name, -7), qt.value(name).toInt(-7));
        }
    }
}

TEST(FlatJsonObject, RefusesTextThatIsNotAJsonObject) {
    const char* const texts[] = {
        "",
        "[1]",
        R"({"t":"push")",
        R"({"t":"push",})",
        R"({"t":01})",
        R"({"t":-})",
        R"({"t":"x"}x)",
        R"({"t":"x" "id":1})",
        R"({t:"x"})",
        R"({"t":"\u12"})",
        R"({"t":"unterminated})",
    };
    for (const char* json : texts) {
        SCOPED_TRACE(json);
        // An empty result alone doesn't prove the text is bad, since parse also declines valid
        // objects. Qt's verdict on the next line settles that; "[1]" is valid JSON but an array.
        EXPECT_FALSE(FlatJsonObject::parse(QString::fromUtf8(json)).has_value());
        EXPECT_FALSE(QJsonDocument::fromJson(QByteArray(json)).isObject());
    }
}

} // namespace
