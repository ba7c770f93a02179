#include "RVAccountDBHelper.h"
#include "RVChatListDBHelper.h"
#include "RVContactListDBHelper.h"
#include "RVDatabaseManager.h"
#include "RVSignedInAccount.h"
#include "StoreTestFixture.h"

#include <thread>

namespace {

std::shared_ptr<RVChatListItem> row(qint64 groupId, quint64 categoryType, int unread = 0,
                                    bool marked = false) {
    auto item = std::make_shared<RVChatListItem>();
    item->groupId = groupId;
    item->categoryType = categoryType;
    item->contactId = groupId * 10;
    item->unReadCount = unread;
    item->markUnRead = marked;
    return item;
}

RVMessageItem received(qint64 chatId, qint64 fromId, const QString& text, qint64 msgid = 1) {
    RVMessageItem message;
    message.chatId = chatId;
    message.fromId = fromId;
    message.content = text;
    message.msgid = msgid;
    message.guid = QStringLiteral("g%1").arg(msgid);
    message.msgTime = 1700000000 + msgid;
    return message;
}

RVContactItem contact(qint64 contactId, qint64 groupId, const QString& nickname) {
    RVContactItem item;
    item.contactId = contactId;
    item.groupId = groupId;
    item.setNickname(nickname);
    item.avatarUrl = QStringLiteral("http://img/%1.png").arg(contactId);
    return item;
}

} // namespace

using ChatListDBHelperTest = StoreTest;

TEST_F(ChatListDBHelperTest, UpsertRefusesTheEmptyKeyAndKeepsCategoriesApart) {
    EXPECT_FALSE(RVChatListDBHelper::insertOrUpdateChatListItem(*row(0, 0)));
    EXPECT_TRUE(RVChatListDBHelper::insertOrUpdateChatListItem(*row(0, 1)));
    EXPECT_TRUE(RVChatListDBHelper::insertOrUpdateChatListItem(*row(5, 0)));
    EXPECT_TRUE(RVChatListDBHelper::insertOrUpdateChatListItem(*row(5, 1)));
    auto replacement = row(5, 0);
    replacement->nickname = QStringLiteral("second");
    EXPECT_TRUE(RVChatListDBHelper::insertOrUpdateChatListItem(*replacement));

    EXPECT_EQ(RVChatListDBHelper::selectChatList().size(), 3u);
    const auto conversation = RVChatListDBHelper::selectChatListItemWithContactId(5);
    EXPECT_EQ(conversation->nickname, "second");
    EXPECT_TRUE(conversation->community.isNull());
    EXPECT_NE(RVChatListDBHelper::selectNoticeItemWithType(5), nullptr);
}

TEST_F(ChatListDBHelperTest, UnreadTotalsCountRowsByTheirKind) {
    for (const auto& item : {row(1, 0, 3), row(2, 0, 0, true), row(7, 1, 5), row(4, 0, 0), row(7, 0, 2)}) {
        ASSERT_TRUE(RVChatListDBHelper::insertOrUpdateChatListItem(*item));
    }
    EXPECT_EQ(RVChatListDBHelper::selectUnReadMessageCount(), 3 + 1 + 1 + 0 + 2);
    EXPECT_EQ(RVChatListDBHelper::selectUnReadMessageCountWithContactId(7), 3 + 1);

    ASSERT_TRUE(RVChatListDBHelper::updateAllChatlistUnReadCountZero());
    EXPECT_EQ(RVChatListDBHelper::selectUnReadMessageCount(), 1) << "a marked row still counts";
    ASSERT_TRUE(RVChatListDBHelper::updateChatlistUnReadCountZeroWithContactId(2, 0));
    EXPECT_EQ(RVChatListDBHelper::selectUnReadMessageCount(), 0);
}

