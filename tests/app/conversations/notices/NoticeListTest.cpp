// The notice list of one group against a real per-user store: paging by 20, time marks, the
// placeholder, read marking, live inserts with the "您有新消息" tip, and routing of card taps.
#include "ConversationsTestSupport.h"
#include "DeviceProfile.h"
#include "NotificationCenter.h"
#include "RVChatListDBHelper.h"
#include "RVDatabaseManager.h"
#include "RVMessageCenterNotifications.h"
#include "RVMessageListController.h"
#include "RVMessageTemplate6Cell.h"
#include "RVNoticeMessageDBHelper.h"
#include "RVNoticeMessageTipView.h"
#include "RefreshFooter.h"
#include "TestSupport.h"
#include "UIAccessibilityAudit.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "UIViewPlaceholder.h"
#include "UIWindow.h"

#include <QLabel>

#include <algorithm>

#include <gtest/gtest.h>

using namespace conversations_test;
using namespace testing_support;

namespace {

// The group that storedNotice() files a notice under when a test names no other. The live-insert
// test uses kType + 1 for a notice that the open list must leave out.
constexpr qint64 kType = 3;

// Builds a notice in memory without storing it. One id serves as both messageId and versionId, so
// distinct ids are enough for tests to tell notices apart and check their order.
std::shared_ptr<RVNoticeMessageItem> storedNotice(qint64 id, double time, const QString& tplId = "4",
                                                  qint64 type = kType) {
    auto item = std::make_shared<RVNoticeMessageItem>();
    item->messageId = id;
    item->versionId = id;
    item->msgType = int(type);
    item->tplId = tplId;
    item->time = time;
    // Each template parameter is a map of text and colour under its key. The id is part of the
    // first text, so a screenshot shows which notice a row holds.
    item->tplParamer = {
        {"key_1", QVariantMap{{"text", QStringLiteral("通知%1").arg(id)}, {"color", "#1C1919"}}},
        {"key_2", QVariantMap{{"text", "正文"}, {"color", "#545454"}}}};
    return item;
}

} // namespace

// Tests store their notices first and then call open(), because the first page is read from the
// store as the list comes up. Later notices reach the list through a posted notification.
class NoticeListTest : public ::testing::Test {
protected:
    void SetUp() override {
        DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
        RVDatabaseManager::openUserDatabaseForUid(10001);
        RVChatListDBHelper::insertOrUpdateChatListItem(noticeRow(kType, "系统通知", 3));
    }
    // The window goes first and its remaining events run while the database is still open. A test
    // that has deleted its own window leaves a null pointer here, which delete accepts.
    void TearDown() override {
        delete window;
        processEvents();
        RVDatabaseManager::closeUserTableDatabase();
        RVDatabaseManager::sharedManager().closeCommonDB();
    }
    // Stores ids from 1000 upwards with the oldest first, so the highest id is the newest. With 20
    // notices, i = 0 gets newest - 19 * 60 = newest - 1140 seconds, and i = 19 gets newest itself.
    void storeNotices(int count, double newest = 1'700'000'000, double step = 60) {
        for (int i = 0; i < count; ++i) {
            // A failed ASSERT in a helper returns from the helper alone. The test then goes on
            // with fewer notices and is still reported as failed.
            ASSERT_TRUE(RVNoticeMessageDBHelper::insertMessage(
                *storedNotice(1000 + i, newest - (count - 1 - i) * step)));
        }
    }
    void open(const QString& nickname = "系统通知") {
        window = new UIWindow();
        window->resize(375, 812);
        RVChatListItem group = noticeRow(kType, nickname, 3);
        list = new RVMessageListController(group);
        // The list is pushed over a root, as from the chat list.
        navigation = new UINavigationController(new UIViewController());
        window->setRootViewController(navigation);
        window->show();
        // Pushed without animation. The half second of virtual time that follows, with events run
        // before and after it, lets delayed work of the opening screen finish before a test looks
        // at the rows.
        navigation->pushViewController(list, false);
        processEvents();
        Clock::advance(0.5);
        processEvents();
    }
    [[nodiscard]] UITableView* table() const { return list->tableView(); }

