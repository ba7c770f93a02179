/*
 * Turns timestamps in seconds into display texts and compares them by local calendar date.
 * Calendar labels go through dateTimeOf and are set against localNow(), so they change at
 * midnight, while elapsed labels subtract raw seconds from the Clock's. Both elapsed labels use
 * minutesAgoText for the first 24 hours and decide for themselves what follows.
 */
#include "RVDateHelper.h"

#include "Clock.h"

#include <cmath>

namespace {

QDateTime localNow() {
    return Clock::now().toLocalTime();
}

QString weekdayName(const QDate& date) {
    static const char* const kNames[] = {"星期一", "星期二", "星期三", "星期四",
                                         "星期五", "星期六", "星期日"};
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday. An invalid date gives 0, so the date has
    // to be valid.
    return QString::fromUtf8(kNames[date.dayOfWeek() - 1]);
}

} // namespace

QDateTime RVDateHelper::dateTimeOf(const QVariant& timestamp) {
    const double seconds = timestamp.toDouble();
    // Rounds down on both sides of 1970: -0.5 ms becomes -1, where a plain cast would give 0.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(seconds * 1000.0)));
}

QString RVDateHelper::dateWithTimestamp(const QVariant& timestamp, int type) {
    static const QString kPatterns[] = {
        QStringLiteral("yyyy-MM-dd"),
        QStringLiteral("HH:mm:ss"),
        QStringLiteral("HH:mm"),
        QStringLiteral("yyyy-MM"),
        QStringLiteral("MM-dd HH:mm:ss"),
        QStringLiteral("MM-dd HH:mm"),
        QStringLiteral("yyyy-MM-dd HH:mm:ss"),
    };
    // Types count from 1 and the array from 0, so the range test keeps the index within 0 to 6.
    const QString pattern = type >= 1 && type <= 7 ? kPatterns[type - 1] : QStringLiteral("yyyy-MM-dd HH:mm");
    return dateTimeOf(timestamp).toString(pattern);
}

QString RVDateHelper::dateForChineseWithTimestamp(const QVariant& timestamp) {
    const QStringList halves =
        dateTimeOf(timestamp).toString(QStringLiteral("yyyy-MM-dd HH:mm")).split(QLatin1Char(' '));
    const QStringList parts = halves.first().split(QLatin1Char('-'));
    // An invalid time prints as empty text, which splits into one part instead of three.
    if (parts.size() != 3) {
        return QString(QLatin1String(""));
    }
    const QString day =
        QStringLiteral("%1年%2月%3日").arg(parts[0].toInt()).arg(parts[1].toInt()).arg(parts[2].toInt());
    const QString time = halves.last();
    return halves.size() < 2 || time.isEmpty() ? day : day + QLatin1Char(' ') + time;
}

int RVDateHelper::weekOfYear(const QDate& date) {
    const QDate monday = date.addDays(1 - date.dayOfWeek());
    // The week's Sunday reaches the next year: 2024-12-31 is a Tuesday, its week runs from 30
    // December to 5 January, so it is week 1.
    if (monday.addDays(6) >= QDate(date.year() + 1, 1, 1)) {
        return 1;
    }
    const QDate firstJanuary(date.year(), 1, 1);
    // This Monday can lie in the year before. For 2025 it is 30 December 2024, and 2025-01-08
    // belongs to the Monday 7 days later, which gives week 2.
    const QDate firstMonday = firstJanuary.addDays(1 - firstJanuary.dayOfWeek());
    return int(firstMonday.daysTo(monday) / 7) + 1;
}

QString RVDateHelper::cellDisplayTime(const QVariant& timestamp) {
    const QDateTime when = dateTimeOf(timestamp);
    const QDate day = when.date();
    const QDate today = localNow().date();
    if (day == today) {
        return when.toString(QStringLiteral("HH:mm"));
    }
    if (day == today.addDays(-1)) {
        return QStringLiteral("昨天 ") + when.toString(QStringLiteral("HH:mm"));
    }
    const int week = weekOfYear(day);
    // Week numbers come round again each year, so the years are compared too. The second arm
    // serves a week split by New Year: on 2 January 2025, 30 December 2024 is also in week 1 and
    // shows its weekday.
    if (week == weekOfYear(today) &&
        (day.year() == today.year() || (week == 1 && today.year() == day.year() + 1))) {
        return weekdayName(day);
    }
    return when.toString(QStringLiteral("yyyy-MM-dd"));
}

bool RVDateHelper::isSameDay(const QVariant& timestamp1, const QVariant& timestamp2) {
    return dateTimeOf(timestamp1).date() == dateTimeOf(timestamp2).date();
}

bool RVDateHelper::isSameMonth(const QVariant& timestamp1, const QVariant& timestamp2) {
    const QDate first = dateTimeOf(timestamp1).date();
    const QDate second = dateTimeOf(timestamp2).date();
    return first.year() == second.year() && first.month() == second.month();
}

QString RVDateHelper::minutesAgoText(double minutes, const QString& beyondDay) {
    // A timestamp ahead of the clock gives negative minutes and lands here as well.
    if (minutes < 1.0) {
        return QStringLiteral("刚刚");
    }
    const qint64 whole = static_cast<qint64>(minutes);
    if (whole <= 59) {
        return QStringLiteral("%1分钟前").arg(whole);
    }
    // 1439 is the last whole minute before 24 hours; the division drops the rest, so 125 minutes
    // read as 2 hours.
    if (whole <= 1439) {
        return QStringLiteral("%1小时前").arg(whole / 60);
    }
    return beyondDay;
}

QString RVDateHelper::timeForActivityLuckyDisplay(const QVariant& timestamp) {
    const double minutes = (Clock::nowSeconds() - timestamp.toDouble()) / 60.0;
    const qint64 whole = static_cast<qint64>(minutes);
    // Under a day minutesAgoText returns before it needs its fallback, so an empty one will do.
    if (minutes < 1.0 || whole <= 1439) {
        return minutesAgoText(minutes, {});
    }
    // The bounds are one minute short of 30 days (43200 minutes) and of 360 days (518400). 100
    // days are 144000 minutes and read as 3 months.
    if (whole <= 43199) {
        return QStringLiteral("%1天前").arg(whole / 1440);
    }
    if (whole <= 518399) {
        return QStringLiteral("%1月前").arg(whole / 43200);
    }
    return QStringLiteral("%1年前").arg(whole / 518400);
}

QString RVDateHelper::timeForVideoCommentsListDisplay(const QVariant& timestamp) {
    const QDateTime when = dateTimeOf(timestamp);
    const QDate day = when.date();
    const QDate today = localNow().date();
    if (day == today) {
        const double minutes = (Clock::nowSeconds() - timestamp.toDouble()) / 60.0;
        // Within one date the fallback is needed only when the local day lasts more than 24 hours,
        // as when clocks go back.
        return minutesAgoText(minutes, QStringLiteral("今天"));
    }
    QString label;
    if (day == today.addDays(-1)) {
        label = QStringLiteral("昨天");
    } else if (day == today.addDays(-2)) {
        label = QStringLiteral("一天前");
    } else {
        return when.toString(QStringLiteral("yyyy-MM-dd"));
    }
    return label + QLatin1Char(' ') + when.toString(QStringLiteral("HH:mm"));
}
