/*
 * Checks small independent helpers: text hashing, number formatting, text measuring, JSON
 * conversion, the preload rule for scrolling and a timer tied to its target. Most tests are tables
 * of inputs and expected results. The text test compares measurements with each other, since font
 * sizes differ between machines, and the timer test runs on a virtual clock, so no real time
 * passes.
 */
#include "JsonConversion.h"
#include "RVCalculateHelper.h"
#include "RVSafeTimer.h"
#include "ScrollPreloading.h"
#include "StringHash.h"

#include "Clock.h"

#include <QFont>
#include <QFontMetricsF>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>

TEST(SmallHelpersTest, HashIsLowerCaseMd5OfUtf8) {
    // A null string hashes as zero bytes. The last row has a zero character in the middle: the
    // full length must be hashed, not just the part before it.
    const std::pair<QString, QString> cases[] = {
        {QString(), "d41d8cd98f00b204e9800998ecf8427e"},
        {QStringLiteral("abc"), "900150983cd24fb0d6963f7d28e17f72"},
        {QStringLiteral("中文"), "a7bac2239fcdcb3a067903d8077c4a07"},
        {QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"), "187ef4436122d1cc2f40dc2b92f0eba0"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(Hash(text), expected) << text.toStdString();
    }
}

TEST(SmallHelpersTest, FormatFloatUsesAsFewDecimalsAsTheSinglePrecisionValueNeeds) {
    // At most two decimals, with trailing zeros dropped. 2.675f is stored as about 2.67499995, so
    // it rounds down to 2.67, while 12.257f rounds up to 12.26.
    const std::pair<float, const char*> cases[] = {
        {12.0f, "12"},   {12.5f, "12.5"}, {12.25f, "12.25"}, {12.257f, "12.26"}, {0.0f, "0"},
        {-1.5f, "-1.5"}, {0.1f, "0.1"},   {3.333f, "3.33"},  {2.675f, "2.67"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(RVCalculateHelper::formatFloat(value), QString::fromLatin1(expected)) << value;
    }
}

TEST(SmallHelpersTest, TextSizeIsTheWrappedTextInTheSystemFontAsMeasured) {
    QFont font;
    font.setPixelSize(14);
    const QFontMetricsF metrics(font);
    // Chinese text falls back to another face whose lines are taller than the default face's.
    const QString chinese(1, QChar(0x6f9c));
    // The height of one fallback line, measured by the helper itself, is the unit for the checks
    // below.
    const double line = RVCalculateHelper::calculateTextSize(chinese, QSizeF(100, 100), 14).height();
    ASSERT_GE(line, metrics.height());

    const QSizeF one = RVCalculateHelper::calculateTextSize(QStringLiteral("确定(3)"), QSizeF(100, 100), 14);
    EXPECT_DOUBLE_EQ(one.height(), line) << "one line";
    EXPECT_GT(one.width(), metrics.horizontalAdvance(QStringLiteral("(3)")));
    EXPECT_LE(one.width(), 100);

    const QString longText = QString(40, QChar(0x6f9c));
    const QSizeF wrapped = RVCalculateHelper::calculateTextSize(longText, QSizeF(100, 1000), 14);
    EXPECT_LE(wrapped.width(), 100);
    // At about 14 wide each, 7 characters fit into 100, so 40 of them need about 6 lines; 5 leaves
    // room for font differences.
    EXPECT_GE(wrapped.height(), 5 * line) << "40 characters of 14 points need several lines";
    const QSizeF cut = RVCalculateHelper::calculateTextSize(longText, QSizeF(100, 2.5 * line), 14);
    // The limit of 2.5 lines is cut to whole lines, so no line shows half.
    EXPECT_DOUBLE_EQ(cut.height(), 2 * line) << "no taller than the maximum size";
    // QSizeF() is the invalid size, -1 by -1, not 0 by 0, so code that adds up heights has to
    // allow for empty text.
    EXPECT_EQ(RVCalculateHelper::calculateTextSize(QString(), QSizeF(100, 30), 14), QSizeF());
    EXPECT_GT(RVCalculateHelper::calculateTextSize(QStringLiteral("Ag"), QSizeF(100, 100), 16).height(),
              RVCalculateHelper::calculateTextSize(QStringLiteral("Ag"), QSizeF(100, 100), 12).height());
}

// Only an array or an object counts as JSON at the top level, so a quoted string fails although it
// parses. Failure is an invalid QVariant on the way in and a null string on the way out.
TEST(SmallHelpersTest, JsonConversionsGiveNullOnFailure) {
    EXPECT_FALSE(rv_JSONObject(QStringLiteral("")).isValid());
    EXPECT_FALSE(rv_JSONObject(42).isValid());
    EXPECT_FALSE(rv_JSONObject(QStringLiteral("not json")).isValid());
    EXPECT_FALSE(rv_JSONObject(QStringLiteral("\"just a string\"")).isValid());
    EXPECT_EQ(rv_JSONObject(QStringLiteral("[1,2]")).toList(), (QVariantList{1, 2}));
    const QVariantMap map{{"a", 1}};
    EXPECT_EQ(rv_JSONObject(map).toMap(), map);
    EXPECT_EQ(rv_JSONObject(QByteArray(R"({"a":1})")).toMap(), map);

    EXPECT_EQ(rv_JSONString(QStringLiteral("plain")), "plain");
    EXPECT_EQ(rv_JSONString(map), R"({"a":1})");
    EXPECT_EQ(rv_JSONString(QVariantList{"x", 2}), R"(["x",2])");
    // These bytes are not valid UTF-8, so there is no text to return; the check is for null, which
    // differs from merely empty.
    EXPECT_TRUE(rv_JSONString(QByteArray("\xff\xfe")).isNull());
    EXPECT_TRUE(rv_JSONString(3.5).isNull());
    EXPECT_EQ(rv_JSONData(QStringLiteral("中")), QByteArray("\xe4\xb8\xad"));
}

TEST(SmallHelpersTest, PreloadFiresNearTheEndOfLongListsOnly) {
    struct Case {
        double content;
        double bounds;
        double offset;
        bool fires;
    };
    // What is left below is content minus offset minus bounds, and it must be under 0.75 of the
    // bounds. With 3000, 800 and 1600 exactly 600 is left, which does not fire; one point further
    // leaves 599 and does.
    const Case cases[] = {
        {1200, 800, 400, false},  // at most 1.5 screens high: never
        {1201, 800, 400, true},   // one point left below
        {3000, 800, 1600, false}, // exactly 0.75 of a screen left
        {3000, 800, 1601, true},  {3000, 800, 0, false},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(ScrollPreloading::shouldPreload(test.content, test.bounds, test.offset), test.fires)
            << test.content << " " << test.offset;
    }

    QObject controller;
    EXPECT_FALSE(ScrollPreloading::isScrollPreloading(&controller));
    // The flag is kept per object from outside, so a plain QObject can carry it, and a null object
    // reads as false.
    ScrollPreloading::setIsScrollPreloading(&controller, true);
    EXPECT_TRUE(ScrollPreloading::isScrollPreloading(&controller));
    EXPECT_FALSE(ScrollPreloading::isScrollPreloading(nullptr));
}

TEST(SmallHelpersTest, SafeTimerFiresUntilItsOwnerOrTargetGoes) {
    // Must exist before the timers are made, so that they run on the virtual clock.
    VirtualTimeScope time;
    auto target = std::make_unique<QObject>();
    int firings = 0;
    auto timer = RVSafeTimer::rv_scheduledTimerWithTimeInterval(
        1.0, target.get(), [&](const QVariant& info) { firings += info.toInt(); }, 1, true);
    // Due at 1, 2 and 3 seconds; each firing adds the info value 1, which also shows that the info
    // reaches the callback.
    Clock::advance(3.5);
    EXPECT_EQ(firings, 3);

    timer.reset();
    Clock::advance(3);
    EXPECT_EQ(firings, 3) << "freeing the timer stops it";

    timer = RVSafeTimer::rv_scheduledTimerWithTimeInterval(
        1.0, target.get(), [&](const QVariant&) { ++firings; }, {}, true);
    // The timer object is still held here, so it is the end of the target alone that stops the
    // calls.
    target.reset();
    Clock::advance(3);
    EXPECT_EQ(firings, 3) << "a gone target is never called";

    QObject once;
    auto single = RVSafeTimer::rv_scheduledTimerWithTimeInterval(
        0.5, &once, [&](const QVariant&) { ++firings; }, {}, false);
    Clock::advance(2);
    EXPECT_EQ(firings, 4);
    // A timer that does not repeat turns invalid after its single firing, even while its owner
    // keeps it.
    EXPECT_FALSE(single->isValid());
}
