/*
 * Checks how timestamps become date labels: fixed patterns, chat list labels, week numbers,
 * same-day tests and relative ages. The suite pins the time zone first, because the stamps built
 * by at() and the expected texts are both in local time. Tests whose result depends on the present
 * hold a virtual clock from nowAt(); the others pass their times in as arguments.
 */
#include "RVDateHelper.h"

#include "Clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

class DateHelperTest : public ::testing::Test {
protected:
    // tzset() makes the C library pick up the changed TZ, so this has to run before any local time
    // is built; in another zone the day borders would move.
    static void SetUpTestSuite() {
        qputenv("TZ", "Asia/Shanghai");
        tzset();
    }
    static qint64 at(int year, int month, int day, int hour, int minute, int second = 0) {
        return QDateTime(QDate(year, month, day), QTime(hour, minute, second)).toSecsSinceEpoch();
    }
    // Runs the checks with "now" fixed at the given local time.
    static VirtualTimeScope nowAt(qint64 seconds) { return VirtualTimeScope(seconds * 1000); }
};

} // namespace

TEST_F(DateHelperTest, PatternsByType) {
    const QString stamp = QString::number(at(2024, 3, 5, 14, 5, 9));
    // Types 0, 8 and -1 lie outside 1 to 7 and fall back to the date with hours and minutes.
    const std::pair<int, const char*> cases[] = {
        {1, "2024-03-05"},
        {2, "14:05:09"},
        {3, "14:05"},
        {4, "2024-03"},
        {5, "03-05 14:05:09"},
        {6, "03-05 14:05"},
        {7, "2024-03-05 14:05:09"},
        {0, "2024-03-05 14:05"},
        {8, "2024-03-05 14:05"},
        {-1, "2024-03-05 14:05"},
    };
    for (const auto& [type, expected] : cases) {
        EXPECT_EQ(RVDateHelper::dateWithTimestamp(stamp, type), QString::fromLatin1(expected)) << type;
    }
    // Unreadable text still gives the epoch day; second 0 is 08:00 on that day in Shanghai.
    EXPECT_EQ(RVDateHelper::dateWithTimestamp(QStringLiteral("not a number"), 1), "1970-01-01");
    EXPECT_EQ(RVDateHelper::dateForChineseWithTimestamp(at(2024, 3, 5, 14, 5)), "2024年3月5日 14:05");
}