    TempHome home;
    VirtualTimeScope time;
    // TearDown deletes the window. A test that opens more than once must delete it between the
    // passes and set it to null, since open() overwrites the pointer.
    UIWindow* window = nullptr;
    UINavigationController* navigation = nullptr;
    RVMessageListController* list = nullptr;
};

TEST_F(NoticeListTest, AnEmptyGroupShowsThePlaceholderAndTheDefaultTitle) {
    // The empty nickname makes the controller fall back to its default title. No notice was
    // stored, so the first read returns no rows and leaves the placeholder with no footer.
    open("");
    EXPECT_NE(yf_placeholderContainer(list->view()), nullptr);
    EXPECT_EQ(list->title(), "消息通知");
    EXPECT_EQ(table()->refreshFooter(), nullptr);
}

TEST_F(NoticeListTest, PagesOfTwentyLoadUntilAShortPage) {
    // Exactly one full page. Twenty rows do not tell whether more follow, so the footer stays
    // until a second read returns nothing and proves the end.
    storeNotices(20);
    open();
    EXPECT_EQ(list->messageItems().size(), 20u);
    EXPECT_EQ(list->dbOffset(), 20);
    ASSERT_NE(table()->refreshFooter(), nullptr) << "a full page keeps the footer";
    table()->refreshFooter()->beginRefreshing();
    processEvents();
    Clock::advance(0.5);
    processEvents();
    EXPECT_EQ(list->messageItems().size(), 20u);
    EXPECT_EQ(table()->refreshFooter(), nullptr) << "an empty page removes it";
}

TEST_F(NoticeListTest, ScrollingNearTheEndLoadsTheNextPage) {
    // Three pages of 20, 20 and 5. Stopping at 40 shows that one approach to the end loads one
    // page and not everything left.
    storeNotices(45);
    open();
    ASSERT_EQ(list->messageItems().size(), 20u);
    // The loop ends as soon as the count leaves 20. The cap of 60 steps of 60 points makes a list
    // that loads nothing fail below, rather than hang the test.
    for (int step = 0; step < 60 && list->messageItems().size() == 20u; ++step) {
        table()->setContentOffset({0, table()->contentOffset().y() + 60});
        processEvents();
        Clock::advance(0.1);
        processEvents();
    }
    EXPECT_EQ(list->messageItems().size(), 40u);
    // Newest first: the top id is 1000 + 44 = 1044, and the fortieth is 1044 - 39 = 1005.
    EXPECT_EQ(list->messageItems().front()->messageId, 1044);
    EXPECT_EQ(list->messageItems().back()->messageId, 1005);
}

// Tab walking the rows scrolls the list to follow the focus: that is no person's scroll towards
// the end, and loads nothing.
TEST_F(NoticeListTest, TheFocusWalkingTheRowsToTheEndLoadsNoPage) {
    storeNotices(45);
    open();
    ASSERT_EQ(list->messageItems().size(), 20u);
    while (table()->contentOffset().y() < table()->maximumContentOffset().y()) {
        // Clamped to the maximum, so the last step lands exactly on the end and the loop condition
        // turns false. A page loaded on the way would move that end further down.
        const double next = std::min(table()->contentOffset().y() + 60, table()->maximumContentOffset().y());
        table()->setContentOffsetFollowingFocus({0, next});
        processEvents();
        Clock::advance(0.1);
        processEvents();
    }
    EXPECT_EQ(list->messageItems().size(), 20u);
}

