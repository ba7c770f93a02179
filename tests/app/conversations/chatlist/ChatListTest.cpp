// The chat list screen against a real per-user store: coalesced and deferred reloads, the rows
// it shows, the swipe buttons, the badge drag, the no-network tip and the clear button.
#include "ConversationsTestSupport.h"
#include "DeviceProfile.h"
#include "NotificationCenter.h"
#include "RVBigTitleNavigationView.h"
#include "RVButton.h"
#include "RVChatListCell.h"
#include "RVChatListController.h"
#include "RVChatListDBHelper.h"
#include "RVChatScreen.h"
#include "RVControllerPushHelper.h"
#include "RVDatabaseManager.h"
#include "RVMessageCenterNotifications.h"
#include "RVMessageDBHelper.h"
#include "RVMessageListController.h"
#include "RVNetworkNotifications.h"
#include "RVNetworkReachabilityManager.h"
#include "RVNoNetworkTipView.h"
#include "RVScreenRegistry.h"
#include "TestSupport.h"
#include "UIAccessibilityAudit.h"
#include "UIImageView.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "UIViewPlaceholder.h"
#include "UIWindow.h"
#include "WQBubbleButton.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QThread>

#include <gtest/gtest.h>

using namespace conversations_test;
using namespace testing_support;

class ChatListTest : public ::testing::Test {
protected:
    static constexpr int kUid = 10001;

    void SetUp() override {
        DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
        RVDatabaseManager::openUserDatabaseForUid(kUid);
        RVNetworkReachabilityManager::sharedNetManager();
        processEvents();
        RVNetworkReachabilityManager::sharedNetManager().setNetworkStatus(2);
    }
    void TearDown() override {
        delete window;
        processEvents();
        RVDatabaseManager::closeUserTableDatabase();
        RVDatabaseManager::sharedManager().closeCommonDB();
    }
    void open() {
        window = new UIWindow();
        window->resize(DeviceProfile::current().screenWidth, DeviceProfile::current().screenHeight);
        screen = new RVChatListController();
        navigation = new UINavigationController(screen);
        window->setRootViewController(navigation);
        window->show();
        processEvents();
        Clock::advance(0.5);
        processEvents();
    }
    [[nodiscard]] UITableView* table() const { return screen->listTableView(); }
    RVChatListCell* cellAt(int row) {
        return qobject_cast<RVChatListCell*>(table()->cellForRowAtIndexPath(IndexPath::forRow(row, 0)));
    }
    // Opens a row's swipe buttons and gives their titles, the first at the row's edge.
    QStringList swipeTitles(int row) {
        table()->closeSwipeActions(false);
        const int y = int(row * 72 + 36);
        drag(table(), {300, y}, {60, y + 2});
        Clock::advance(1.0);
        processEvents();
        QStringList titles;
        if (RVChatListCell* cell = cellAt(row); cell && cell->swipeActionsView()) {
            for (QAbstractButton* button : cell->swipeActionsView()->findChildren<QAbstractButton*>()) {
                titles << button->text();
            }
        }
        return titles;
    }
    void tapSwipeButton(int row, const QString& title) {
        RVChatListCell* cell = cellAt(row);
        ASSERT_NE(cell, nullptr);
        for (QAbstractButton* button : cell->swipeActionsView()->findChildren<QAbstractButton*>()) {
            if (button->text() == title) {
                QTest::mouseClick(button, Qt::LeftButton);
                Clock::advance(1.0);
                processEvents();
                return;
            }
        }
        FAIL() << "no button " << title.toStdString();
    }

    TempHome home;
    VirtualTimeScope time;
    UIWindow* window = nullptr;
    RVChatListController* screen = nullptr;
    UINavigationController* navigation = nullptr;
};

TEST_F(ChatListTest, ABurstOfChangesGivesOneReloadAfterAFifthOfASecond) {
    open();
    const int loads = screen->initDataCount();
    auto& center = NotificationCenter::defaultCenter();
    for (int i = 0; i < 10; ++i) {
        center.post(i % 2 ? RVMessageCenterDidMessageReadNotification
                          : RVMessageCenterUpdateChatlistDataNoti);
        Clock::advance(0.01);
    }
    // A request from another thread joins the same window.
    QThread* worker = QThread::create([this] { screen->delayUpdateTable(); });
    worker->start();
    worker->wait();
    delete worker;
    processEvents();
    EXPECT_TRUE(RVChatListController::isReloadPending());
    Clock::advance(0.09);
    EXPECT_EQ(screen->initDataCount(), loads);
    Clock::advance(0.02);
    EXPECT_EQ(screen->initDataCount(), loads + 1);
    EXPECT_FALSE(RVChatListController::isReloadPending());
    Clock::advance(1);
    EXPECT_EQ(screen->initDataCount(), loads + 1);
}

