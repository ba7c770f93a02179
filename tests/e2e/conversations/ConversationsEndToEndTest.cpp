// The messages tab against the in-process platform server: pushed messages and notices in the
// chat list with their badges, drafts, swipe buttons, the badge drag, opening chats and notice
// groups, every notice card with and without its link area, and routing of card taps.
#include "../shell/ShellFixture.h"

#include "AppDelegate.h"
#include "Clock.h"
#include "DeviceProfile.h"
#include "NoticeTemplates.h"
#include "NotificationCenter.h"
#include "PlatformServer.h"
#include "RVAccountManager.h"
#include "RVBaseMessageCell.h"
#include "RVBigTitleNavigationView.h"
#include "RVChatListCell.h"
#include "RVChatListController.h"
#include "RVChatListDBHelper.h"
#include "RVChatScreen.h"
#include "RVContactItem.h"
#include "RVContactListDBHelper.h"
#include "RVCustomerServiceWelcome.h"
#include "RVDateHelper.h"
#include "RVGoodsDetailController.h"
#include "RVMessageCenterNotifications.h"
#include "RVMessageDBHelper.h"
#include "RVMessageFactory.h"
#include "RVMessageListController.h"
#include "RVMessageTemplate1Cell.h"
#include "RVMessageTemplate2Cell.h"
#include "RVMessageTemplate3Cell.h"
#include "RVMessageTemplate4Cell.h"
#include "RVMessageTemplate5Cell.h"
#include "RVMessageTemplate6Cell.h"
#include "RVNetworkNotifications.h"
#include "RVNoticeLinkArea.h"
#include "RVNoticeMessageDBHelper.h"
#include "RVScreenRegistry.h"
#include "RVTabBarController.h"
#include "ServerContext.h"
#include "UIAccessibilityAudit.h"
#include "UIBarItemYLBadge.h"
#include "UINavigationController.h"
#include "UITabBar.h"
#include "UITabBarItem.h"
#include "UITableView.h"
#include "UIWindow.h"
#include "WQBubbleButton.h"
#include "YLBadge.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QTest>
#include <QThreadPool>

using namespace testing_support;

namespace {

constexpr qint64 kFriend = 20001;
constexpr qint64 kFellow = 10003; // another user of the seller
constexpr qint64 kNoticeType = 9;
const char* const kTemplates[] = {"1", "2", "3", "4", "5", "8"};

class ChatScreen : public UIViewController, public RVChatScreen {
public:
    void configCurrentChatViewController(const RVContactItem& contact, int type) override {
        groupId = contact.groupId;
        nickname = contact.nickname();
        chatType = type;
    }
    void setAllowsSendVoice(bool) override {}
    qint64 groupId = 0;
    QString nickname;
    int chatType = 0;
};

// Which card a notice list row shows and how high its link area is.
struct CardRow {
    QString cardClass;
    double linkHeight = -1;
};

// A draft left in the chat with `chatId`, as the chat screen writes it when it goes: with the
// conversation's contact and the time it was left; the list is told.
RVMessageItem leaveDraft(qint64 chatId, const QString& name, const QString& text) {
    RVContactItem contact;
    contact.groupId = chatId;
    contact.contactId = chatId;
    contact.setNickname(name);
    RVMessageItem draft;
    draft.chatId = chatId;
    draft.msgType = 0;
    draft.content = text;
    draft.msgTime = Clock::nowMs() / 1000;
    RVChatListDBHelper::exitChatCtlWithInsertOrUpdateChatlistRemindState(1, false, contact, draft);
    NotificationCenter::defaultCenter().post(RVMessageCenterUpdateChatlistDataNoti);
    return draft;
}

} // namespace