TEST_F(NoticeListTest, OpeningMarksTheGroupReadAndCardsShowTimesOncePerFiveMinutes) {
    const double ten = 1'700'000'000;
    // The gaps between neighbours are 181 and 120 seconds, both under five minutes, yet the outer
    // two are 301 apart. The oldest and newest therefore both show a time, which holds only if the
    // gap is measured from the last time shown and not from the neighbouring notice.
    ASSERT_TRUE(RVNoticeMessageDBHelper::insertMessage(*storedNotice(1, ten - 301)));
    ASSERT_TRUE(RVNoticeMessageDBHelper::insertMessage(*storedNotice(2, ten - 120)));
    ASSERT_TRUE(RVNoticeMessageDBHelper::insertMessage(*storedNotice(3, ten)));
    int reads = 0;
    QObject counter;
    // Registered before open(), because the list announces the read while it opens and a later
    // observer would miss it.
    NotificationCenter::defaultCenter().addObserver(RVMessageCenterDidMessageReadNotification, &counter,
                                                    [&](const Notification&) { ++reads; });
    open();
    EXPECT_EQ(reads, 1);
    // Read back from the store, so this checks the saved count and not a copy held by the list.
    EXPECT_EQ(RVChatListDBHelper::selectNoticeItemWithType(kType)->unReadCount, 0);
    ASSERT_EQ(list->messageItems().size(), 3u);
    EXPECT_TRUE(list->messageItems()[0]->timeDisplayStatus);
    EXPECT_FALSE(list->messageItems()[1]->timeDisplayStatus);
    EXPECT_TRUE(list->messageItems()[2]->timeDisplayStatus);
    EXPECT_EQ(UIAccessibilityAudit::report(window), QString());
}