// While a chat covers the list, a change is not read into it (a long text's row would cost the
// chat its frames); the list reads its rows once as it shows again.
TEST_F(ChatListTest, ChangesWhileAScreenCoversTheListAreReadWhenItShowsAgain) {
    RVChatListDBHelper::insertOrUpdateChatListItem(chatRow(100, QStringLiteral("老朋友"), 0, 1'700'000'000));
    open();
    window->makeKeyAndVisible(); // the list appears, and appears again after a pop
    ASSERT_EQ(screen->dataList().size(), 1u);
    auto* cover = new UIViewController();
    navigation->pushViewController(cover, false);
    processEvents();
    ASSERT_EQ(navigation->topViewController(), cover);
    const int loads = screen->initDataCount();

    RVChatListDBHelper::insertOrUpdateChatListItem(chatRow(101, QStringLiteral("新朋友"), 2, 1'700'000'100));
    NotificationCenter::defaultCenter().post(RVMessageCenterDidReceivedMessageNoti);
    Clock::advance(1);
    processEvents();
    EXPECT_EQ(screen->initDataCount(), loads) << "read while covered";
    EXPECT_TRUE(screen->reloadWhenShown());

    navigation->popViewController(false);
    processEvents();
    EXPECT_EQ(screen->initDataCount(), loads + 1);
    EXPECT_FALSE(screen->reloadWhenShown());
    ASSERT_EQ(screen->dataList().size(), 2u);
    EXPECT_EQ(screen->dataList().front()->nickname, "新朋友");
    Clock::advance(1);
    EXPECT_EQ(screen->initDataCount(), loads + 1) << "once";
}

TEST_F(ChatListTest, ReloadsWaitWhileTheListScrollsOrABadgeIsDragged) {
    for (int i = 0; i < 30; ++i) {
        RVChatListDBHelper::insertOrUpdateChatListItem(
            chatRow(100 + i, QStringLiteral("会话%1").arg(i), 1, 1'700'000'000 + i));
    }
    open();
    const int loads = screen->initDataCount();
    // A finger drags the list for half a second while a change arrives.
    QTest::mousePress(table(), Qt::LeftButton, {}, QPoint(150, 600));
    NotificationCenter::defaultCenter().post(RVMessageCenterDidReceivedMessageNoti);
    for (int step = 1; step <= 30; ++step) {
        Clock::advance(1.0 / 60.0);
        QTest::mouseMove(table(), QPoint(150, 600 - 5 * step));
    }
    EXPECT_TRUE(screen->isTableScrolling());
    EXPECT_EQ(screen->initDataCount(), loads) << "waits while scrolling";
    EXPECT_TRUE(screen->delayTableUpdateAfterScrolling());
    QTest::mouseRelease(table(), Qt::LeftButton, {}, QPoint(150, 450));
    for (int step = 0; step < 60 && screen->isTableScrolling(); ++step) {
        EXPECT_EQ(screen->initDataCount(), loads);
        Clock::advance(0.05);
    }
    EXPECT_FALSE(screen->isTableScrolling());
    Clock::advance(0.25);
    EXPECT_EQ(screen->initDataCount(), loads + 1) << "once the scroll has ended";

    // A badge drag holds reloads until it is given up.
    table()->setContentOffset({0, 0});
    Clock::advance(0.5);
    const int afterScroll = screen->initDataCount();
    ASSERT_NE(cellAt(3), nullptr);
    WQBubbleButton* badge = cellAt(3)->bombButton();
    QTest::mousePress(badge, Qt::LeftButton, {}, QPoint(20, 20));
    Clock::advance(0.02);
    QTest::mouseMove(badge, QPoint(5, 20));
    Clock::advance(0.02);
    QTest::mouseMove(badge, QPoint(-10, 20));
    EXPECT_TRUE(screen->isDragging());
    NotificationCenter::defaultCenter().post(RVMessageCenterDidReceivedMessageNoti);
    Clock::advance(0.5);
    EXPECT_EQ(screen->initDataCount(), afterScroll);
    QTest::mouseRelease(badge, Qt::LeftButton, {}, QPoint(-10, 20));
    processEvents();
    EXPECT_FALSE(screen->isDragging());
    EXPECT_EQ(screen->initDataCount(), afterScroll + 1) << "given up: reloads at once";
}

TEST_F(ChatListTest, RowsArePinnedFirstAndHiddenNoticeGroupsNeverShow) {
    RVChatListItem pinned = chatRow(7, "置顶的");
    pinned.sort = true;
    pinned.lastMsgTime = 1;
    RVChatListDBHelper::insertOrUpdateChatListItem(pinned);
    RVChatListDBHelper::insertOrUpdateChatListItem(chatRow(8, "新的", 0, 1'700'000'100));
    for (qint64 type : {3, 4, 5, 6}) {
        RVChatListDBHelper::insertOrUpdateChatListItem(noticeRow(type, QStringLiteral("通知%1").arg(type)));
    }
    open();
    QStringList names;
    for (const auto& row : screen->dataList()) {
        names << row->nickname;
    }
    EXPECT_EQ(names, QStringList({"置顶的", "新的", "通知3"}));
    EXPECT_EQ(cellAt(0)->backgroundColor(), QColor(0xF6, 0xF6, 0xF6));
    EXPECT_EQ(cellAt(1)->backgroundColor(), QColor(Qt::white));
    EXPECT_EQ(yf_placeholderContainer(table()), nullptr);
    EXPECT_EQ(UIAccessibilityAudit::report(window), QString());
}

TEST_F(ChatListTest, AnEmptyListShowsThePlaceholderUntilRowsComeBack) {
    open();
    ASSERT_NE(yf_placeholderContainer(table()), nullptr);
    saveScreenshot(window, "chatlist-empty");
    RVChatListDBHelper::insertOrUpdateChatListItem(chatRow(9, "回来了"));
    NotificationCenter::defaultCenter().post(RVMessageCenterUpdateChatlistDataNoti);
    Clock::advance(0.3);
    processEvents();
    EXPECT_EQ(yf_placeholderContainer(table()), nullptr);
    EXPECT_EQ(screen->dataList().size(), 1u);
}

TEST_F(ChatListTest, RowsShowNamesDraftsSendStatesAndUnreadMarks) {
    RVChatListItem community = chatRow(11, "A", 3, 1'700'000'900);
    community.community = "B";
    RVChatListItem many = chatRow(12, "多", 150, 1'700'000'800);
    RVChatListItem marked = chatRow(13, "标记", 0, 1'700'000'700);
    marked.markUnRead = true;
    RVChatListItem draft = chatRow(14, "草稿", 0, 1'700'000'600);
    draft.remindState = 1;
    draft.content = "";
    RVChatListItem failed = chatRow(15, "失败", 0, 1'700'000'500);
    failed.msgStatus = 1;
    failed.isMyMsg = true;
    RVChatListItem notice = noticeRow(3, "系统通知", 2);
    notice.lastMsgTime = 1'700'000'400;
    RVChatListItem sending = chatRow(16, "发送", 0, 1'700'000'300);
    sending.msgStatus = 2;
    sending.isMyMsg = true;
    for (const auto& row : {community, many, marked, draft, failed, notice, sending}) {
        RVChatListDBHelper::insertOrUpdateChatListItem(row);
    }
    open();
    EXPECT_EQ(cellAt(0)->nameLabel()->text(), "A(B)");
    EXPECT_EQ(cellAt(0)->bombButton()->bagdeNumLabel()->text(), "3");
    EXPECT_EQ(cellAt(0)->contentTrailing(), 45);
    EXPECT_EQ(cellAt(1)->bombButton()->bagdeNumLabel()->text(), "99+");
    EXPECT_EQ(cellAt(2)->bombButton()->bagdeNumLabel()->text(), "1");
    EXPECT_EQ(cellAt(2)->contentTrailing(), 15) << "a row only marked unread keeps the full width";
    EXPECT_EQ(cellAt(3)->contentText(), "[草稿] ");
    EXPECT_TRUE(cellAt(3)->contentLabel()->text().contains("#ff4343"));
    EXPECT_TRUE(cellAt(4)->sendStateView()->isVisible());
    EXPECT_EQ(cellAt(4)->contentLeading() - cellAt(3)->contentLeading(), 24);
    EXPECT_FALSE(cellAt(5)->bombButton()->isVisible());
    EXPECT_TRUE(cellAt(5)->redPointView()->isVisible());
    EXPECT_EQ(cellAt(5)->redPointView()->size(), QSize(10, 10));
    // A screen reader hears the unread count or the dot as part of the row.
    const auto rowName = [&](int row) {
        return QAccessible::queryAccessibleInterface(cellAt(row))->text(QAccessible::Name);
    };
    EXPECT_TRUE(rowName(0).endsWith(QStringLiteral("3条未读"))) << rowName(0).toStdString();
    EXPECT_TRUE(rowName(1).endsWith(QStringLiteral("99+条未读"))) << rowName(1).toStdString();
    EXPECT_TRUE(rowName(5).endsWith(QStringLiteral("未读"))) << rowName(5).toStdString();
    EXPECT_FALSE(rowName(3).contains(QStringLiteral("未读"))) << rowName(3).toStdString();
    // And the state of the user's own last message that the icon shows.
    EXPECT_TRUE(rowName(4).contains(QStringLiteral("发送失败"))) << rowName(4).toStdString();
    EXPECT_TRUE(rowName(6).contains(QStringLiteral("发送中"))) << rowName(6).toStdString();
    EXPECT_FALSE(rowName(0).contains(QStringLiteral("发送"))) << rowName(0).toStdString();
    // After a reload the rows are still in the tree as they show, top to bottom.
    table()->reloadData();
    processEvents();
    EXPECT_EQ(UIAccessibilityAudit::listOrderReport(window).toStdString(), "");
    saveScreenshot(window, "chatlist-rows-x");
}

// A row shows the start of its last message on one line, elided at its end, as long as the
// message is: only the start of a long one is laid out for it.
TEST_F(ChatListTest, ALongLastMessageShowsItsStartElidedAsTheWholeWould) {
    const QString long200k(200'000, QLatin1Char('a'));
    const QString faces = QStringLiteral("你好[微笑]，订单已发货。").repeated(2'000);
    const QString clusters = QStringLiteral("👩‍👩‍👧‍👦e\u0301").repeated(3'000);
    const QString contents[] = {long200k, faces, clusters};
    qint64 id = 21;
    for (const QString& content : contents) {
        RVChatListItem row = chatRow(id, "长", 0, 1'700'001'000 - id);
        row.content = content;
        RVChatListDBHelper::insertOrUpdateChatListItem(row);
        ++id;
    }
    open();
    for (int i = 0; i < int(std::size(contents)); ++i) {
        SCOPED_TRACE(i);
        RVChatListCell* cell = cellAt(i);
        const QLabel* label = cell->contentLabel();
        const QString whole =
            QFontMetrics(label->font()).elidedText(cell->contentText(), Qt::ElideRight, label->width());
        EXPECT_EQ(label->text(), whole);
        EXPECT_TRUE(label->text().endsWith(QChar(0x2026)));
    }
    saveScreenshot(window, "chatlist-long-last-messages-x");
}

TEST_F(ChatListTest, SwipeButtonsDependOnTheRow) {
    RVChatListItem pinnedUnread = chatRow(21, "未读置顶", 2, 1'700'000'900);
    pinnedUnread.sort = true;
    RVChatListItem plain = chatRow(22, "已读", 0, 1'700'000'800);
    RVChatListItem marked = chatRow(23, "标记未读", 0, 1'700'000'700);
    marked.markUnRead = true;
    RVChatListItem noContact = chatRow(24, "无联系人", 5, 1'700'000'600);
    noContact.contactId = 0;
    for (const auto& row : {pinnedUnread, plain, marked, noContact}) {
        RVChatListDBHelper::insertOrUpdateChatListItem(row);
    }
    open();
    EXPECT_EQ(swipeTitles(0), QStringList({"删除", "回复:好的", "取消置顶"}));
    EXPECT_EQ(swipeTitles(1), QStringList({"删除", "标为未读", "置顶"}));
    EXPECT_EQ(swipeTitles(2), QStringList({"删除", "回复:好的", "置顶"}))
        << "a row marked unread waits for a reply too";
    EXPECT_EQ(swipeTitles(3), QStringList({"删除", "置顶"}));
    saveScreenshot(window, "chatlist-swipe");

    // Marking a read row unread shows a badge of 1 and asks the tab for its badge again.
    int unreadCountPosts = 0;
    QObject counter;
    NotificationCenter::defaultCenter().addObserver(RVMessageCenterUpdateUnReadCountNoti, &counter,
                                                    [&](const Notification&) { ++unreadCountPosts; });
    swipeTitles(1);
    tapSwipeButton(1, "标为未读");
    EXPECT_EQ(unreadCountPosts, 1);
    EXPECT_TRUE(RVChatListDBHelper::selectChatListItemWithContactId(22)->markUnRead);
    EXPECT_EQ(cellAt(1)->bombButton()->bagdeNumLabel()->text(), "1");

    // Pinning moves the row up, and a screen reader hears it pinned; deleting removes it.
    const auto readAsPinned = [&](int row) {
        return QAccessible::queryAccessibleInterface(cellAt(row))->text(QAccessible::Description) ==
               QStringLiteral("已置顶");
    };
    EXPECT_TRUE(readAsPinned(0));
    EXPECT_FALSE(readAsPinned(1));
    swipeTitles(1);
    tapSwipeButton(1, "置顶");
    EXPECT_EQ(screen->dataList().at(1)->nickname, "已读");
    EXPECT_TRUE(screen->dataList().at(1)->sort);
    EXPECT_TRUE(readAsPinned(1));
    EXPECT_FALSE(readAsPinned(2));
    swipeTitles(2);
    tapSwipeButton(2, "删除");
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(23), nullptr);
    EXPECT_EQ(screen->dataList().size(), 3u);

    // The row marked unread above now offers the quick reply, which answers "好的" and takes
    // the mark away.
    int marked22 = -1;
    for (size_t i = 0; i < screen->dataList().size(); ++i) {
        marked22 = screen->dataList().at(i)->groupId == 22 ? int(i) : marked22;
    }
    ASSERT_GE(marked22, 0);
    EXPECT_EQ(swipeTitles(marked22).value(1), QStringLiteral("回复:好的"));
    tapSwipeButton(marked22, "回复:好的");
    EXPECT_FALSE(RVChatListDBHelper::selectChatListItemWithContactId(22)->markUnRead);
    const auto replies = RVMessageDBHelper::selectMessagesBiggerThanMsgid(-1, 22);
    ASSERT_FALSE(replies.empty());
    EXPECT_EQ(replies.front()->content, QStringLiteral("好的"));
    EXPECT_TRUE(replies.front()->isMyMsg);
}

TEST_F(ChatListTest, ADismissedBadgeClearsTheCountAndTheMark) {
    RVChatListItem both = chatRow(31, "未读", 4);
    both.markUnRead = true;
    RVChatListDBHelper::insertOrUpdateChatListItem(both);
    open();
    int unreadCountPosts = 0;
    QObject counter;
    NotificationCenter::defaultCenter().addObserver(RVMessageCenterUpdateUnReadCountNoti, &counter,
                                                    [&](const Notification&) { ++unreadCountPosts; });
    WQBubbleButton* badge = cellAt(0)->bombButton();
    drag(badge, {20, 20}, {-80, 40});
    processEvents();
    EXPECT_FALSE(badge->isVisible());
    EXPECT_FALSE(screen->isDragging());
    const auto stored = RVChatListDBHelper::selectChatListItemWithContactId(31);
    EXPECT_EQ(stored->unReadCount, 0);
    EXPECT_FALSE(stored->markUnRead);
    EXPECT_EQ(unreadCountPosts, 1);
}

TEST_F(ChatListTest, TheNoNetworkTipFollowsTheNetwork) {
    open();
    EXPECT_EQ(screen->tipView(), nullptr);
    auto& center = NotificationCenter::defaultCenter();
    RVNetworkReachabilityManager::sharedNetManager().setNetworkStatus(0);
    center.post(RVNetworkingReachabilityDidChangeNotification, 0);
    center.post(RVIMClientNetworkDisableNotification);
    processEvents();
    ASSERT_NE(screen->tipView(), nullptr);
    EXPECT_EQ(screen->tipView()->geometry(), QRect(15, 94, 375 - 30, 44));
    EXPECT_EQ(screen->view()->findChildren<RVNoNetworkTipView*>().size(), 1) << "two events leave one tip";
    EXPECT_EQ(screen->tipView()->tipLabel()->text(), RVNoNetworkTipView::kTipText);
    saveScreenshot(window, "chatlist-no-network");
    RVNetworkReachabilityManager::sharedNetManager().setNetworkStatus(2);
    center.post(RVNetworkingReachabilityDidChangeNotification, 2);
    processEvents();
    EXPECT_EQ(screen->tipView(), nullptr);
}

TEST_F(ChatListTest, PullingDownStretchesTheBackgroundPicture) {
    open();
    table()->setContentOffset({0, -40});
    EXPECT_EQ(screen->topBgView()->height(), 132);
    table()->setContentOffset({0, 0});
    EXPECT_EQ(screen->topBgView()->height(), 92);
}

TEST_F(ChatListTest, TheClearButtonZeroesEveryCountButKeepsMarks) {
    RVChatListItem marked = chatRow(41, "标记", 0);
    marked.markUnRead = true;
    RVChatListDBHelper::insertOrUpdateChatListItem(chatRow(42, "未读", 6));
    RVChatListDBHelper::insertOrUpdateChatListItem(marked);
    open();
    QTest::mouseClick(screen->titleNavView()->clearButton(), Qt::LeftButton);
    Clock::advance(0.3);
    processEvents();
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(42)->unReadCount, 0);
    EXPECT_TRUE(RVChatListDBHelper::selectChatListItemWithContactId(41)->markUnRead);
    EXPECT_EQ(screen->titleNavView()->bigTitleLabel()->text(), "消息");
    EXPECT_EQ(screen->titleNavView()->bigTitleLabel()->y(), 51);
}

TEST_F(ChatListTest, TappingANoticeRowOpensItsNoticeList) {
    RVChatListDBHelper::insertOrUpdateChatListItem(noticeRow(3, "系统通知", 1));
    open();
    table()->selectFromUser(IndexPath::forRow(0, 0));
    Clock::advance(1);
    processEvents();
    auto* list = qobject_cast<RVMessageListController*>(navigation->topViewController());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->groupItem().groupId, 3);
}

namespace {

// Stands in for the chat screen: keeps the partner it is opened with.
class OpenedChat : public UIViewController, public RVChatScreen {
public:
    void configCurrentChatViewController(const RVContactItem& contact, int) override { partner = contact; }
    void setAllowsSendVoice(bool) override {}
    RVContactItem partner;
};

} // namespace

// A partner who is not a contact opens under the row's name, without pinyin search keys: a
// partner made for a chat is never stored or searched, and a process's first pinyin builds ICU's
// transliteration, which held the first opening of such a chat 130 ms.
TEST_F(ChatListTest, APartnerWhoIsNotAContactOpensWithoutMakingSearchKeys) {
    RVScreenRegistry::registerScreen(
        RVControllerPushHelper::kChatScreen, [](const QString&) { return new OpenedChat(); }, false);
    RVChatListDBHelper::insertOrUpdateChatListItem(chatRow(77, QStringLiteral("张三"), 1));
    open();
    table()->selectFromUser(IndexPath::forRow(0, 0));
    Clock::advance(1);
    processEvents();
    auto* chat = dynamic_cast<OpenedChat*>(navigation->topViewController());
    RVScreenRegistry::unregisterScreen(RVControllerPushHelper::kChatScreen);
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->partner.groupId, 77);
    EXPECT_EQ(chat->partner.nickname(), "张三");
    EXPECT_TRUE(chat->partner.mSearchPinYin.isEmpty()) << chat->partner.mSearchPinYin.toStdString();
    EXPECT_TRUE(chat->partner.mSearchPinYinHead.isEmpty());
}

TEST(ChatListTitleBar, TheTitleSitsByTheDeviceAndTheClearButtonRunsItsBlock) {
    for (const DeviceProfile& device : {DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()}) {
        DeviceProfile::setCurrent(device);
        RVBigTitleNavigationView bar(QStringLiteral("消息"), 0);
        bar.resize(device.screenWidth, RVBigTitleNavigationView::barHeight());
        bar.show();
        EXPECT_EQ(bar.bigTitleLabel()->y(), device.hasBottomInset() ? 51 : 27);
        EXPECT_EQ(bar.height(), device.hasBottomInset() ? 88 : 64);
        EXPECT_EQ(bar.searchButton(), nullptr);
        QTest::mouseClick(bar.clearButton(), Qt::LeftButton); // no block: nothing
        int runs = 0;
        bar.setDidClickClearBtnBlock([&] { ++runs; });
        QTest::mouseClick(bar.clearButton(), Qt::LeftButton);
        QTest::mouseClick(bar.clearButton(), Qt::LeftButton);
        EXPECT_EQ(runs, 2);
        bar.setTitle(QString(QStringLiteral("很长的标题")).repeated(20));
        EXPECT_LE(bar.bigTitleLabel()->width(), device.screenWidth - 140);
        EXPECT_EQ(bar.clearButton()->x(), bar.bigTitleLabel()->geometry().right() + 1 - 6);
    }
    DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
}
