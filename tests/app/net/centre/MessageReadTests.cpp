#include "CentreTestSupport.h"

#include "AppState.h"
#include "Clock.h"
#include "RVChatListDBHelper.h"
#include "RVMessageCenterNotifications.h"
#include "RVMessageDBHelper.h"
#include "RVMessageItem.h"
#include "RVMessageReadManager.h"
#include "RVNoticeMessageDBHelper.h"
#include "RVReadRecordDBHelper.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <algorithm>
#include <functional>

using namespace centre_test;

namespace {

RVMessageReadManager& reads() {
    return RVMessageReadManager::shared();
}

std::shared_ptr<RVMessageItem> seen(qint64 chatId, qint64 msgid, const QString& guid = {}) {
    auto message = std::make_shared<RVMessageItem>();
    message->chatId = chatId;
    message->msgid = msgid;
    message->guid = guid;
    message->isRead = true;
    return message;
}

std::vector<qint64> storedReceiptIds(qint64 chatId) {
    std::vector<qint64> ids;
    for (const auto& record : RVReadRecordDBHelper::selectAllFailReadRecords()) {
        if (record->contactId == chatId) {
            ids.push_back(record->messageId);
        }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

class MessageReadTest : public ::testing::Test {
protected:
    // Runs the flushes a test left scheduled, so the manager is idle for the next one.
    void TearDown() override { Clock::advance(2.0); }

    VirtualTimeScope m_time;
    SignedInStore m_store;
    FakeLink m_link;
};

TEST_F(MessageReadTest, ReceiptsAreBatchedPerConversationWithinASecond) {
    // Conversation ids beyond 32 bits stay whole.
    const qint64 bigChat = 5'000'000'000;
    for (qint64 id = 1; id <= 10; ++id) {
        reads().insertRecordForRead(seen(bigChat, 100 + id));
    }
    reads().insertRecordForRead(seen(bigChat, 105)); // handed over twice before the flush
    reads().insertRecordForRead(seen(7, 112));
    reads().insertRecordForRead(seen(7, 12)); // not hidden by the pending 112
    reads().insertRecordForRead(seen(7, 0));  // no server id: nothing
    Clock::advance(0.99);
    EXPECT_TRUE(m_link.requests().empty());
    Clock::advance(0.02);

    const auto sent = m_link.requests("msg.member.msg.read");
    ASSERT_EQ(sent.size(), 2u);
    QStringList texts;
    for (const auto& request : sent) {
        texts << request->paramer.value("msgid").toString();
    }
    texts.sort();
    EXPECT_EQ(texts[0], "101,102,103,104,105,106,107,108,109,110");
    EXPECT_EQ(texts[1], "112,12");
    // Until the server accepts them the receipts are kept.
    EXPECT_EQ(storedReceiptIds(bigChat).size(), 10u);
    for (const auto& request : sent) {
        FakeLink::answer(request, 0);
    }
    EXPECT_TRUE(RVReadRecordDBHelper::selectAllFailReadRecords().empty());
}

// The server reads a receipt's first 200 msgids only: a longer one goes in parts, and each part's
// records go once that part is accepted.
TEST_F(MessageReadTest, ALongReceiptGoesInPartsTheServerReadsWhole) {
    for (qint64 id = 1; id <= 450; ++id) {
        reads().insertRecordForRead(seen(7, 1000 + id));
    }
    Clock::advance(1.0);
    const auto sent = m_link.requests("msg.member.msg.read");
    ASSERT_EQ(sent.size(), 3u);
    std::vector<qint64> all;
    for (const auto& request : sent) {
        const QStringList ids = request->paramer.value("msgid").toString().split(',');
        EXPECT_LE(ids.size(), 200);
        for (const QString& id : ids) {
            all.push_back(id.toLongLong());
        }
    }
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), 450u);
    EXPECT_EQ(all.front(), 1001);
    EXPECT_EQ(all.back(), 1450);
    FakeLink::answer(sent[0], 0);
    FakeLink::answer(sent[1], 3);
    FakeLink::answer(sent[2], 0);
    const QStringList refused = sent[1]->paramer.value("msgid").toString().split(',');
    std::vector<qint64> refusedIds;
    for (const QString& id : refused) {
        refusedIds.push_back(id.toLongLong());
    }
    std::sort(refusedIds.begin(), refusedIds.end());
    EXPECT_EQ(storedReceiptIds(7), refusedIds);
}

TEST_F(MessageReadTest, FailedReceiptIsResentAfterTheNextLogin) {
    reads().insertRecordForRead(seen(7, 21));
    reads().insertRecordForRead(seen(7, 22));
    Clock::advance(1.0);
    FakeLink::answer(m_link.waitForRequest("msg.member.msg.read"), 3);
    EXPECT_EQ(storedReceiptIds(7), (std::vector<qint64>{21, 22}));

    reads().reReqForFailReadMessage();
    // The resend runs on a worker; its flush is scheduled on the main thread.
    QThreadPool::globalInstance()->waitForDone();
    testing_support::processEvents();
    Clock::advance(1.0);
    const auto resent = m_link.waitForRequest("msg.member.msg.read", 2);
    ASSERT_NE(resent, nullptr);
    EXPECT_EQ(resent->paramer.value("msgid").toString(), "21,22");
    FakeLink::answer(resent, 0);
    EXPECT_TRUE(storedReceiptIds(7).empty());
}

TEST_F(MessageReadTest, PendingReceiptsAreStoredWhenTheAppEnds) {
    reads().insertRecordForRead(seen(9, 31));
    AppState::shared().terminate();
    EXPECT_EQ(storedReceiptIds(9), (std::vector<qint64>{31}));
}

TEST_F(MessageReadTest, ReadFlagsAreWrittenInOneBatch) {
    RVMessageItem stored;
    stored.guid = "read-me";
    stored.chatId = 7;
    stored.msgid = 41;
    ASSERT_TRUE(RVMessageDBHelper::insertMessage(stored));
    reads().insertRecordForRead(seen(7, 41, "read-me"));
    Clock::advance(0.3);
    EXPECT_TRUE(RVMessageDBHelper::selectMessageWithGuid("read-me")->isRead);
}

// A message read where it is shown (an open chat) is no longer counted by its conversation's row,
// before the person leaves the chat: the row counts what its store holds unread. What the row did
// not count (a message viewed already, one read twice) takes nothing off, and no count goes below 0.
TEST_F(MessageReadTest, AMessageReadWhereItIsShownLeavesItsRowsCount) {
    const auto store = [](qint64 chat, const QString& guid, bool viewed = false) {
        RVMessageItem message;
        message.guid = guid;
        message.chatId = chat;
        message.msgid = 100 + guid.back().digitValue();
        message.viewed = viewed;
        return RVMessageDBHelper::insertMessage(message);
    };
    const auto row = [](qint64 chat, int unread) {
        RVChatListItem item;
        item.groupId = chat;
        item.unReadCount = unread;
        return RVChatListDBHelper::insertOrUpdateChatListItem(item);
    };
    for (const char* guid : {"t1", "t2", "t3"}) {
        ASSERT_TRUE(store(7, guid));
    }
    ASSERT_TRUE(store(7, "viewed4", true));
    ASSERT_TRUE(row(7, 3));
    ASSERT_TRUE(store(8, "c5"));
    ASSERT_TRUE(row(8, 0)); // cleared by the list, its messages not viewed
    NotificationRecorder read(RVMessageCenterDidMessageReadNotification);

    reads().insertRecordsForRead(
        {seen(7, 101, "t1"), seen(7, 102, "t2"), seen(7, 104, "viewed4"), seen(8, 105, "c5")});
    reads().insertRecordForRead(seen(7, 102, "t2"));
    Clock::advance(0.3);
    testing_support::processEvents();
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(7)->unReadCount, 1);
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(8)->unReadCount, 0);
    EXPECT_FALSE(read.received.empty()) << "the list and the badges hear of it";
}