TEST_F(NoticeListTest, ANewNoticeGoesOnTopAndIsReadAtOnce) {
    storeNotices(30);
    open();
    // Plays a live arrival in order: the notice is stored, the chat list row is updated, and then
    // the notice is announced. Observers thus find both rows in place, and the second of virtual
    // time covers the scroll or the tip's slide.
    auto arrive = [&](qint64 id, qint64 type) {
        auto notice = storedNotice(id, 1'700'000'100, "4", type);
        RVNoticeMessageDBHelper::insertMessage(*notice);
        RVChatListDBHelper::receivedNoticeWithInsertOrUpdateChatlist(*notice, 1, 0);
        NotificationCenter::defaultCenter().post(RVMessageCenterDidReceivedNoticeMessageNoti,
                                                 QVariant::fromValue(notice));
        processEvents();
        Clock::advance(1);
        processEvents();
    };
    // Another group's notice is ignored.
    arrive(5000, kType + 1);
    EXPECT_EQ(list->messageItems().size(), 20u);

    // Near the top: inserted and scrolled to, no tip; the group's count stays 0.
    arrive(5001, kType);
    ASSERT_EQ(list->messageItems().size(), 21u);
    EXPECT_EQ(list->messageItems().front()->messageId, 5001);
    // The top row carries a time although it is just 100 seconds newer than the row beneath it.
    EXPECT_TRUE(list->messageItems().front()->timeDisplayStatus);
    // The offset grows with the insert because a newer row pushes each older one down a place in
    // the store. Left at 20, the next page would repeat the last row shown.
    EXPECT_EQ(list->dbOffset(), 21);
    EXPECT_FALSE(list->isMessageTipVisible());
    EXPECT_EQ(RVChatListDBHelper::selectNoticeItemWithType(kType)->unReadCount, 0);

    // Scrolled away: inserted and the tip slides in; a tap hides it and goes to the top.
    table()->setContentOffset({0, 600});
    processEvents();
    EXPECT_FALSE(list->shouldScrollToTop());
    arrive(5002, kType);
    EXPECT_TRUE(list->isMessageTipVisible());
    EXPECT_EQ(list->messageTipView()->y(), 0);
    EXPECT_EQ(list->messageTipView()->tipLabel()->text(), "您有新消息");
    EXPECT_EQ(RVChatListDBHelper::selectNoticeItemWithType(kType)->unReadCount, 0);
    saveScreenshot(window, "noticelist-new-tip");
    QTest::mouseClick(list->messageTipView(), Qt::LeftButton);
    Clock::advance(1);
    processEvents();
    EXPECT_FALSE(list->isMessageTipVisible());
    EXPECT_EQ(list->messageTipView()->y(), -46);
    // Back at the newest notice (row heights measured on the way may leave the offset short of 0).
    EXPECT_TRUE(waitFor([&] {
        // The wait has to move the virtual clock itself, or the scroll animation would stand still
        // while the condition is polled. The point tested lies just inside the top edge, so it
        // falls on the topmost visible row.
        Clock::advance(0.05);
        const auto top = table()->indexPathForRowAtPoint({100, table()->contentOffset().y() + 1});
        return top && top->row == 0;
    })) << table()->contentOffset().y();
}

TEST_F(NoticeListTest, ANoticeAnnouncedAfterTheListReadItFromTheStoreIsShownOnce) {
    storeNotices(30);
    auto late = storedNotice(5001, 1'700'000'100);
    ASSERT_TRUE(RVNoticeMessageDBHelper::insertMessage(*late)); // committed, not yet announced
    open();
    ASSERT_EQ(list->messageItems().size(), 20u);
    ASSERT_EQ(list->messageItems().front()->messageId, 5001);
    NotificationCenter::defaultCenter().post(RVMessageCenterDidReceivedNoticeMessageNoti,
                                             QVariant::fromValue(late));
    processEvents();
    EXPECT_EQ(list->messageItems().size(), 20u);
    EXPECT_EQ(list->dbOffset(), 20) << "the next page starts after the rows shown";
    // The table's own row count is checked besides the model, since the two must change together.
    EXPECT_EQ(table()->numberOfRowsInSection(0), 20);

    // The next page follows on without a gap or a repeat.
    table()->refreshFooter()->beginRefreshing();
    processEvents();
    Clock::advance(0.5);
    processEvents();
    // The first page held 5001 and then 1029 down to 1011. Reading on from offset 20 gives 1010
    // down to 1000, eleven more, which makes 31.
    ASSERT_EQ(list->messageItems().size(), 31u);
    EXPECT_EQ(list->messageItems()[20]->messageId, 1010);
    EXPECT_EQ(list->messageItems().back()->messageId, 1000);
}

TEST_F(NoticeListTest, TemplatesWithoutACardGetAReadableHint) {
    const QString ids[] = {"8", "6", "7", ""};
    // Each notice is 1000 seconds older than the one before, so row i shows ids[i]. Row 0 has a
    // card, and the other three, including the one with an empty template id, fall back to plain
    // text.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(
            RVNoticeMessageDBHelper::insertMessage(*storedNotice(10 - i, 1'700'000'000 - i * 1000, ids[i])));
    }
    open();
    EXPECT_NE(qobject_cast<RVMessageTemplate6Cell*>(table()->cellForRowAtIndexPath(IndexPath::forRow(0, 0))),
              nullptr);
    for (int row : {1, 2, 3}) {
        UITableViewCell* cell = table()->cellForRowAtIndexPath(IndexPath::forRow(row, 0));
        ASSERT_NE(cell, nullptr) << row;
        EXPECT_EQ(cell->textLabel()->text(), RVMessageListController::kUnsupportedText) << row;
    }
}

TEST_F(NoticeListTest, EveryCardTemplateOnBothDevices) {
    for (const DeviceProfile& profile : {DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()}) {
        SCOPED_TRACE(profile.name.toStdString());
        DeviceProfile::setCurrent(profile);
        const QString ids[] = {"1", "3", "4", "5", "8"};
        for (int i = 0; i < 5; ++i) {
            auto notice = storedNotice(20 + i, 1'700'000'000 - i * 1000, ids[i]);
            for (int key = 1; key <= 6; ++key) {
                notice->tplParamer.insert(
                    QStringLiteral("key_%1").arg(key),
                    QVariantMap{{"text", QStringLiteral("第%1项 %2").arg(key).arg(ids[i])},
                                {"color", "#1C1919"}});
            }
            notice->linkParamer = {{"page", "vesk://index"},
                                   {"link_title", QVariantMap{{"text", "查看详情"}, {"color", "#1C1919"}}}};
            ASSERT_TRUE(RVNoticeMessageDBHelper::insertMessage(*notice));
        }
        open();
        // open() gives the window one fixed size, so it is fitted to the current profile before
        // the audit and the screenshot.
        window->resize(profile.screenSize());
        processEvents();
        EXPECT_EQ(list->messageItems().size(), 5u);
        EXPECT_TRUE(UIAccessibilityAudit::problems(list->view()).isEmpty())
            << UIAccessibilityAudit::report(list->view()).toStdString();
        saveScreenshot(window, QStringLiteral("noticelist-cards-%1").arg(profile.hasNotch ? "x" : "8"));
        delete window;
        window = nullptr;
        processEvents();
        // The next pass stores ids 20 to 24 again and expects five rows, so the store must be
        // empty by then.
        RVNoticeMessageDBHelper::deleteAllMessages();
    }
}
