/*
 * Checks the texts and looks of a chat's time rows and recall notices by binding messages to real
 * cells and reading the labels, images and attributes back. The time text is tested through the
 * static timeText with both times passed in, then through configOtherMessage, which takes now from
 * the clock, so that part fixes and moves the clock with a VirtualTimeScope. Several tests bind
 * one cell twice with a changed flag or time, to show that the later bind replaces what the
 * earlier one set.
 */
#include "BubbleTestFixture.h"

#include "Clock.h"
#include "UIColorXXKit.h"
#include "UIImageView.h"
#include "WQOtherMessageOfRedPacketCell.h"
#include "WQOtherMessageOfTimeCell.h"

#include <QLabel>

using namespace bubbles_test;

namespace {

// Local time, so the hours and minutes given here are the ones expected in the texts, whatever the
// zone of the test machine.
QDateTime at(int year, int month, int day, int hour, int minute) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
}

} // namespace

class TimeAndNoticeRowsTest : public BubbleTest {};

TEST_F(TimeAndNoticeRowsTest, TimeTextsAgainstAnInjectedNow) {
    struct TimeCase {
        QDateTime now;
        QDateTime date;
        const char* text;
    };
    // Today is decided by the calendar day and not by the time passed: at 00:01 a message from two
    // minutes earlier, 23:59, already gets its date.
    const TimeCase cases[] = {
        {at(2026, 3, 5, 12, 0), at(2026, 3, 5, 9, 5), "今天 09:05"},
        {at(2026, 3, 5, 23, 59), at(2026, 3, 5, 23, 45), "今天 23:45"},
        {at(2026, 3, 5, 12, 0), at(2026, 3, 5, 0, 0), "今天 00:00"},
        {at(2026, 3, 5, 0, 1), at(2026, 3, 4, 23, 59), "03-04 23:59"},
        {at(2027, 1, 1, 8, 0), at(2026, 12, 31, 18, 30), "12-31 18:30"},
        {at(2026, 3, 5, 12, 0), at(2019, 7, 9, 6, 7), "07-09 06:07"},  // never the year
        {at(2026, 3, 5, 12, 0), at(2027, 3, 5, 10, 0), "03-05 10:00"}, // the same day of another year
    };
    for (const TimeCase& c : cases) {
        EXPECT_EQ(WQOtherMessageOfTimeCell::timeText(c.date, c.now), QString::fromUtf8(c.text)) << c.text;
    }

    // The row reads now from the clock.
    VirtualTimeScope time(at(2026, 3, 5, 12, 0).toMSecsSinceEpoch());
    auto row = message(0, false);
    row->setCategoryType(1);
    row->date = at(2026, 3, 5, 9, 5);
    WQOtherMessageOfTimeCell cell;
    cell.setGeometry(0, 0, 375, 48);
    cell.configOtherMessage(row, 1, false, false);
    EXPECT_EQ(cell.timeLabel()->text(), QStringLiteral("今天 09:05"));
    // Moves now to 12:00 on 6 March, so binding the same message again must swap 今天 for 03-05.
    Clock::advance(24 * 3600);
    cell.configOtherMessage(row, 1, false, false);
    EXPECT_EQ(cell.timeLabel()->text(), QStringLiteral("03-05 09:05"));
}

TEST_F(TimeAndNoticeRowsTest, SkinDecidesThePillAndTheTextColour) {
    auto row = message(0, false);
    row->setCategoryType(1);
    row->date = QDateTime::currentDateTime();
    WQOtherMessageOfTimeCell cell;
    cell.resize(375, 48);
    // The last argument is what differs between the two binds. True gives black text on
    // half-transparent white (alpha 128 of 255). Binding with false second proves that the pill is
    // cleared again and not left over.
    cell.configOtherMessage(row, 1, false, true);
    EXPECT_EQ(cell.timeLabel()->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(cell.timeBackgroundView()->image().pixelColor(0, 0), QColor(255, 255, 255, 128));
    cell.configOtherMessage(row, 1, false, false);
    EXPECT_EQ(cell.timeLabel()->palette().color(QPalette::WindowText), UIColorXXKit::textLightGrayColor());
    EXPECT_EQ(cell.timeBackgroundView()->image().pixelColor(0, 0).alpha(), 0);
    EXPECT_LE(cell.timeBackgroundView()->width(), WQOtherMessageOfTimeCell::kMaxPillWidth);
}

TEST_F(TimeAndNoticeRowsTest, RecallNoticesSayWhoRecalled) {
    struct RecallCase {
        qint64 fromId;
        const char* text;
    };
    const RecallCase cases[] = {{kMyUid, "你撤回了一条消息"}, {kServiceUid, "对方撤回了一条消息"}};
    for (const RecallCase& c : cases) {
        // The mine flag is worked out from the sender's id, so the two can't disagree within a
        // case.
        auto recall = message(120, c.fromId == kMyUid, QString(), kOneToOneChat, c.fromId);
        WQOtherMessageOfRedPacketCell cell;
        cell.resize(375, 48);
        cell.configOtherMessage(recall, 1, false, false);
        EXPECT_EQ(cell.titleLabel()->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(cell.titleLabel()->font().pixelSize(), 12);
        EXPECT_EQ(cell.titleLabel()->palette().color(QPalette::WindowText),
                  UIColorXXKit::textLightGrayColor());
        EXPECT_TRUE(cell.redPacketIconView()->isHidden());
        EXPECT_FALSE(cell.contentView()->testAttribute(Qt::WA_TransparentForMouseEvents));
        // Just the third argument changes here. With the attribute set, Qt passes mouse events
        // over the content view to whatever lies beneath it.
        cell.configOtherMessage(recall, 1, true, false);
        EXPECT_TRUE(cell.contentView()->testAttribute(Qt::WA_TransparentForMouseEvents))
            << "multi-select: the notice takes no touches";
    }
}
