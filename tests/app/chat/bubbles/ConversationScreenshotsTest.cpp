/*
 * Renders a one-to-one chat and a group chat on two phone profiles and saves pictures of them. Two
 * builders make the message lists relative to a given moment, and the test hands that same moment
 * to the virtual clock before any table exists. Each table must pass the accessibility audit with
 * an empty report before its first picture is taken; the one-to-one table is then switched to
 * editing for a second one.
 */
#include "BubbleTestFixture.h"
#include "ConversationTable.h"

#include "Clock.h"
#include "UIAccessibilityAudit.h"

using namespace bubbles_test;
using testing_support::processEvents;
using testing_support::saveScreenshot;

namespace {

// Category 1 is what makes ConversationTable answer with a time cell instead of a bubble.
Message timeRow(const QDateTime& date) {
    auto row = message(0, false);
    row->setCategoryType(1);
    row->date = date;
    return row;
}

// The status is written through the handle, so the message itself changes and the returned handle
// names the same one.
Message withStatus(Message m, quint64 status) {
    m->status = status;
    return m;
}

QList<Message> oneToOneConversation(const QDateTime& now) {
    const QString quote =
        quoteSegment("90001", "8801", QString::number(now.addSecs(-3600).toSecsSinceEpoch()),
                     QStringLiteral("这款面霜今天能发货吗？"));
    auto recall = message(120, false, QString(), kOneToOneChat, kServiceUid);
    QList<Message> rows{
        timeRow(now.addDays(-1)),
        message(0, false, QStringLiteral("您好，我是您的专属客服小澜[微笑]，有问题随时找我。")),
        message(0, true, QStringLiteral("你好，想问下订单 202612130001 的物流")),
        timeRow(now.addSecs(-600)),
        message(0, false,
                quote +
                    QStringLiteral("今天下午就发，物流详情看这里 https://lanxu.example/order/202612130001")),
        message(0, false, QStringLiteral("有问题也可以打客服电话 138 0000 0001")),
        withStatus(message(0, true, QStringLiteral("好的，谢谢！")), 1),
        withStatus(message(0, true, QStringLiteral("那我明天再来看看")), 2),
        recall,
        message(0, true, QStringLiteral("👍")),
    };
    // Positions count the time rows at 0 and 3, so 4 is the quoted reply with the link and 6 is
    // the row with status 1. A row inserted above them moves the marks to other messages.
    rows.at(4)->isSelectedWhenEditing = true;
    rows.at(6)->isSelectedWhenEditing = true;
    return rows;
}

QList<Message> groupConversation(const QDateTime& now) {
    const QString quote = quoteSegment("20001", "9901", QString::number(now.addSecs(-120).toSecsSinceEpoch()),
                                       QStringLiteral("周末活动几点集合？"));
    auto myRecall = message(120, true, QString(), kGroupChat, kMyUid);
    return {
        timeRow(now.addSecs(-900)),
        message(0, false, QStringLiteral("大家好，这周末的团购活动报名开始了"), kGroupChat, kGroupChat),
        message(0, false, QStringLiteral("周末活动几点集合？"), kGroupChat, 20001),
        message(0, false, quote + QStringLiteral("上午九点，在 www.lanxu.example 有详细说明"), kGroupChat,
                20002),
        message(0, true, QStringLiteral("我也报名[爱心]"), kGroupChat, kMyUid),
        myRecall,
        withStatus(message(0, true, QStringLiteral("@王小明 一起去吗？"), kGroupChat, kMyUid), 1),
        withStatus(message(0, true, QStringLiteral("路上了"), kGroupChat, kMyUid), 3),
    };
}

} // namespace

class ConversationScreenshotsTest : public BubbleTest {};

TEST_F(ConversationScreenshotsTest, OneToOneAndGroupOnBothPhones) {
    // From 15:30 the one-to-one time rows fall at 15:30 the day before and at 15:20, the group's
    // at 15:15, whatever day the test runs.
    const QDateTime now(QDate(2026, 12, 13), QTime(15, 30), Qt::LocalTime);
    VirtualTimeScope time(now.toMSecsSinceEpoch());
    for (const DeviceProfile& profile : {DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()}) {
        // Must come before the tables are made, because their constructor reads the current
        // profile for its size.
        DeviceProfile::setCurrent(profile);
        const QString device = profile.screenHeight == 812 ? QStringLiteral("x") : QStringLiteral("8");

        ConversationTable single(oneToOneConversation(now), 1);
        EXPECT_EQ(UIAccessibilityAudit::report(&single.table()).toStdString(), "");
        saveScreenshot(&single.table(), QStringLiteral("bubbles-one-to-one-%1").arg(device));
        single.setEditing(true);
        saveScreenshot(&single.table(), QStringLiteral("bubbles-one-to-one-multiselect-%1").arg(device));

        ConversationTable group(groupConversation(now), 2);
        EXPECT_EQ(UIAccessibilityAudit::report(&group.table()).toStdString(), "");
        saveScreenshot(&group.table(), QStringLiteral("bubbles-group-%1").arg(device));
    }
}