class ConversationsEndToEnd : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        RVScreenRegistry::registerScreen(
            "WQMT_BaseChatController", [](const QString&) { return new ChatScreen(); }, false);
    }
    void TearDown() override {
        RVScreenRegistry::unregisterScreen("WQMT_BaseChatController");
        ShellFixture::TearDown();
        DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
    }
    void launchOnChatList() {
        launchSignedIn();
        // The application registers the real chat screen at launch; these cases look at the stand-in.
        RVScreenRegistry::registerScreen(
            "WQMT_BaseChatController", [](const QString&) { return new ChatScreen(); }, false);
        openMessagesTab();
        ASSERT_NE(chatList(), nullptr);
    }
    [[nodiscard]] RVChatListController* chatList() const {
        return messagesStack()
                   ? qobject_cast<RVChatListController*>(messagesStack()->viewControllers().value(0))
                   : nullptr;
    }
    [[nodiscard]] UITableView* table() const { return chatList()->listTableView(); }
    [[nodiscard]] std::string rowsText() const {
        QStringList rows;
        for (const auto& row : RVChatListDBHelper::selectChatList()) {
            rows << QStringLiteral("%1/%2:%3").arg(row->groupId).arg(row->categoryType).arg(row->unReadCount);
        }
        return rows.join(' ').toStdString();
    }
    [[nodiscard]] int rowOf(qint64 groupId, quint64 category = 0) const {
        const auto& rows = chatList()->dataList();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i]->groupId == groupId && rows[i]->categoryType == category) {
                return int(i);
            }
        }
        return -1;
    }
    RVChatListCell* cellOf(qint64 groupId, quint64 category = 0) {
        const int row = rowOf(groupId, category);
        if (row < 0) {
            return nullptr;
        }
        table()->scrollToRowAtIndexPath(IndexPath::forRow(row, 0), UITableViewScrollPosition::None, false);
        settle(0.3);
        return qobject_cast<RVChatListCell*>(table()->cellForRowAtIndexPath(IndexPath::forRow(row, 0)));
    }
    void pushMessages(qint64 from, int count) {
        for (int i = 0; i < count; ++i) {
            harness.post(
                "push",
                {{"uid", kUid}, {"from", from}, {"type", 0}, {"content", QStringLiteral("第%1条").arg(i)}});
        }
    }
    void pushEveryTemplate(qint64 type) {
        for (const char* tpl : kTemplates) {
            for (bool link : {true, false}) {
                const QJsonObject answer =
                    harness.post("notice/template",
                                 {{"uid", kUid}, {"template", tpl}, {"link", link}, {"msg_type", type}});
                ASSERT_TRUE(answer.contains("msgid")) << tpl;
            }
        }
    }
    [[nodiscard]] QString tabBadge() const {
        UITabBarItem* item =
            tabBar()->viewControllers().at(RVTabBarController::kMessagesTabIndex)->tabBarItem();
        return yl_badge(item)->isVisible() ? yl_badge(item)->text() : QString();
    }
    RVMessageListController* openNoticeGroup(qint64 type) {
        const int row = rowOf(type, 1);
        if (row < 0) {
            return nullptr;
        }
        table()->selectFromUser(IndexPath::forRow(row, 0));
        settle(1);
        return qobject_cast<RVMessageListController*>(messagesStack()->topViewController());
    }
    // Every row of the notice list, scrolled through so each card is bound.
    std::vector<CardRow> cardRows(RVMessageListController* list) {
        std::vector<CardRow> rows;
        UITableView* notices = list->tableView();
        for (int row = 0; row < notices->numberOfRowsInSection(0); ++row) {
            notices->scrollToRowAtIndexPath(IndexPath::forRow(row, 0), UITableViewScrollPosition::None,
                                            false);
            settle(0.2);
            UITableViewCell* cell = notices->cellForRowAtIndexPath(IndexPath::forRow(row, 0));
            CardRow card;
            card.cardClass = cell ? QString::fromLatin1(cell->metaObject()->className()) : QString();
            if (auto* area = cell ? cell->findChild<RVNoticeLinkArea*>() : nullptr) {
                card.linkHeight = area->areaHeight();
            }
            rows.push_back(card);
        }
        notices->scrollToRowAtIndexPath(IndexPath::forRow(0, 0), UITableViewScrollPosition::Top, false);
        settle(0.3);
        return rows;
    }
    // Late replies of the sync may reload the list and close an open row: try again then.
    QStringList openSwipe(int row) {
        QStringList titles;
        for (int attempt = 0; attempt < 3 && titles.isEmpty(); ++attempt) {
            titles = openSwipeOnce(row);
        }
        return titles;
    }
    QStringList openSwipeOnce(int row) {
        table()->scrollToRowAtIndexPath(IndexPath::forRow(row, 0), UITableViewScrollPosition::Top, false);
        settle(0.3);
        const QRectF rect = table()->rectForRowAtIndexPath(IndexPath::forRow(row, 0));
        const int y = int(rect.center().y() - table()->contentOffset().y());
        QTest::mousePress(table(), Qt::LeftButton, {}, QPoint(300, y));
        for (int i = 1; i <= 6; ++i) {
            Clock::advance(1.0 / 60.0);
            QTest::mouseMove(table(), QPoint(300 - 40 * i, y + 1));
        }
        QTest::mouseRelease(table(), Qt::LeftButton, {}, QPoint(60, y + 1));
        settle(1);
        QStringList titles;
        auto* cell = table()->cellForRowAtIndexPath(IndexPath::forRow(row, 0));
        if (cell && cell->swipeActionsView()) {
            for (auto* button : cell->swipeActionsView()->findChildren<QAbstractButton*>()) {
                titles << button->text();
            }
        }
        return titles;
    }
    void tapSwipe(int row, const QString& title) {
        auto* cell = table()->cellForRowAtIndexPath(IndexPath::forRow(row, 0));
        ASSERT_NE(cell, nullptr);
        ASSERT_NE(cell->swipeActionsView(), nullptr);
        for (auto* button : cell->swipeActionsView()->findChildren<QAbstractButton*>()) {
            if (button->text() == title) {
                QTest::mouseClick(button, Qt::LeftButton);
                settle(1);
                return;
            }
        }
        FAIL() << title.toStdString();
    }
};