// A new time base drops every scheduled task: receipts and read flags that were waiting for a
// dropped flush go out with the next one instead of waiting for the next session.
TEST_F(MessageReadTest, FlushesDroppedByANewTimeBaseAreScheduledAgain) {
    RVMessageItem stored;
    stored.guid = "before-the-reset";
    stored.chatId = 7;
    stored.msgid = 51;
    ASSERT_TRUE(RVMessageDBHelper::insertMessage(stored));
    reads().insertRecordForRead(seen(7, 51, "before-the-reset"));
    testing_support::processEvents();
    Clock::setVirtual(false);
    Clock::setVirtual(true);

    reads().insertRecordForRead(seen(7, 52));
    Clock::advance(1.0);
    const auto sent = m_link.requests("msg.member.msg.read");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->paramer.value("msgid").toString(), "51,52");
    EXPECT_TRUE(RVMessageDBHelper::selectMessageWithGuid("before-the-reset")->isRead);
}

TEST_F(MessageReadTest, ArriveReportsFollowTheStoreAndSkipOlderDeliveredOnes) {
    // A notice group with nothing stored still reports, with id 0.
    reads().clearChatUserReceivedMessageCountWithContactId(7, 0, 1);
    auto sent = m_link.requests("msg.member.msg.arrive");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->paramer, (QVariantMap{{"code", "2"}, {"srcid", "7"}, {"max_msgid", "0"}}));

    // A conversation without received messages and id 0 reports nothing.
    reads().clearChatUserReceivedMessageCountWithContactId(8, 0, 0);
    EXPECT_EQ(m_link.requests("msg.member.msg.arrive").size(), 1u);

    // A conversation reports its newest received message.
    RVMessageItem received;
    received.guid = "in";
    received.chatId = 8;
    received.msgid = 60;
    ASSERT_TRUE(RVMessageDBHelper::insertMessage(received));
    reads().clearChatUserReceivedMessageCountWithContactId(8, 0, 0);
    sent = m_link.requests("msg.member.msg.arrive");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1]->paramer.value("max_msgid"), "60");
    EXPECT_TRUE(RVMessageDBHelper::selectMessageWithGuid("in")->viewed);
    FakeLink::answer(sent[1], 0);
    EXPECT_TRUE(RVReadRecordDBHelper::selectReceiveMessageWithContactId(8, 5)->isSuccess);

    reads().reqForReceiveMessageCountWithContactId(8, 50, 5); // lower than delivered: skipped
    EXPECT_EQ(m_link.requests("msg.member.msg.arrive").size(), 2u);
    reads().reqForReceiveMessageCountWithContactId(8, 60, 5); // the same maximum goes again
    EXPECT_EQ(m_link.requests("msg.member.msg.arrive").size(), 3u);
}

