#include "CentreTestSupport.h"

#include "RVChatListDBHelper.h"
#include "RVContactListDBHelper.h"
#include "RVMessageItem.h"
#include "RVNoticeMessageItem.h"
#include "RVPreloadChatlistBuilder.h"
#include "RVSignedInAccount.h"

#include <gtest/gtest.h>

using namespace centre_test;

namespace {

std::shared_ptr<RVMessageItem> fetched(qint64 chatId, qint64 msgid, bool viewed = false,
                                       const QString& text = "新消息") {
    auto message = std::make_shared<RVMessageItem>();
    message->chatId = chatId;
    message->guid = QStringLiteral("g%1").arg(msgid);
    message->msgid = msgid;
    message->msgTime = 1700000000 + msgid;
    message->viewed = viewed;
    message->content = text;
    return message;
}

RVChatListItem conversationRow(qint64 chatId, int unread, qint64 msgid, quint64 remindState = 0) {
    RVChatListItem row;
    row.groupId = chatId;
    row.contactId = chatId;
    row.nickname = QStringLiteral("老朋友");
    row.unReadCount = unread;
    row.msgid = msgid;
    row.lastMsgTime = 1700000000 + msgid;
    row.content = remindState == 1 ? QStringLiteral("没写完的草稿") : QStringLiteral("旧的");
    row.remindState = remindState;
    return row;
}

// The account manager's value; ChatlistRebuildTest clears it afterwards.
void signInWithSeller() {
    auto seller = std::make_shared<RVAccountSellerItem>();
    seller->serviceUid = "90001";
    seller->serviceName = "官方客服";
    seller->serviceLogo = "http://x/logo.png";
    auto account = std::make_shared<RVAccount>();
    account->uid = kUid;
    account->isLogin = 1;
    account->sellerInfo = seller;
    RVSignedInAccount::replace(account);
}

class ChatlistRebuildTest : public ::testing::Test {
protected:
    void TearDown() override { RVSignedInAccount::replace(nullptr); }

    SignedInStore m_store;
    RVPreloadChatlistBuilder m_builder;
};

TEST_F(ChatlistRebuildTest, OnlyNewReceivedMessagesNobodySawOrReadCount) {
    ASSERT_TRUE(RVChatListDBHelper::insertOrUpdateChatListItem(conversationRow(1, 2, 100)));
    m_builder.setLocalMaxIds(100, 0);
    for (qint64 id = 101; id <= 110; ++id) {
        m_builder.configChatlistLastChatMessage(fetched(1, id));
    }
    m_builder.configChatlistLastChatMessage(fetched(1, 100)); // already stored: no count
    auto readElsewhere = fetched(1, 111);
    readElsewhere->isRead = true; // its receipt went from another device: no count
    m_builder.configChatlistLastChatMessage(readElsewhere);
    auto own = fetched(1, 112);
    own->isMyMsg = true;
    m_builder.configChatlistLastChatMessage(own);
    m_builder.configChatlistLastChatMessage(fetched(1, 120, true)); // seen elsewhere: no count
    m_builder.rebuild();
    const auto row = RVChatListDBHelper::selectChatListItemWithContactId(1);
    EXPECT_EQ(row->unReadCount, 12);
    EXPECT_EQ(row->msgid, 120);
    EXPECT_EQ(row->content, "新消息");
}

TEST_F(ChatlistRebuildTest, ADraftRowKeepsItsDraftButGainsCountAndTime) {
    ASSERT_TRUE(RVChatListDBHelper::insertOrUpdateChatListItem(conversationRow(2, 0, 5, 1)));
    m_builder.configChatlistLastChatMessage(fetched(2, 50));
    m_builder.rebuild();
    const auto row = RVChatListDBHelper::selectChatListItemWithContactId(2);
    EXPECT_EQ(row->content, "没写完的草稿");
    EXPECT_EQ(row->msgid, 5);
    EXPECT_EQ(row->unReadCount, 1);
    EXPECT_EQ(row->lastMsgTime, 1700000050);
}

TEST_F(ChatlistRebuildTest, AnOlderLastMessageDoesNotReplaceTheRowSummary) {
    ASSERT_TRUE(RVChatListDBHelper::insertOrUpdateChatListItem(conversationRow(3, 0, 200)));
    m_builder.setLocalMaxIds(300, 0);
    m_builder.configChatlistLastChatMessage(fetched(3, 250));
    m_builder.configChatlistLastChatMessage(fetched(3, 150, false, "更早的")); // server order: recorded last
    m_builder.rebuild();
    const auto row = RVChatListDBHelper::selectChatListItemWithContactId(3);
    EXPECT_EQ(row->content, "旧的");
    EXPECT_EQ(row->msgid, 200);
    EXPECT_EQ(row->lastMsgTime, 1700000200);
}

TEST_F(ChatlistRebuildTest, NewRowsAreNamedAfterTheContactOrPartyOrTheCustomerService) {
    signInWithSeller();
    RVContactItem contact;
    contact.contactId = 90001;
    contact.groupId = 4;
    contact.setNickname("张三");
    contact.avatarUrl = "http://x/zs.png";
    ASSERT_TRUE(RVContactListDBHelper::insertOrReplaceContact(contact));
    // A user or customer the platform names the conversation after, synced from another home too.
    RVContactItem party;
    party.contactId = 10002;
    party.groupId = 10002;
    party.setNickname("周一鸣");
    party.avatarUrl = "http://x/zym.png";
    ASSERT_TRUE(RVContactListDBHelper::insertOrReplaceContact(party));

    m_builder.configChatlistLastChatMessage(fetched(4, 1));
    m_builder.configChatlistLastChatMessage(fetched(5, 2));
    m_builder.configChatlistLastChatMessage(fetched(10002, 3));
    m_builder.rebuild();
    const auto known = RVChatListDBHelper::selectChatListItemWithContactId(4);
    EXPECT_EQ(known->nickname, "张三");
    EXPECT_EQ(known->avatarUrl, "http://x/zs.png");
    const auto named = RVChatListDBHelper::selectChatListItemWithContactId(10002);
    EXPECT_EQ(named->nickname, "周一鸣");
    EXPECT_EQ(named->avatarUrl, "http://x/zym.png");
    EXPECT_EQ(named->contactId, 10002);
    const auto service = RVChatListDBHelper::selectChatListItemWithContactId(5);
    EXPECT_EQ(service->nickname, "官方客服");
    EXPECT_EQ(service->contactId, 90001);
    EXPECT_EQ(service->unReadCount, 1);
}

TEST_F(ChatlistRebuildTest, NoticeGroupsGetTheirRows) {
    const struct {
        QString groupName;
        QString expected;
    } rows[] = {{"", "消息通知"}, {"收益提醒", "收益提醒"}};
    int group = 10;
    for (const auto& row : rows) {
        auto notice = RVNoticeMessageItem::fromJson(noticeItem(group * 100, group, "标题", row.groupName));
        m_builder.configChatlistLastNoticeMessage(notice);
        m_builder.rebuild();
        const auto stored = RVChatListDBHelper::selectNoticeItemWithType(group);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->nickname, row.expected);
        EXPECT_EQ(stored->lastMsgTime, 1700000000);
        EXPECT_EQ(stored->unReadCount, 1);
        ++group;
    }
}

} // namespace