// What a chat shows beside its messages (the back button's count, its row's partner and marks)
// is read without any row's content, which is as long as the last text: with the column gone,
// every answer stays. A draft is read only from a row that keeps one.
TEST_F(ChatListDBHelperTest, CountsAndThePartnersRowAreReadWithoutTheContent) {
    for (const auto& item : {row(1, 0, 3), row(2, 0, 0, true), row(7, 1, 5), row(7, 0, 2)}) {
        item->content = QStringLiteral("[微笑]").repeated(20'000);
        item->nickname = QStringLiteral("会话%1").arg(item->groupId);
        ASSERT_TRUE(RVChatListDBHelper::insertOrUpdateChatListItem(*item));
    }
    auto drafted = row(9, 0);
    drafted->content = QStringLiteral("还没写完");
    drafted->remindState = 1;
    ASSERT_TRUE(RVChatListDBHelper::insertOrUpdateChatListItem(*drafted));
    EXPECT_EQ(RVChatListDBHelper::selectDraftWithContactId(9), "还没写完");
    EXPECT_EQ(RVChatListDBHelper::selectDraftWithContactId(7), QString()) << "its content is the last text";
    EXPECT_EQ(RVChatListDBHelper::selectDraftWithContactId(3), QString());

    // The rows stay; their content becomes a column whose every read fails (abs() of the
    // smallest integer overflows), so a query that reads it answers nothing.
    const auto chatList = RVDatabaseManager::userTableOfChatList();
    const QString name = orm::quoted(chatList.name());
    for (const QString& statement :
         {QStringLiteral("ALTER TABLE %1 DROP COLUMN content"),
          QStringLiteral("ALTER TABLE %1 RENAME TO rows"),
          QStringLiteral("CREATE VIEW %1 AS SELECT *, abs(-9223372036854775807 - 1 + 0 * unReadCount) AS "
                         "content FROM rows")}) {
        ASSERT_TRUE(chatList.database()->execute(statement.arg(name))) << statement.toStdString();
    }
    ASSERT_TRUE(RVChatListDBHelper::selectChatList().empty()) << "the content still reads";
    EXPECT_EQ(RVChatListDBHelper::selectUnReadMessageCount(), 3 + 1 + 1 + 2);
    EXPECT_EQ(RVChatListDBHelper::selectUnReadMessageCountWithContactId(7), 3 + 1);
    const auto partner = RVChatListDBHelper::selectChatListItemWithoutContent(7);
    ASSERT_NE(partner, nullptr);
    EXPECT_EQ(partner->categoryType, 0u) << "the conversation's row, not the notice group's";
    EXPECT_EQ(partner->nickname, "会话7");
    EXPECT_EQ(partner->unReadCount, 2);
    EXPECT_TRUE(partner->content.isEmpty());
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithoutContent(3), nullptr);
}

TEST_F(ChatListDBHelperTest, ReceivedMessagesMoveTheUnreadCountByType) {
    struct Case {
        bool rowExists;
        qint64 type;
        int expected;
    };
    const Case cases[] = {{true, 2, 7},  {true, 1, 4},  {true, 3, 3},
                          {false, 3, 0}, {false, 1, 1}, {false, 2, 7}};
    for (const auto& test : cases) {
        ASSERT_TRUE(RVChatListDBHelper::deleteChatListWithContact(9, 0));
        if (test.rowExists) {
            ASSERT_TRUE(RVChatListDBHelper::insertOrUpdateChatListItem(*row(9, 0, 3)));
        }
        RVChatListDBHelper::receivedMessageWithInsertOrUpdateChatlist(received(9, 90, "hi"), test.type, 7);
        EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(9)->unReadCount, test.expected)
            << "row " << test.rowExists << " type " << test.type;
    }
}

TEST_F(ChatListDBHelperTest, SeveralReceivedMessagesAddTheirCountInOneWrite) {
    struct Case {
        bool rowExists;
        int unreadAdd;
        int expected;
    };
    const Case cases[] = {{true, 5, 8}, {true, 0, 3}, {false, 5, 5}, {false, 0, 0}};
    for (const auto& test : cases) {
        ASSERT_TRUE(RVChatListDBHelper::deleteChatListWithContact(9, 0));
        if (test.rowExists) {
            ASSERT_TRUE(RVChatListDBHelper::insertOrUpdateChatListItem(*row(9, 0, 3)));
        }
        RVChatListDBHelper::receivedMessagesWithInsertOrUpdateChatlist(received(9, 90, "last", 6),
                                                                       test.unreadAdd);
        const auto stored = RVChatListDBHelper::selectChatListItemWithContactId(9);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->unReadCount, test.expected)
            << "row " << test.rowExists << " add " << test.unreadAdd;
        EXPECT_EQ(stored->content, "last");
        EXPECT_EQ(stored->guid, "g6");
    }
}

TEST_F(ChatListDBHelperTest, DraftsSurviveReceivedMessagesAndComeFromClosingTheChat) {
    const RVContactItem peer = contact(90, 9, QStringLiteral("张三"));
    RVMessageItem empty;
    RVChatListDBHelper::exitChatCtlWithInsertOrUpdateChatlistRemindState(0, false, peer, empty);
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(9), nullptr)
        << "nothing to show, nothing written";

    RVMessageItem draft;
    draft.content = QStringLiteral("还没写完");
    draft.msgTime = 1700000100;
    RVChatListDBHelper::exitChatCtlWithInsertOrUpdateChatlistRemindState(1, true, peer, draft);
    auto stored = RVChatListDBHelper::selectChatListItemWithContactId(9);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->content, "还没写完");
    EXPECT_EQ(stored->remindState, 1u);
    EXPECT_EQ(stored->nickname, "张三");

    RVChatListDBHelper::receivedMessageWithInsertOrUpdateChatlist(received(9, 90, "新消息", 5), 1, 0);
    stored = RVChatListDBHelper::selectChatListItemWithContactId(9);
    EXPECT_EQ(stored->content, "还没写完");
    EXPECT_EQ(stored->msgid, 5);
    EXPECT_EQ(stored->guid, "g5");
    EXPECT_EQ(stored->lastMsgTime, 1700000005);
    EXPECT_EQ(stored->unReadCount, 1);
}

