#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

// Date and time texts of server timestamps (seconds since 1970, given as a number or as text;
// a text that is not a number reads as 0), in the device's time zone, against the Clock's now.
// Weeks start on Monday; week 1 is the week that holds 1 January.
class RVDateHelper {
public:
    // Patterns by type: 1 "yyyy-MM-dd", 2 "HH:mm:ss", 3 "HH:mm", 4 "yyyy-MM", 5 "MM-dd HH:mm:ss",
    // 6 "MM-dd HH:mm", 7 "yyyy-MM-dd HH:mm:ss", any other "yyyy-MM-dd HH:mm".
    [[nodiscard]] static QString dateWithTimestamp(const QVariant& timestamp, int type);
    // "2024年3月5日 14:05".
    [[nodiscard]] static QString dateForChineseWithTimestamp(const QVariant& timestamp);
    // The chat list's time label: "HH:mm" today, "昨天 HH:mm", the weekday name within the same
    // week of the year, else "yyyy-MM-dd".
    [[nodiscard]] static QString cellDisplayTime(const QVariant& timestamp);
    [[nodiscard]] static bool isSameDay(const QVariant& timestamp1, const QVariant& timestamp2);
    [[nodiscard]] static bool isSameMonth(const QVariant& timestamp1, const QVariant& timestamp2);
    // "刚刚", "N分钟前", "N小时前", "N天前", "N月前" (30 days), "N年前" (360 days).
    [[nodiscard]] static QString timeForActivityLuckyDisplay(const QVariant& timestamp);
    // Relative within today, "昨天 HH:mm", "一天前 HH:mm", else "yyyy-MM-dd".
    [[nodiscard]] static QString timeForVideoCommentsListDisplay(const QVariant& timestamp);

    // Week of the year with Monday as the first weekday and week 1 holding 1 January, so the
    // last days of December can be in week 1.
    [[nodiscard]] static int weekOfYear(const QDate& date);

private:
    static QDateTime dateTimeOf(const QVariant& timestamp);
    static QString minutesAgoText(double minutes, const QString& beyondDay);
};