TEST_F(ConversationsEndToEnd, PushedMessagesAndNoticesAppearWithTheirBadgesAndDrafts) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    launchOnChatList();
    pushMessages(kFriend, 3);
    pushMessages(kService, 120);
    pushEveryTemplate(kNoticeType);
    ASSERT_TRUE(advanceUntil(
        [&] {
            return rowOf(kFriend) >= 0 && rowOf(kNoticeType, 1) >= 0 && rowOf(kService) >= 0 &&
                   chatList()->dataList().at(size_t(rowOf(kService)))->unReadCount >= 120;
        },
        30))
        << rowsText();
    settle(1);
    RVChatListCell* friendRow = cellOf(kFriend);
    ASSERT_NE(friendRow, nullptr);
    EXPECT_EQ(friendRow->bombButton()->bagdeNumLabel()->text(), "3");
    EXPECT_EQ(friendRow->contentText(), "第2条");
    EXPECT_EQ(cellOf(kService)->bombButton()->bagdeNumLabel()->text(), "99+");
    RVChatListCell* noticeRow = cellOf(kNoticeType, 1);
    EXPECT_TRUE(noticeRow->redPointView()->isVisible());
    EXPECT_FALSE(noticeRow->bombButton()->isVisible());
    EXPECT_EQ(tabBadge(), "99+");
    // A screen reader hears the count with the tab.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(
                  tabBar()->tabBar()->buttonAt(RVTabBarController::kMessagesTabIndex))
                  ->text(QAccessible::Name),
              "消息，99+");

    // A draft left in the input bar shows in red before its text. The chat screen writes it with
    // the conversation's contact and the time it was left (a bare contact and no time showed a
    // nameless row dated 1970-01-01).
    const QString friendName = friendRow->nameLabel()->text();
    const RVMessageItem draft = leaveDraft(kFriend, friendName, QStringLiteral("还没发出去"));
    settle(0.5);
    EXPECT_EQ(cellOf(kFriend)->contentText(), "[草稿] 还没发出去");
    EXPECT_EQ(cellOf(kFriend)->nameLabel()->text(), friendName);
    EXPECT_EQ(cellOf(kFriend)->dateLabel()->text(),
              RVDateHelper::cellDisplayTime(QString::number(draft.msgTime)));
    EXPECT_EQ(rowOf(kFriend), 0) << "the newest row";
    table()->setContentOffset({0, 0});
    settle(0.5);
    EXPECT_EQ(UIAccessibilityAudit::report(delegate->window()).toStdString(), "");
    saveScreenshot(delegate->window(), "e2e-chatlist-x");
}