// The customer service is the signed-in account's (the account manager's value), not that of a
// row of the account table left marked signed in.
TEST_F(ChatListDBHelperTest, NewRowsTakeTheContactOrTheCustomerService) {
    const auto withService = [](const QString& uid, const QString& name) {
        auto seller = std::make_shared<RVAccountSellerItem>();
        seller->serviceUid = uid;
        seller->serviceName = name;
        seller->serviceLogo = QStringLiteral("http://img/cs.png");
        auto account = std::make_shared<RVAccount>();
        account->uid = kUid;
        account->isLogin = 1;
        account->sellerInfo = seller;
        return account;
    };
    struct SignOutAfterwards {
        ~SignOutAfterwards() { RVSignedInAccount::replace(nullptr); }
    } signOutAfterwards;
    ASSERT_TRUE(RVAccountDBHelper::insertOrReplaceAccount(
        *withService(QStringLiteral("80001"), QStringLiteral("旧客服"))));
    RVSignedInAccount::replace(withService(QStringLiteral("90001"), QStringLiteral("官方客服")));
    ASSERT_TRUE(RVContactListDBHelper::insertOrReplaceContact(contact(55, 5, QStringLiteral("李四"))));

    RVChatListDBHelper::receivedMessageWithInsertOrUpdateChatlist(received(5, 55, "hello"), 1, 0);
    RVChatListDBHelper::receivedMessageWithInsertOrUpdateChatlist(received(6, 66, "who", 2), 1, 0);

    const auto known = RVChatListDBHelper::selectChatListItemWithContactId(5);
    EXPECT_EQ(known->nickname, "李四");
    EXPECT_EQ(known->contactId, 55);
    const auto unknown = RVChatListDBHelper::selectChatListItemWithContactId(6);
    EXPECT_EQ(unknown->nickname, "官方客服");
    EXPECT_EQ(unknown->contactId, 90001);
    EXPECT_EQ(unknown->avatarUrl, "http://img/cs.png");
    EXPECT_EQ(unknown->content, "who");
}

TEST_F(ChatListDBHelperTest, NoticesFillTheirGroupRow) {
    RVNoticeMessageItem notice;
    notice.msgType = 3;
    notice.time = 1700000000.9;
    notice.title = QStringLiteral("订单已发货");
    RVChatListDBHelper::receivedNoticeWithInsertOrUpdateChatlist(notice, 1, 0);
    RVChatListDBHelper::receivedNoticeWithInsertOrUpdateChatlist(notice, 1, 0);

    const auto group = RVChatListDBHelper::selectNoticeItemWithType(3);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->nickname, "消息通知");
    EXPECT_EQ(group->lastMsgTime, 1700000000);
    EXPECT_EQ(group->content, "订单已发货");
    EXPECT_EQ(group->unReadCount, 2);
    EXPECT_EQ(RVChatListDBHelper::selectUnReadMessageCount(), 1) << "a notice row counts once";
}

TEST_F(ChatListDBHelperTest, SendStateFollowsOnlyTheLastMessage) {
    auto conversation = row(5, 0);
    conversation->guid = QStringLiteral("last");
    conversation->msgStatus = 3;
    ASSERT_TRUE(RVChatListDBHelper::insertOrUpdateChatListItem(*conversation));

    ASSERT_TRUE(
        RVChatListDBHelper::updateChatlistMessageStatus(RVMessageStatus::Sending, 99, 1700000999, "last"));
    auto stored = RVChatListDBHelper::selectChatListItemWithContactId(5);
    EXPECT_EQ(stored->msgStatus, 2u);
    EXPECT_EQ(stored->msgid, 0);

    ASSERT_TRUE(
        RVChatListDBHelper::updateChatlistMessageStatus(RVMessageStatus::Sent, 99, 1700000999, "last"));
    ASSERT_TRUE(
        RVChatListDBHelper::updateChatlistMessageStatus(RVMessageStatus::Failed, 0, 0, "an-older-one"));
    stored = RVChatListDBHelper::selectChatListItemWithContactId(5);
    EXPECT_EQ(stored->msgStatus, 0u);
    EXPECT_EQ(stored->msgid, 99);
    EXPECT_EQ(stored->lastMsgTime, 1700000999);
}

