/*
 * Checks how JsonReader turns loosely typed JSON members into C++ fields. read() takes a member
 * name or dotted path and a field, and writes the field only when the value can be converted and
 * fits; otherwise the field keeps what it had. Most tests therefore preset the field with a value
 * such as 42 and look whether it changed. The last test covers objectFrom(), which decides whether
 * an input is an object at all.
 */
#include "JsonReader.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <limits>

namespace {
// QJsonDocument gives an empty object for text it cannot parse, so a slip in a test's JSON shows
// up as missing members.
JsonReader readerOf(const char* json) {
    return JsonReader(QJsonDocument::fromJson(json).object());
}
} // namespace

TEST(JsonReaderTest, NumbersArriveAsNumbersOrDecimalTexts) {
    // The big number is 2^53 + 1, the first whole number a double cannot hold; a detour through
    // double would turn it into ...992.
    const JsonReader json = readerOf(R"({"big":9007199254740993,"bigText":"9007199254740993","neg":"-12",
        "real":"2.5","flag":"1","flagFalse":false,"word":"abc","fraction":3.9,"nested":{"deep":{"n":"7"}}})");
    struct Case {
        const char* path;
        qint64 expected;
    };
    const Case cases[] = {{"big", 9'007'199'254'740'993},
                          {"bigText", 9'007'199'254'740'993},
                          {"neg", -12},
                          {"real", 2},
                          {"flag", 1},
                          {"flagFalse", 0},
                          {"fraction", 3},
                          {"nested.deep.n", 7}};
    for (const auto& test : cases) {
        // Starts at -1, a value no case expects, so a read that does nothing is noticed even where
        // 0 is the right answer.
        qint64 value = -1;
        json.read(QString::fromLatin1(test.path), value);
        EXPECT_EQ(value, test.expected) << test.path;
    }
    qint64 untouched = 42;
    json.read(QStringLiteral("word"), untouched);
    json.read(QStringLiteral("missing"), untouched);
    // The path goes on below a member that is a text and has nothing inside it, which counts as
    // missing.
    json.read(QStringLiteral("word.inner"), untouched);
    EXPECT_EQ(untouched, 42) << "unreadable or missing members leave the field alone";
}

TEST(JsonReaderTest, NumbersBeyondSixtyFourBitsLeaveTheFieldAlone) {
    const JsonReader json =
        readerOf(R"({"huge":1e47,"hugeText":"1e300","low":-1e19,"twoTo63":"9223372036854775808",
        "infinite":"inf","nan":"nan","max":"9223372036854775807","lowest":-9223372036854775808})");
    // These fit none of the three field types: too large, too small or not finite. The low value,
    // -1e19, lies below the 64-bit minimum of about -9.22e18.
    for (const char* path : {"huge", "hugeText", "low", "infinite", "nan"}) {
        qint64 value = 42;
        json.read(QString::fromLatin1(path), value);
        EXPECT_EQ(value, 42) << path;
        quint64 unsignedValue = 42;
        json.read(QString::fromLatin1(path), unsignedValue);
        EXPECT_EQ(unsignedValue, 42u) << path;
        int small = 42;
        json.read(QString::fromLatin1(path), small);
        EXPECT_EQ(small, 42) << path;
    }
    qint64 value = 42;
    // 2^63 is one more than qint64 can hold, so the signed field stays as it is, while the
    // unsigned one below takes it.
    json.read(QStringLiteral("twoTo63"), value);
    EXPECT_EQ(value, 42);
    quint64 unsignedValue = 0;
    json.read(QStringLiteral("twoTo63"), unsignedValue);
    EXPECT_EQ(unsignedValue, 9'223'372'036'854'775'808u);
    // The exact ends of the range are still accepted, the upper one as text and the lower one as a
    // number.
    json.read(QStringLiteral("max"), value);
    EXPECT_EQ(value, std::numeric_limits<qint64>::max());
    json.read(QStringLiteral("lowest"), value);
    EXPECT_EQ(value, std::numeric_limits<qint64>::min());
}

// An int field (a picture's width, say) takes what fits in 32 bits, not what is left after the
// cut: 4294967936 is not 640.
TEST(JsonReaderTest, NumbersBeyondThirtyTwoBitsLeaveAnIntFieldAlone) {
    const JsonReader json = readerOf(R"({"over":2147483648,"overText":"5000000000","under":-2147483649,
        "wraps":4294967936,"max":2147483647,"min":"-2147483648"})");
    // The first and third values miss the range by just one: 2147483648 above and -2147483649
    // below.
    for (const char* path : {"over", "overText", "under", "wraps"}) {
        int value = 42;
        json.read(QString::fromLatin1(path), value);
        EXPECT_EQ(value, 42) << path;
    }
    int value = 0;
    json.read(QStringLiteral("max"), value);
    EXPECT_EQ(value, std::numeric_limits<int>::max());
    json.read(QStringLiteral("min"), value);
    EXPECT_EQ(value, std::numeric_limits<int>::min());
}

TEST(JsonReaderTest, TextsBooleansAndRealsConvertBothWays) {
    const JsonReader json =
        readerOf(R"({"id":12345678901,"real":1.5,"yes":"true","no":"0","on":true,"text":"3.25"})");
    QString text;
    json.read(QStringLiteral("id"), text);
    // Eleven digits come out in full, not in exponent form.
    EXPECT_EQ(text, "12345678901");
    json.read(QStringLiteral("real"), text);
    EXPECT_EQ(text, "1.5");
    // The expected values alternate from here on, so each read has to write the flag; one that
    // left it alone would fail the next check.
    bool flag = false;
    json.read(QStringLiteral("yes"), flag);
    EXPECT_TRUE(flag);
    json.read(QStringLiteral("no"), flag);
    EXPECT_FALSE(flag);
    json.read(QStringLiteral("on"), flag);
    EXPECT_TRUE(flag);
    double real = 0;
    json.read(QStringLiteral("text"), real);
    EXPECT_DOUBLE_EQ(real, 3.25);
}

TEST(JsonReaderTest, InputsThatAreNotObjectsGiveNothing) {
    // Valid JSON is not enough: an array is turned down just like broken text, a null text, a
    // plain number or an invalid variant.
    for (const QVariant& input : {QVariant(QStringLiteral("[1,2]")), QVariant(QStringLiteral("not json")),
                                  QVariant(QString()), QVariant(42), QVariant()}) {
        EXPECT_FALSE(JsonReader::objectFrom(input).has_value()) << input.toString().toStdString();
    }
    // Raw bytes are parsed like text, and a map is taken as it is.
    EXPECT_TRUE(JsonReader::objectFrom(QByteArray(R"({"a":1})")).has_value());
    EXPECT_TRUE(JsonReader::objectFrom(QVariantMap{{"a", 1}}).has_value());
}