TEST_F(ConversationsEndToEnd, SwipesDeleteAndPinTheBadgeDragClearsAndATapOpensTheChat) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    launchOnChatList();
    // The rows are made with their contacts: rows of one second are ordered by contact id, so a
    // contact sync landing later would move them under the swipes.
    ASSERT_TRUE(advanceUntil(
        [] { return RVContactListDBHelper::selectContactWithGroupId(kFriend, kFriend) != nullptr; }, 30))
        << "the contacts were not synced";
    pushMessages(kFriend, 2);
    pushMessages(kService, 4);
    pushMessages(20002, 1);
    ASSERT_TRUE(
        advanceUntil([&] { return rowOf(kFriend) >= 0 && rowOf(kService) >= 0 && rowOf(20002) >= 0; }, 30));
    settle(1);

    // Pin the oldest conversation: it moves to the top.
    const int friendRow = rowOf(kFriend);
    EXPECT_TRUE(openSwipe(friendRow).contains("置顶"));
    tapSwipe(friendRow, "置顶");
    EXPECT_EQ(rowOf(kFriend), 0);
    EXPECT_TRUE(chatList()->dataList().front()->sort);

    // Delete another.
    const int otherRow = rowOf(20002);
    openSwipe(otherRow);
    tapSwipe(otherRow, "删除");
    EXPECT_EQ(rowOf(20002), -1);
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(20002), nullptr);

    // Quick reply to the customer service: "好的" goes out and the row is read.
    const int serviceRow = rowOf(kService);
    ASSERT_EQ(openSwipe(serviceRow).value(1), "回复:好的");
    tapSwipe(serviceRow, "回复:好的");
    ASSERT_TRUE(advanceUntil([&] { return !requests("customer.visitor.msg.send").isEmpty(); }, 10));
    EXPECT_TRUE(
        QJsonDocument(requests("customer.visitor.msg.send").last().toObject()).toJson().contains("好的"));
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(kService)->unReadCount, 0);

    // Dragging the friend's badge away clears the conversation and tells the server.
    RVChatListCell* cell = cellOf(kFriend);
    ASSERT_TRUE(cell->bombButton()->isVisible());
    WQBubbleButton* badge = cell->bombButton();
    QTest::mousePress(badge, Qt::LeftButton, {}, QPoint(20, 20));
    for (int i = 1; i <= 8; ++i) {
        Clock::advance(1.0 / 60.0);
        QTest::mouseMove(badge, QPoint(20 - 14 * i, 20 + 4 * i));
    }
    QTest::mouseRelease(badge, Qt::LeftButton, {}, QPoint(20 - 112, 52));
    settle(1);
    EXPECT_FALSE(badge->isVisible());
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(kFriend)->unReadCount, 0);
    ASSERT_TRUE(advanceUntil([&] { return !requests("msg.member.msg.arrive").isEmpty(); }, 10));
    settle(1);
    EXPECT_EQ(tabBadge(), QString());

    // A tap opens the chat screen pointed at the row's conversation.
    table()->selectFromUser(IndexPath::forRow(rowOf(kFriend), 0));
    settle(1);
    auto* chat = dynamic_cast<ChatScreen*>(messagesStack()->topViewController());
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->groupId, kFriend);
    EXPECT_EQ(chat->chatType, 1);
}