TEST_F(ChatListDBHelperTest, DeletingAConversationLeavesTheNoticeRowOfTheSameNumber) {
    ASSERT_TRUE(RVChatListDBHelper::insertOrUpdateChatListItem(*row(5, 0)));
    ASSERT_TRUE(RVChatListDBHelper::insertOrUpdateChatListItem(*row(5, 1)));
    ASSERT_TRUE(RVChatListDBHelper::deleteChatListWithContact(*row(5, 0)));
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(5), nullptr);
    EXPECT_NE(RVChatListDBHelper::selectNoticeItemWithType(5), nullptr);
}

TEST_F(ChatListDBHelperTest, PinsAndMarksOrderAndCountTheList) {
    auto older = row(1, 0);
    older->lastMsgTime = 10;
    auto newer = row(2, 0);
    newer->lastMsgTime = 20;
    ASSERT_TRUE(RVChatListDBHelper::insertOrUpdateChatListItem(*older));
    ASSERT_TRUE(RVChatListDBHelper::insertOrUpdateChatListItem(*newer));
    EXPECT_EQ(RVChatListDBHelper::selectChatList().front()->groupId, 2);

    ASSERT_TRUE(RVChatListDBHelper::updateChatlistSort(true, *older));
    ASSERT_TRUE(RVChatListDBHelper::updateChatlistMarkUnRead(true, *older));
    EXPECT_EQ(RVChatListDBHelper::selectChatList().front()->groupId, 1);
    EXPECT_EQ(RVChatListDBHelper::selectUnReadMessageCount(), 1);
}

TEST_F(ChatListDBHelperTest, SyncBatchesKeepGoodRowsOrRollBack) {
    ASSERT_TRUE(RVChatListDBHelper::insertOrUpdateChatListItem(*row(5, 0)));
    std::vector<size_t> skipped;
    EXPECT_TRUE(RVChatListDBHelper::insertChatListItems({row(4, 0), row(5, 0), row(6, 0)}, &skipped));
    EXPECT_EQ(skipped, std::vector<size_t>{1});
    EXPECT_EQ(RVChatListDBHelper::selectChatList().size(), 3u);

    auto update = row(4, 0, 9);
    update->content = QStringLiteral("updated");
    EXPECT_FALSE(RVChatListDBHelper::updateChatListItems({update, nullptr}));
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(4)->unReadCount, 0);

    auto draftRow = row(6, 0, 2);
    draftRow->remindState = 1;
    draftRow->content = QStringLiteral("not written");
    EXPECT_TRUE(RVChatListDBHelper::updateChatListItems({update, draftRow}));
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(4)->content, "updated");
    EXPECT_TRUE(RVChatListDBHelper::selectChatListItemWithContactId(6)->content.isNull());
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(6)->unReadCount, 2);
}

// A contact's conversation row takes its name and its id: a row made before the contact was known
// stood for the customer service.
TEST_F(ChatListDBHelperTest, ContactChangesRenameAndRemoveConversations) {
    auto madeBeforeTheContact = row(5, 0);
    madeBeforeTheContact->contactId = 90001;
    madeBeforeTheContact->nickname = QStringLiteral("澜序通客服");
    ASSERT_TRUE(RVChatListDBHelper::insertOrUpdateChatListItem(*madeBeforeTheContact));
    ASSERT_TRUE(RVChatListDBHelper::insertOrUpdateChatListItem(*row(6, 0)));
    auto renamed = std::make_shared<RVContactItem>(contact(50, 5, QStringLiteral("王五")));
    ASSERT_TRUE(RVChatListDBHelper::updateChatlistInfos({renamed}));
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(5)->nickname, "王五");
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(5)->contactId, 50);

    auto removed = std::make_shared<RVContactItem>(contact(60, 6, QStringLiteral("x")));
    ASSERT_TRUE(RVChatListDBHelper::deleteChatListItems(RVContactList{removed}));
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(6), nullptr);
}

TEST_F(ChatListDBHelperTest, ConcurrentReceiveBuildersLoseNoCount) {
    ASSERT_TRUE(RVChatListDBHelper::insertOrUpdateChatListItem(*row(9, 0)));
    constexpr int kPerThread = 100;
    auto receiveMany = [] {
        for (int i = 0; i < kPerThread; ++i) {
            RVChatListDBHelper::receivedMessageWithInsertOrUpdateChatlist(received(9, 90, "x", i), 1, 0);
        }
    };
    std::thread first(receiveMany);
    std::thread second(receiveMany);
    first.join();
    second.join();
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(9)->unReadCount, 2 * kPerThread);
}