TEST_F(DateHelperTest, ChatListLabelAroundTheTurnOfTheYear) {
    // Thursday 2 January 2025; the week from Monday 30 December 2024 is week 1.
    const auto time = nowAt(at(2025, 1, 2, 12, 0));
    struct Case {
        qint64 stamp;
        const char* expected;
    };
    // Today gives the time, yesterday adds a prefix, and another day with the same week number
    // gives its weekday, even one still to come (4 January). 29 December is a Sunday in week 52,
    // and 3 January 2023 falls in week 2, so both show the full date.
    const Case cases[] = {
        {at(2025, 1, 2, 0, 30), "00:30"},      {at(2025, 1, 1, 23, 59), "昨天 23:59"},
        {at(2024, 12, 31, 10, 0), "星期二"},   {at(2024, 12, 30, 10, 0), "星期一"},
        {at(2025, 1, 4, 9, 0), "星期六"},      {at(2024, 12, 29, 10, 0), "2024-12-29"},
        {at(2024, 1, 3, 10, 0), "星期三"}, // week 1 of the previous year reads as this week
        {at(2023, 1, 3, 10, 0), "2023-01-03"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(RVDateHelper::cellDisplayTime(test.stamp), QString::fromUtf8(test.expected))
            << QDateTime::fromSecsSinceEpoch(test.stamp).toString().toStdString();
    }
}

TEST_F(DateHelperTest, ChatListLabelWithinAnOrdinaryWeek) {
    const auto time = nowAt(at(2024, 3, 13, 12, 0)); // Wednesday
    EXPECT_EQ(RVDateHelper::cellDisplayTime(at(2024, 3, 11, 8, 0)), "星期一");
    // Only three days back, but a Sunday, so it belongs to the week before.
    EXPECT_EQ(RVDateHelper::cellDisplayTime(at(2024, 3, 10, 8, 0)), "2024-03-10");
    EXPECT_EQ(RVDateHelper::cellDisplayTime(QString::number(at(2024, 3, 13, 9, 5))), "09:05");
}

TEST_F(DateHelperTest, WeekOfYearStartsOnMondayWithTheFirstOfJanuary) {
    // The week holding 1 January is week 1, however few of its days are in the new year. 1 January
    // 2023 is a Sunday, so week 2 starts the very next day, where ISO numbering would differ.
    const std::pair<QDate, int> cases[] = {
        {QDate(2024, 12, 29), 52}, {QDate(2024, 12, 30), 1}, {QDate(2025, 1, 5), 1},
        {QDate(2025, 1, 6), 2},    {QDate(2023, 1, 1), 1},   {QDate(2023, 1, 2), 2},
    };
    for (const auto& [date, week] : cases) {
        EXPECT_EQ(RVDateHelper::weekOfYear(date), week) << date.toString().toStdString();
    }
}

TEST_F(DateHelperTest, SameDayAndMonth) {
    EXPECT_TRUE(RVDateHelper::isSameMonth(at(2024, 1, 31, 23, 0), at(2024, 1, 1, 0, 0)));
    EXPECT_FALSE(RVDateHelper::isSameMonth(at(2024, 1, 15, 0, 0), at(2025, 1, 15, 0, 0)));
    EXPECT_TRUE(RVDateHelper::isSameDay(at(2024, 1, 15, 0, 0), at(2024, 1, 15, 23, 59)));
    EXPECT_FALSE(RVDateHelper::isSameDay(at(2024, 1, 15, 23, 59), at(2024, 1, 16, 0, 0)));
}

TEST_F(DateHelperTest, RelativeAges) {
    const qint64 now = at(2024, 6, 1, 12, 0);
    const auto time = nowAt(now);
    // Units are cut, not rounded: 59.9 minutes reads as 59, and 1439 minutes as 23 hours. A month
    // is 30 days (43200 minutes) and a year 360 days (518400 minutes). A time in the future reads
    // as "just now".
    const std::pair<double, const char*> cases[] = {
        {-600, "刚刚"},          {30, "刚刚"},         {59.9 * 60, "59分钟前"}, {60 * 60, "1小时前"},
        {1439 * 60, "23小时前"}, {1440 * 60, "1天前"}, {43200 * 60, "1月前"},   {518400 * 60, "1年前"},
    };
    for (const auto& [secondsAgo, expected] : cases) {
        EXPECT_EQ(RVDateHelper::timeForActivityLuckyDisplay(double(now) - secondsAgo),
                  QString::fromUtf8(expected))
            << secondsAgo;
    }
}

TEST_F(DateHelperTest, CommentListTimes) {
    const auto time = nowAt(at(2024, 6, 3, 12, 0));
    EXPECT_EQ(RVDateHelper::timeForVideoCommentsListDisplay(at(2024, 6, 3, 11, 55)), "5分钟前");
    EXPECT_EQ(RVDateHelper::timeForVideoCommentsListDisplay(at(2024, 6, 3, 1, 0)), "11小时前");
    EXPECT_EQ(RVDateHelper::timeForVideoCommentsListDisplay(at(2024, 6, 2, 8, 30)), "昨天 08:30");
    // Days are counted by calendar date: 2 June is "yesterday" although 27.5 hours have passed, 1
    // June gets the "one day ago" wording, and three days back gives the plain date.
    EXPECT_EQ(RVDateHelper::timeForVideoCommentsListDisplay(at(2024, 6, 1, 8, 30)), "一天前 08:30");
    EXPECT_EQ(RVDateHelper::timeForVideoCommentsListDisplay(at(2024, 5, 31, 8, 30)), "2024-05-31");
}