TEST_F(ConversationsEndToEnd, TheNoticeListShowsEveryTemplateReadsNewNoticesAndRoutesCardTaps) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    launchOnChatList();
    pushEveryTemplate(kNoticeType);
    ASSERT_TRUE(advanceUntil(
        [&] {
            return rowOf(kNoticeType, 1) >= 0 &&
                   RVNoticeMessageDBHelper::selectMessageItemsWithMsgtype(kNoticeType, 0).size() == 12;
        },
        30));
    settle(1);
    RVMessageListController* list = openNoticeGroup(kNoticeType);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(RVChatListDBHelper::selectNoticeItemWithType(kNoticeType)->unReadCount, 0);
    const std::vector<CardRow> rows = cardRows(list);
    ASSERT_EQ(rows.size(), 12u);
    // Newest first: each template without its link, then with it.
    const char* const classes[] = {"RVMessageTemplate6Cell", "RVMessageTemplate5Cell",
                                   "RVMessageTemplate4Cell", "RVMessageTemplate3Cell",
                                   "RVMessageTemplate2Cell", "RVMessageTemplate1Cell"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(rows[size_t(2 * i)].cardClass, classes[i]) << i;
        EXPECT_EQ(rows[size_t(2 * i)].linkHeight, 0) << i;
        EXPECT_EQ(rows[size_t(2 * i + 1)].cardClass, classes[i]) << i;
        EXPECT_EQ(rows[size_t(2 * i + 1)].linkHeight, 48) << i;
    }
    EXPECT_EQ(UIAccessibilityAudit::report(delegate->window()).toStdString(), "");
    saveScreenshot(delegate->window(), "e2e-noticelist-x");

    // A notice that arrives while the list is open goes on top and is read at once.
    harness.post("notice/template", {{"uid", kUid}, {"template", "4"}, {"msg_type", kNoticeType}});
    ASSERT_TRUE(advanceUntil([&] { return list->messageItems().size() == 13u; }, 10));
    settle(1);
    EXPECT_EQ(RVChatListDBHelper::selectNoticeItemWithType(kNoticeType)->unReadCount, 0);
    EXPECT_EQ(tabBadge(), QString());

    // The goods card routes to the goods screen with its key.
    int goodsRow = -1;
    for (int row = 0; row < int(list->messageItems().size()); ++row) {
        const auto& item = list->messageItems()[size_t(row)];
        if (item->tplId == "2" && !item->linkParamer.isEmpty()) {
            goodsRow = row;
        }
    }
    ASSERT_GE(goodsRow, 0);
    list->tableView()->selectFromUser(IndexPath::forRow(goodsRow, 0));
    settle(1);
    auto* goods = qobject_cast<RVGoodsDetailController*>(messagesStack()->topViewController());
    ASSERT_NE(goods, nullptr);
    EXPECT_EQ(goods->skuId(), "400");
}

TEST_F(ConversationsEndToEnd, ANoticeNamingADeviceAsItsPicturesLeavesMemoryFlat) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    const auto residentKb = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly)) {
            return qint64(-1);
        }
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:")) {
                return line.mid(6).trimmed().split(' ').first().toLongLong();
            }
        }
        return qint64(-1);
    };
    const QJsonObject hostile{
        {"tpl_id", "2"},
        {"msg_type", kNoticeType},
        {"msg_type_name", "活动通知"},
        {"msg_type_ico", "file:///dev/zero"},
        {"title", "新品活动"},
        {"time", QDateTime::currentSecsSinceEpoch()},
        {"tpl_data", QJsonObject{{"key_1", QJsonObject{{"text", "file:///dev/zero"}, {"color", "#1C1919"}}},
                                 {"key_2", QJsonObject{{"text", "新品上架"}, {"color", "#1C1919"}}}}},
    };
    launchOnChatList();
    const qint64 before = residentKb();
    ASSERT_TRUE(harness.post("notice", {{"uid", kUid}, {"notice", hostile}}).contains("msgid"));
    ASSERT_TRUE(advanceUntil([&] { return rowOf(kNoticeType, 1) >= 0; }, 30)) << rowsText();
    settle(2);
    RVMessageListController* list = openNoticeGroup(kNoticeType);
    ASSERT_NE(list, nullptr);
    settle(2);
    processEvents(50);
    QThreadPool::globalInstance()->waitForDone(5000);
    processEvents(10);
    const qint64 after = residentKb();
    ASSERT_GT(before, 0);
    EXPECT_LT(after - before, 150 * 1024) << "from " << before << " kB to " << after << " kB";
}

