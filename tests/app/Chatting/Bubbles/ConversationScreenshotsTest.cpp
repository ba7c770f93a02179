/*
 * Builds two made-up conversations, lays them out in a real table and saves pictures of them on
 * two phone profiles. The table asks ConversationTable for its rows, heights and cells, which in
 * turn come from the message cell classes under test. Each table is also put through the
 * accessibility audit before its first picture. The device profile and the time have to be set
 * before a table is built, because layout and row dates depend on them.
 */
#include "BubbleTestFixture.h"

#include "Clock.h"
#include "UIAccessibilityAudit.h"
#include "UIColorXXKit.h"
#include "UITableView.h"
#include "UITableViewDataSource.h"
#include "UITableViewDelegate.h"
#include "WQBaseMessageCell.h"
#include "WQMessageCellGestureManager.h"
#include "WQOtherMessageOfRedPacketCell.h"
#include "WQOtherMessageOfTimeCell.h"
#include "WQTableViewCellUtility.h"

using namespace bubbles_test;
using testing_support::processEvents;
using testing_support::saveScreenshot;

namespace {

// The chat table as the chat screen drives it: rows by kind, heights from the utility.
class ConversationTable : public UITableViewDataSource, public UITableViewDelegate {
public:
    // Reads the current device profile once, so a table keeps the size of the phone that was set
    // when it was made. The data source and delegate are set before the reload, which asks them
    // for the rows.
    ConversationTable(QList<Message> rows, qint64 chatType) : m_rows(std::move(rows)), m_chatType(chatType) {
        const DeviceProfile& profile = DeviceProfile::current();
        // The table gets the height left between the top bar and the home indicator.
        m_table.resize(profile.screenWidth,
                       profile.screenHeight - profile.topBarHeight() - profile.homeIndicatorHeight);
        m_table.setBackgroundColor(UIColorXXKit::chatBackgroundColor());
        m_table.setSeparatorStyle(UITableViewCellSeparatorStyle::None);
        m_table.setDataSource(this);
        m_table.setDelegate(this);
        m_table.show();
        m_table.reloadData();
        processEvents();
    }
    // Cells learn of the mode only when they are configured, so the table is reloaded to configure
    // them again.
    void setEditing(bool editing) {
        m_editing = editing;
        m_table.reloadData();
        processEvents();
    }
    UITableView& table() { return m_table; }

    int numberOfRowsInSection(UITableView*, int) override { return int(m_rows.size()); }
    double heightForRowAtIndexPath(UITableView*, const IndexPath& indexPath) override {
        return WQTableViewCellUtility::heightForRowWithMessage(*m_rows.at(indexPath.row), m_chatType);
    }
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override {
        const Message& m = m_rows.at(indexPath.row);
        // Category 1 is a time row and 2 a red packet notice; anything else gets a message cell
        // picked by the utility.
        if (m->categoryType() == 1) {
            auto* cell = qobject_cast<WQOtherMessageOfTimeCell*>(
                tableView->dequeueReusableCellWithIdentifier(QStringLiteral("WQOtherMessageOfTimeCell")));
            // The cast gives null both when no cell waits for reuse and when the waiting one is of
            // another class; a new cell is made in either case.
            cell = cell ? cell : new WQOtherMessageOfTimeCell;
            cell->configOtherMessage(m, m_chatType, m_editing, false);
            return cell;
        }
        if (m->categoryType() == 2) {
            auto* cell =
                qobject_cast<WQOtherMessageOfRedPacketCell*>(tableView->dequeueReusableCellWithIdentifier(
                    QStringLiteral("WQOtherMessageOfRedPacketCell")));
            cell = cell ? cell : new WQOtherMessageOfRedPacketCell;
            cell->configOtherMessage(m, m_chatType, m_editing, false);
            return cell;
        }
        WQBaseMessageCell* cell =
            WQTableViewCellUtility::dequeueReusableWQMessageCellWithMessage(*m, indexPath, tableView);
        cell->configChateMessageCell(m, indexPath, m_chatType, m_editing);
        cell->setGestureDelegate(&WQMessageCellGestureManager::sharedManager());
        return cell;
    }

private:
    UITableView m_table;
    QList<Message> m_rows;
    qint64 m_chatType;
    bool m_editing = false;
};

// Starts from an ordinary empty message; the category makes it a time row.
Message timeRow(const QDateTime& date) {
    auto row = message(0, false);
    row->setCategoryType(1);
    row->date = date;
    return row;
}

// Hands the same message back, so a row can be given its status inside the list it is built in.
Message withStatus(Message m, quint64 status) {
    m->status = status;
    return m;
}

// With `now` at 15:30 on 13 December, the time rows fall at 15:30 the day before and at 15:20 the
// same day, and the quoted question at 14:30. That question is not a row of its own here. The
// other rows bring an emoticon code, a link, a phone number, an emoji, a row of kind 120 without
// text, and statuses 1 and 2.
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
    // Picks by position the message with the quote and the first one with a status, for the
    // multiselect picture. A row added above them shifts these indices.
    rows.at(4)->isSelectedWhenEditing = true;
    rows.at(6)->isSelectedWhenEditing = true;
    return rows;
}

// With `now` at 15:30 the time row falls at 15:15 and the quoted question at 15:28. Here the quote
// repeats the text and sender of the row just above it. Status 3 appears only in this
// conversation.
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
    // A fixed moment for both the rows and the virtual clock, so dates shown relative to now do
    // not change with the day the test runs.
    const QDateTime now(QDate(2026, 12, 13), QTime(15, 30), Qt::LocalTime);
    VirtualTimeScope time(now.toMSecsSinceEpoch());
    for (const DeviceProfile& profile : {DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()}) {
        // Must come before the tables, whose constructor takes its size from the current profile.
        DeviceProfile::setCurrent(profile);
        // The screen height tells the two phones apart; the suffix keeps the second pass from
        // overwriting the first one's pictures.
        const QString device = profile.screenHeight == 812 ? QStringLiteral("x") : QStringLiteral("8");

        ConversationTable single(oneToOneConversation(now), 1);
        // An empty report means nothing was found. Comparing with an empty string, rather than
        // testing isEmpty(), prints the findings when the check fails.
        EXPECT_EQ(UIAccessibilityAudit::report(&single.table()), QString());
        saveScreenshot(&single.table(), QStringLiteral("bubbles-one-to-one-%1").arg(device));
        // Follows the plain picture, as the same table is reused and stays in editing mode. With
        // the group that makes three pictures for each phone, six in all.
        single.setEditing(true);
        saveScreenshot(&single.table(), QStringLiteral("bubbles-one-to-one-multiselect-%1").arg(device));

        ConversationTable group(groupConversation(now), 2);
        EXPECT_EQ(UIAccessibilityAudit::report(&group.table()), QString());
        saveScreenshot(&group.table(), QStringLiteral("bubbles-group-%1").arg(device));
    }
}