namespace {

// The rows of one rebuild are read and written in one transaction: a refused row takes the
// others with it, and nothing half-written is left for the next page to add to.
TEST_F(ChatlistRebuildTest, RowsOfOneRebuildAreWrittenTogetherOrNotAtAll) {
    signInWithSeller();
    ASSERT_TRUE(RVChatListDBHelper::insertOrUpdateChatListItem(conversationRow(2, 1, 10)));
    m_builder.configChatlistLastChatMessage(fetched(1, 20)); // makes a new row
    m_builder.configChatlistLastChatMessage(fetched(2, 21)); // updates the stored one
    ASSERT_TRUE(failWritesOf(QStringLiteral("ChatListTable"), QStringLiteral("NEW.groupId = 2")));
    EXPECT_FALSE(m_builder.rebuild());
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(1), nullptr);
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(2)->unReadCount, 1);
    allowWritesOf(QStringLiteral("ChatListTable"));
}

// A message sent while the sync ran is not sent yet (msgid 0): the row keeps its guid, by which the
// send state finds it, unless the fetched message is the later one.
TEST_F(ChatlistRebuildTest, AMessageSentDuringTheSyncKeepsTheRowsGuidAndSendState) {
    const struct {
        const char* name;
        qint64 sentAt;
        bool keeps;
    } rows[] = {{"sent after the fetched message", 1700000500, true},
                {"failed before the fetched message", 1700000100, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RVChatListItem sending = conversationRow(6, 0, 0);
        sending.isMyMsg = true;
        sending.msgStatus = 2;
        sending.guid = QStringLiteral("mine");
        sending.lastMsgTime = row.sentAt;
        ASSERT_TRUE(RVChatListDBHelper::insertOrUpdateChatListItem(sending));
        m_builder.configChatlistLastChatMessage(fetched(6, 120));
        ASSERT_TRUE(m_builder.rebuild());
        const auto stored = RVChatListDBHelper::selectChatListItemWithContactId(6);
        EXPECT_EQ(stored->unReadCount, 1);
        EXPECT_EQ(stored->guid, row.keeps ? QStringLiteral("mine") : QStringLiteral("g120"));
        EXPECT_EQ(stored->msgStatus, row.keeps ? 2u : 0u);
        EXPECT_EQ(stored->lastMsgTime, std::max<qint64>(row.sentAt, 1700000120));
    }
}

} // namespace