TEST_F(ConversationsEndToEnd, BothListsOnTheSmallerPhone) {
    DeviceProfile::setCurrent(DeviceProfile::iPhone8());
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    launchOnChatList();
    pushMessages(kFriend, 2);
    pushMessages(kService, 101);
    pushEveryTemplate(kNoticeType);
    ASSERT_TRUE(advanceUntil(
        [&] { return rowOf(kNoticeType, 1) >= 0 && rowOf(kService) >= 0 && rowOf(kFriend) >= 0; }, 30));
    settle(1);
    EXPECT_EQ(delegate->window()->height(), 667);
    EXPECT_EQ(chatList()->titleNavView()->height(), 64);
    saveScreenshot(delegate->window(), "e2e-chatlist-8");
    RVMessageListController* list = openNoticeGroup(kNoticeType);
    ASSERT_NE(list, nullptr);
    settle(1);
    saveScreenshot(delegate->window(), "e2e-noticelist-8");
}

// A first start with the demo notices, notices and texts waiting and the customer service's
// welcome: the tab's badge is what the rows add up to (a notice row counts one), once everything
// has landed.
TEST_F(ConversationsEndToEnd, TheTabBadgeIsWhatTheRowsAddUpToAfterAFirstStart) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    notice_templates::seedDemoNotices(harness.server().context().store, kUid, harness.baseUrl().toString());
    pushMessages(kFriend, 3);
    pushMessages(kService, 4);
    for (const char* tpl : {"1", "2"}) {
        harness.post("notice/template", {{"uid", kUid}, {"template", tpl}, {"msg_type", kNoticeType}});
    }
    launchOnChatList();
    const auto rowsSum = [&] {
        int sum = 0;
        for (const auto& row : chatList()->dataList()) {
            sum += row->unReadCount == 0 ? (row->markUnRead ? 1 : 0)
                                         : (row->categoryType == 1 ? 1 : int(row->unReadCount));
        }
        return sum;
    };
    ASSERT_TRUE(advanceUntil(
        [&] {
            return rowOf(kFriend) >= 0 && rowOf(kService) >= 0 && rowOf(kNoticeType, 1) >= 0 &&
                   RVMessageDBHelper::selectMessageWithGuid(RVCustomerServiceWelcome::kWelcomeGuid) !=
                       nullptr;
        },
        30))
        << rowsText();
    advanceFor(2);
    EXPECT_EQ(chatList()->dataList().at(size_t(rowOf(kService)))->unReadCount, 5) << rowsText();
    EXPECT_EQ(tabBadge(), QString::number(rowsSum())) << rowsText();
    EXPECT_EQ(rowsSum(), RVChatListDBHelper::selectUnReadMessageCount());
}

// A synced contact's conversation carries the contact's name, in the list and in the chat opened
// from it, a customer's and another user's of the seller alike; a peer who is no contact stands
// for the seller's customer service.
TEST_F(ConversationsEndToEnd, AContactsConversationIsNamedForTheContactAndAStrangersForTheService) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    // A user of another seller: no contact of this one's.
    constexpr qint64 kStranger = 30001;
    DataStore& store = harness.server().context().store;
    QJsonArray users = store.table(QStringLiteral("users"));
    users.append(QJsonObject{{"uid", kStranger}, {"nickname", "别家的人"}, {"seller_id", 2}});
    store.setTable(QStringLiteral("users"), users);
    constexpr qint64 kFellowUser = 10004;
    launchOnChatList();
    ASSERT_TRUE(advanceUntil(
        [] { return RVContactListDBHelper::selectContactWithGroupId(kFriend, kFriend) != nullptr; }, 30))
        << "the contacts were not synced";
    pushMessages(kFriend, 1);
    pushMessages(kFellowUser, 1);
    pushMessages(kStranger, 1);
    ASSERT_TRUE(advanceUntil(
        [&] { return rowOf(kFriend) >= 0 && rowOf(kFellowUser) >= 0 && rowOf(kStranger) >= 0; }, 30))
        << rowsText();
    settle(1);
    EXPECT_EQ(cellOf(kFriend)->nameLabel()->text(), "王伟");
    EXPECT_EQ(cellOf(kFellowUser)->nameLabel()->text(), "王可");
    const auto seller = RVAccountManager::currentAccount()->sellerInfo;
    ASSERT_NE(seller, nullptr);
    EXPECT_EQ(cellOf(kStranger)->nameLabel()->text(), seller->serviceName);
    saveScreenshot(delegate->window(), "conversations-contact-and-stranger");

    table()->selectFromUser(IndexPath::forRow(rowOf(kFriend), 0));
    ASSERT_TRUE(advanceUntil(
        [&] { return dynamic_cast<ChatScreen*>(messagesStack()->topViewController()) != nullptr; }));
    auto* chat = dynamic_cast<ChatScreen*>(messagesStack()->topViewController());
    EXPECT_EQ(chat->groupId, kFriend);
    EXPECT_EQ(chat->nickname, "王伟");
}