// What a conversation's row no longer counts as unread is read on every device: reported read in
// full (its row cleared) or up to where the person saw it, its received messages up to there that
// had no receipt get one, in parts the server reads whole, with their read flags. A voice (read once
// played), a recall note, the person's own, one read already and another chat's are left alone.
TEST_F(MessageReadTest, AConversationReportedReadSendsReceiptsForWhatItsRowNoLongerCounts) {
    const auto store = [](qint64 chat, qint64 msgid, RVMessageKind kind, bool mine = false,
                          bool read = false) {
        RVMessageItem message;
        message.guid = QStringLiteral("%1-%2").arg(chat).arg(msgid);
        message.chatId = chat;
        message.msgid = msgid;
        message.msgType = stored(kind);
        message.isMyMsg = mine;
        message.isRead = read;
        return RVMessageDBHelper::insertMessage(message);
    };
    const struct {
        const char* name;
        qint64 chat;
        std::function<void(qint64)> report;
        qint64 readUpTo;
    } cases[] = {
        {"read in full", 8,
         [](qint64 chat) { reads().clearChatUserReceivedMessageCountWithContactId(chat, 0, 0); }, 1505},
        {"seen up to a row", 10, [](qint64 chat) { reads().keepUnseenMessagesWithContactId(chat, 1200, 3); },
         1200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (qint64 msgid = 1001; msgid <= 1450; ++msgid) {
            ASSERT_TRUE(store(c.chat, msgid, RVMessageKind::Text));
        }
        ASSERT_TRUE(store(c.chat, 1500, RVMessageKind::Voice));
        ASSERT_TRUE(store(c.chat, 1501, RVMessageKind::RevokeNote));
        ASSERT_TRUE(store(c.chat, 1502, RVMessageKind::Text, true));
        ASSERT_TRUE(store(c.chat, 1503, RVMessageKind::Picture, false, true));
        ASSERT_TRUE(store(c.chat, 1505, RVMessageKind::Picture));
        ASSERT_TRUE(store(c.chat + 1, 1504, RVMessageKind::Text));
        const size_t before = m_link.requests("msg.member.msg.read").size();

        c.report(c.chat);
        QThreadPool::globalInstance()->waitForDone();
        testing_support::processEvents();
        Clock::advance(1.0);

        std::vector<qint64> expected;
        for (qint64 msgid = 1001; msgid <= std::min<qint64>(1450, c.readUpTo); ++msgid) {
            expected.push_back(msgid);
        }
        if (c.readUpTo >= 1505) {
            expected.push_back(1505);
        }
        const auto sent = m_link.requests("msg.member.msg.read");
        std::vector<qint64> receipts;
        for (size_t i = before; i < sent.size(); ++i) {
            const QStringList ids = sent[i]->paramer.value("msgid").toString().split(',');
            EXPECT_LE(ids.size(), 200);
            for (const QString& id : ids) {
                receipts.push_back(id.toLongLong());
            }
        }
        std::sort(receipts.begin(), receipts.end());
        EXPECT_EQ(receipts, expected);
        for (const qint64 msgid : {qint64(1001), qint64(1200), qint64(1201), qint64(1500), qint64(1505)}) {
            const auto message =
                RVMessageDBHelper::selectMessageWithGuid(QStringLiteral("%1-%2").arg(c.chat).arg(msgid));
            ASSERT_NE(message, nullptr);
            EXPECT_EQ(message->isRead, std::find(expected.begin(), expected.end(), msgid) != expected.end())
                << msgid;
        }
        for (size_t i = before; i < sent.size(); ++i) {
            FakeLink::answer(sent[i], 0);
        }
    }
}

TEST_F(MessageReadTest, AFailedArriveReportWaitsForTheBatch) {
    reads().reqForReceiveMessageCountWithContactId(8, 70, 5);
    FakeLink::answer(m_link.requests("msg.member.msg.arrive").at(0), 3);
    const auto waiting = RVReadRecordDBHelper::selectAllFailReceiveMessages();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0]->messageId, 70);
}

TEST_F(MessageReadTest, ALateAcceptanceNeverHidesANewerUnsentReport) {
    reads().reqForReceiveMessageCountWithContactId(8, 10, 5);
    reads().reqForReceiveMessageCountWithContactId(8, 20, 5);
    const auto sent = m_link.requests("msg.member.msg.arrive");
    ASSERT_EQ(sent.size(), 2u);
    FakeLink::answer(sent[0], 0); // the report of 10 is accepted after 20 was stored
    FakeLink::answer(sent[1], 3); // and the report of 20 fails
    const auto waiting = RVReadRecordDBHelper::selectAllFailReceiveMessages();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0]->messageId, 20);
}

} // namespace