// A swipe's action acts on the row as stored: a pin made while the list still shows a row read
// before the contact sync gave it its partner's id is kept.
TEST_F(ConversationsEndToEnd, APinMadeBeforeTheListReadTheRowAgainIsKept) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    launchOnChatList();
    ASSERT_TRUE(advanceUntil(
        [] { return RVContactListDBHelper::selectContactWithGroupId(kFellow, kFellow) != nullptr; }, 30))
        << "the contacts were not synced";
    // A row that the offline sync made before the partner was known stands for the customer service.
    RVChatListItem early;
    early.groupId = kFellow;
    early.contactId = kService;
    early.nickname = QStringLiteral("澜序通客服");
    early.lastMsgTime = Clock::nowSeconds();
    ASSERT_TRUE(RVChatListDBHelper::insertOrUpdateChatListItem(early));
    chatList()->initData();
    settle(0.5);
    ASSERT_GE(rowOf(kFellow), 0);
    // The contact sync names it for the partner; the list has not read it again.
    ASSERT_TRUE(RVChatListDBHelper::updateChatlistInfos(
        {RVContactListDBHelper::selectContactWithGroupId(kFellow, kFellow)}));

    const int row = rowOf(kFellow);
    ASSERT_TRUE(openSwipe(row).contains("置顶"));
    tapSwipe(row, "置顶");
    EXPECT_TRUE(RVChatListDBHelper::selectChatListItemWithContactId(kFellow)->sort);
    EXPECT_EQ(rowOf(kFellow), 0);
}

// A draft's text is rich (its prefix in red), and a tap on it opens the chat as a tap anywhere
// else on the row does; so does a tap on a plain last message.
TEST_F(ConversationsEndToEnd, ATapOnARowsDraftOrLastMessageOpensTheChat) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    launchOnChatList();
    pushMessages(kFriend, 1);
    pushMessages(20002, 1);
    ASSERT_TRUE(advanceUntil([&] { return rowOf(kFriend) >= 0 && rowOf(20002) >= 0; }, 30));
    settle(1);
    leaveDraft(kFriend, cellOf(kFriend)->nameLabel()->text(), QStringLiteral("还没发出去"));
    settle(0.5);
    ASSERT_EQ(cellOf(kFriend)->contentText(), "[草稿] 还没发出去");
    QWidget* window = delegate->window();
    const struct {
        const char* where;
        qint64 groupId;
        int x; // into the content label
    } taps[] = {
        {"the draft's prefix", kFriend, 10},
        {"the draft's text", kFriend, 60},
        {"a last message", 20002, 10},
    };
    for (const auto& tap : taps) {
        SCOPED_TRACE(tap.where);
        QLabel* content = cellOf(tap.groupId)->contentLabel();
        const QPoint at = content->mapTo(window, QPoint(tap.x, content->height() / 2));
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
        settle(1);
        auto* chat = dynamic_cast<ChatScreen*>(messagesStack()->topViewController());
        ASSERT_NE(chat, nullptr) << "a tap at (" << at.x() << "," << at.y() << ") opened nothing";
        EXPECT_EQ(chat->groupId, tap.groupId);
        messagesStack()->popViewController(false);
        settle(1);
    }
}
