#include "CentreTestSupport.h"

#include "AppState.h"
#include "Clock.h"
#include "RVAccountDBHelper.h"
#include "RVChatListDBHelper.h"
#include "RVContactListDBHelper.h"
#include "RVIncomingItemCheck.h"
#include "RVMessageCenterNotifications.h"
#include "RVMessageDBHelper.h"
#include "RVMessageParserManager.h"
#include "RVMessagePreloadManager.h"
#include "RVNoticeMessageDBHelper.h"
#include "RVReadRecordDBHelper.h"
#include "RVSyncStartVersion.h"
#include "UserDefaults.h"
#include "UserSession.h"

#include <gtest/gtest.h>

#include <QThreadPool>

using namespace centre_test;

namespace {

RVMessagePreloadManager& preload() {
    return RVMessagePreloadManager::shared();
}
RVMessageParserManager& parser() {
    return RVMessageParserManager::shared();
}

QJsonObject page(const QJsonArray& list, bool end, const QString& repull = {}, int clear = 0) {
    QJsonObject data{{"list", list}, {"end", end ? "1" : "0"}, {"clear", clear}};
    if (!repull.isEmpty()) {
        data.insert("repull", repull);
    }
    return data;
}

QJsonArray chats(qint64 chatId, qint64 firstMsgid, int count, int state = 0) {
    QJsonArray list;
    for (qint64 id = firstMsgid; id < firstMsgid + count; ++id) {
        list.append(chatItem({.chatId = chatId,
                              .guid = QStringLiteral("m%1").arg(id),
                              .msgid = id,
                              .state = state,
                              .version = id}));
    }
    return list;
}

RVMessageItem storedMessage(const QString& guid, qint64 chatId, qint64 msgid, quint64 status = 0) {
    RVMessageItem message;
    message.guid = guid;
    message.chatId = chatId;
    message.msgid = msgid;
    message.versionId = msgid;
    message.status = status;
    message.isMyMsg = status != 0;
    return message;
}

class MessageSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        parser().setItemPause(0);
        parser().updateParserState(2); // as after a login on the link
    }
    void TearDown() override {
        // Ends whatever run a test left behind, so the next test starts idle.
        UserSession::end();
        parser().updateParserState(0);
    }

    // Answers the n-th sync request with a page and waits until the page has been processed.
    std::shared_ptr<FakeLink::Request> answerSync(size_t n, const QJsonObject& data) {
        auto request = m_link.waitForRequest("msg.member.msg.sync", n);
        EXPECT_NE(request, nullptr);
        if (request) {
            FakeLink::answer(request, 0, data);
            settle();
        }
        return request;
    }
    static void settle() {
        QThreadPool::globalInstance()->waitForDone();
        testing_support::processEvents();
    }
    static int unreadOf(qint64 chatId) {
        const auto row = RVChatListDBHelper::selectChatListItemWithContactId(chatId);
        return row ? row->unReadCount : -1;
    }

    VirtualTimeScope m_time;
    SignedInStore m_store;
    FakeLink m_link;
    NotificationRecorder m_finished{RVMessageCenterSyncChatlistDataFinishNoti};
};

TEST_F(MessageSyncTest, ArriveBatchGoesFirstThenPagesUntilTheEnd) {
    RVReadRecordDBHelper::insertReceiveMessageWithContactId(7, 50, 5, false);
    RVReadRecordDBHelper::insertReceiveMessageWithContactId(8, 60, 2, false);
    ASSERT_TRUE(RVMessageDBHelper::insertMessage(storedMessage("old", 20001, 5)));
    parser().receivedOnlineMessage(chatText({.guid = "live", .msgid = 99}));

    preload().syncChatlist();
    auto batch = m_link.requests();
    ASSERT_EQ(batch.size(), 1u);
    EXPECT_EQ(batch[0]->interface, "msg.member.msg.arriveBatch");
    const QJsonArray reports =
        QJsonDocument::fromJson(batch[0]->paramer.value("msgs").toString().toUtf8()).array();
    EXPECT_EQ(reports.size(), 2);
    FakeLink::answer(batch[0], 0,
                     QJsonArray{QJsonObject{{"max_msgid", "50"}, {"code", "5"}, {"srcid", "7"}}});
    const auto unsent = RVReadRecordDBHelper::selectAllFailReceiveMessages();
    ASSERT_EQ(unsent.size(), 1u);
    EXPECT_EQ(unsent[0]->contactId, 8);

    const QString key = RVMessagePreloadManager::startVersionKey(kUid);
    auto first = answerSync(1, page(chats(20001, 10, 20), false, "next-1"));
    EXPECT_EQ(first->paramer, (QVariantMap{{"max_ver", "5"}, {"code", "2,5"}}));
    EXPECT_EQ(UserDefaults::standard().stringForKey(key), "5");
    EXPECT_EQ(parser().parserState(), "2");
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid("live"), nullptr); // held until the end

    QJsonArray last = chats(20001, 30, 5);
    last.append(noticeItem(700, 3, "公告"));
    auto second = answerSync(2, page(last, true));
    EXPECT_EQ(second->paramer, (QVariantMap{{"max_ver", "0"}, {"code", "2,5"}, {"repull", "next-1"}}));

    ASSERT_EQ(m_finished.received.size(), 1u);
    EXPECT_EQ(m_finished.received[0].object.value<RVMessageItemList>().size(), 25);
    EXPECT_EQ(RVChatListDBHelper::selectNoticeItemWithType(3)->nickname, "消息通知");
    EXPECT_FALSE(UserDefaults::standard().dictionaryRepresentation().contains(key));
    EXPECT_EQ(parser().parserState(), "1");
    parser().waitUntilIdle();
    EXPECT_NE(RVMessageDBHelper::selectMessageWithGuid("live"), nullptr);
    EXPECT_EQ(unreadOf(20001), 26); // 25 synced, then the held push
    EXPECT_FALSE(preload().isSyncChatlist());
    EXPECT_EQ(preload().syncRandomTime(), 1);
}

TEST_F(MessageSyncTest, FailuresAreRetriedAfterGrowingDelays) {
    // The counter starts at 0, or at 1 after a processed page: 1 s for the first three
    // failures, then 2 s.
    const int start = preload().syncRandomTime();
    ASSERT_LE(start, 1);
    for (size_t i = 0; i < 5; ++i) {
        const double expected = start + int(i) < 3 ? 1 : 2;
        auto request = m_link.requests("msg.member.msg.sync");
        if (i == 0) {
            preload().syncChatlist();
            request = m_link.requests("msg.member.msg.sync");
        }
        ASSERT_EQ(request.size(), i + 1);
        FakeLink::answer(request.back(), 3);
        testing_support::processEvents();
        EXPECT_FALSE(preload().isSyncChatlist());
        Clock::advance(expected - 0.01);
        EXPECT_EQ(m_link.requests("msg.member.msg.sync").size(), i + 1) << "retry " << i;
        Clock::advance(0.01);
        EXPECT_EQ(m_link.requests("msg.member.msg.sync").size(), i + 2) << "retry " << i;
    }
    // A processed page resets the counter to 1: the next failure waits one second again.
    answerSync(6, page(chats(20001, 1, 1), false, "p"));
    EXPECT_EQ(preload().syncRandomTime(), 1);
    FakeLink::answer(m_link.waitForRequest("msg.member.msg.sync", 7), 3);
    testing_support::processEvents();
    Clock::advance(1.0);
    EXPECT_EQ(m_link.requests("msg.member.msg.sync").size(), 8u);
}

// A server that answers "not the end" with the token it was asked with, or with new tokens and
// nothing past the pages before, would be asked again for ever, the pushed messages held back all
// the while.
TEST_F(MessageSyncTest, APageThatDoesNotMoveTheSyncOnEndsItWithAGrowingDelayAndReleasesThePushes) {
    const struct {
        const char* name;
        const char* firstRepull;  // the first page's token
        const char* secondRepull; // the second page's, with nothing new; none: no second page
    } rows[] = {{"the same token", "stuck", "stuck"},
                {"no token", "", nullptr},
                {"a new token and nothing new", "t1", "t2"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        parser().updateParserState(2);
        const size_t before = m_link.requests("msg.member.msg.sync").size();
        const QString live = QStringLiteral("live-%1").arg(row.name);
        parser().receivedOnlineMessage(chatText({.guid = live, .msgid = 99}));
        preload().syncChatlist();
        answerSync(before + 1, page(chats(20001, 10, 2), false, row.firstRepull));
        if (row.secondRepull) {
            auto again = answerSync(before + 2, page(chats(20001, 10, 2), false, row.secondRepull));
            EXPECT_EQ(again->paramer.value("repull"), row.firstRepull);
        }
        const size_t asked = m_link.requests("msg.member.msg.sync").size();
        EXPECT_FALSE(preload().isSyncChatlist()) << "the run ended";
        EXPECT_EQ(parser().parserState(), "1");
        parser().waitUntilIdle();
        EXPECT_NE(RVMessageDBHelper::selectMessageWithGuid(live), nullptr) << "the held push is stored";
        EXPECT_NE(RVMessageDBHelper::selectMessageWithGuid("m10"), nullptr) << "the pages before stay";
        settle();
        EXPECT_EQ(m_link.requests("msg.member.msg.sync").size(), asked) << "no request at once";

        // Runs that keep ending so wait 1, 2, 4, then 8 s before the next.
        for (int n = 0; n < 4; ++n) {
            const double delay = RVMessagePreloadManager::unfinishedRunDelay(n);
            EXPECT_EQ(delay, double(1 << n));
            Clock::advance(delay - 0.01);
            settle();
            ASSERT_EQ(m_link.requests("msg.member.msg.sync").size(), asked + size_t(n)) << n;
            Clock::advance(0.01);
            settle();
            auto next = m_link.waitForRequest("msg.member.msg.sync", asked + size_t(n) + 1);
            ASSERT_NE(next, nullptr) << n;
            EXPECT_FALSE(next->paramer.contains("repull")) << "a run starts from its start version";
            FakeLink::answer(next, 0, page({}, false, QStringLiteral("fresh-%1").arg(n)));
            settle();
        }
        // A run that reaches its end ends the growing delays and the next run starts at once.
        const size_t last = m_link.requests("msg.member.msg.sync").size();
        Clock::advance(16.0);
        settle();
        answerSync(last + 1, page({}, true));
        EXPECT_FALSE(preload().isSyncChatlist());
        Clock::advance(30.0);
        settle();
        EXPECT_EQ(m_link.requests("msg.member.msg.sync").size(), last + 1) << "no run after the end";
    }
}

TEST(MessageSyncDelay, UnfinishedRunsWaitLongerEachTimeUpToTenMinutes) {
    const struct {
        int runs;
        double delay;
    } rows[] = {{0, 1}, {1, 2}, {3, 8}, {9, 512}, {10, 600}, {63, 600}, {400, 600}};
    for (const auto& row : rows) {
        EXPECT_EQ(RVMessagePreloadManager::unfinishedRunDelay(row.runs), row.delay) << row.runs;
    }
}

// A run takes a bounded number of pages; the next one goes on from the last version it stored,
// and the pushes held for the first are not held for the whole history.
TEST_F(MessageSyncTest, ARunEndsAtItsPageBoundAndTheNextGoesOnFromWhereItCame) {
    parser().receivedOnlineMessage(chatText({.guid = "live", .msgid = 1'000'000}));
    preload().syncChatlist();
    const int bound = RVMessagePreloadManager::kMaxPagesPerRun;
    for (int n = 1; n <= bound; ++n) {
        answerSync(size_t(n), page(chats(20001, 100 + n, 1), false, QStringLiteral("p%1").arg(n)));
    }
    EXPECT_FALSE(preload().isSyncChatlist());
    EXPECT_EQ(m_link.requests("msg.member.msg.sync").size(), size_t(bound));
    EXPECT_EQ(parser().parserState(), "1");
    parser().waitUntilIdle();
    EXPECT_NE(RVMessageDBHelper::selectMessageWithGuid("live"), nullptr);
    ASSERT_EQ(m_finished.received.size(), 1u);
    EXPECT_EQ(m_finished.received[0].object.value<RVMessageItemList>().size(), bound);

    Clock::advance(1.0);
    settle();
    auto next = m_link.waitForRequest("msg.member.msg.sync", size_t(bound) + 1);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->paramer, (QVariantMap{{"max_ver", QString::number(100 + bound)}, {"code", "2,5"}}));
    answerSync(size_t(bound) + 1, page(chats(20001, 101 + bound, 3), true));
    EXPECT_FALSE(preload().isSyncChatlist());
    EXPECT_NE(RVMessageDBHelper::selectMessageWithGuid(QStringLiteral("m%1").arg(103 + bound)), nullptr);
}

// A synced message whose guid is stored for another conversation is refused; the page's other
// messages are stored and the run ends as usual.
TEST_F(MessageSyncTest, ASyncedMessageOfAnotherConversationWithAStoredGuidIsRefused) {
    ASSERT_TRUE(RVMessageDBHelper::insertMessage([] {
        RVMessageItem service = storedMessage("shared", 90001, 5);
        service.fromId = 90001;
        service.content = "客服的消息";
        return service;
    }()));
    preload().syncChatlist();
    QJsonArray list = chats(10003, 10, 2);
    list.append(chatItem({.chatId = 10003, .from = 10003, .guid = "shared", .msgid = 12, .version = 12}));
    list.append(chatItem(
        {.chatId = 10003, .from = 10003, .guid = "shared", .msgid = 13, .type = 120, .version = 13}));
    answerSync(1, page(list, true));

    EXPECT_FALSE(preload().isSyncChatlist());
    ASSERT_EQ(m_finished.received.size(), 1u) << "the run ends, not retried";
    const auto kept = RVMessageDBHelper::selectMessageWithGuid("shared");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->chatId, 90001);
    EXPECT_EQ(kept->content, "客服的消息");
    EXPECT_NE(RVMessageDBHelper::selectMessageWithGuid("m10"), nullptr);
    EXPECT_NE(RVMessageDBHelper::selectMessageWithGuid("m11"), nullptr);
    EXPECT_EQ(unreadOf(10003), 2);
}

TEST(MessageSyncDelay, GrowsWithTheFailures) {
    const struct {
        int failures;
        double low, high;
    } rows[] = {{0, 1, 1}, {2, 1, 1}, {3, 2, 2}, {9, 2, 2}, {10, 3, 10}, {400, 3, 10}};
    for (const auto& row : rows) {
        for (int draw = 0; draw < 20; ++draw) {
            const double delay = RVMessagePreloadManager::syncDelayForFailures(row.failures);
            EXPECT_GE(delay, row.low) << row.failures;
            EXPECT_LE(delay, row.high) << row.failures;
            EXPECT_EQ(delay, double(qint64(delay))) << "whole seconds";
        }
    }
}

TEST_F(MessageSyncTest, SecondSyncDuringTheFirstRequestIsDroppedButDuringPagesRunsAgain) {
    preload().syncChatlist();
    preload().syncChatlist();
    EXPECT_FALSE(preload().isShouldReSyncChatlist());
    answerSync(1, page(chats(20001, 1, 2), false, "r"));
    ASSERT_NE(m_link.waitForRequest("msg.member.msg.sync", 2), nullptr);
    preload().syncChatlist(); // while the run processes pages
    EXPECT_TRUE(preload().isShouldReSyncChatlist());
    answerSync(2, page({}, true));
    ASSERT_EQ(m_finished.received.size(), 1u);
    EXPECT_EQ(parser().parserState(), "2"); // the second run follows at once
    ASSERT_NE(m_link.waitForRequest("msg.member.msg.sync", 3), nullptr);
    answerSync(3, page({}, true));
    EXPECT_EQ(parser().parserState(), "1");
    EXPECT_EQ(m_finished.received.size(), 2u);
}

// A server started again on an empty or an older folder answers "clear": what it lost is still
// the person's. Its copies replace the stored ones by guid (keeping what only this device has),
// new messages count as unread whatever their ids, and the row shows the newest.
TEST_F(MessageSyncTest, AClearKeepsEveryStoredMessageAndTakesOnlyTheServersCopies) {
    RVMessageItem mine = storedMessage("mine", 20001, 90, 0);
    mine.isMyMsg = true;
    mine.versionId = 0;
    RVMessageItem voice = storedMessage("voice", 20001, 95);
    voice.msgType = 5;
    voice.fromId = 20001;
    voice.content = "旧的语音";
    voice.setFilepath("/tmp/voice.aac");
    voice.isRead = true;
    RVMessageItem welcome = storedMessage("welcome", 20001, 0);
    welcome.versionId = 0;
    for (const RVMessageItem& message :
         {storedMessage("received", 20001, 100), mine, voice, welcome, storedMessage("queued", 20001, 0, 3),
          storedMessage("failed", 20001, 0, 1)}) {
        ASSERT_TRUE(RVMessageDBHelper::insertMessage(message)) << message.guid.toStdString();
    }
    ASSERT_TRUE(
        RVNoticeMessageDBHelper::insertMessage(*RVNoticeMessageItem::fromJson(noticeItem(1, 4, "旧"))));
    preload().syncChatlist();
    answerSync(1, page(chats(20001, 100, 1), true)); // the row of the conversation, before the loss
    const int unreadBefore = unreadOf(20001);

    // The server's ids start again below the stored ones; its new messages are the newest.
    QJsonArray list{
        chatItem({.guid = "voice", .msgid = 95, .text = "服务器的语音", .type = 5, .version = 3})};
    for (qint64 msgid = 1; msgid <= 2; ++msgid) {
        QJsonObject fresh = chatItem({.guid = QStringLiteral("new-%1").arg(msgid),
                                      .msgid = msgid,
                                      .text = QStringLiteral("新消息 %1").arg(msgid),
                                      .version = 3 + msgid});
        fresh.insert("time", 1800000000 + msgid);
        list.append(fresh);
    }
    parser().updateParserState(2);
    preload().syncChatlist();
    answerSync(2, page(list, true, {}, 1));

    for (const char* guid : {"received", "mine", "welcome", "queued", "failed", "new-1", "new-2"}) {
        EXPECT_NE(RVMessageDBHelper::selectMessageWithGuid(guid), nullptr) << guid;
    }
    const auto syncedVoice = RVMessageDBHelper::selectMessageWithGuid("voice");
    ASSERT_NE(syncedVoice, nullptr);
    EXPECT_EQ(syncedVoice->content, "服务器的语音");
    EXPECT_EQ(syncedVoice->filepath(), "/tmp/voice.aac");
    EXPECT_TRUE(syncedVoice->isRead);
    EXPECT_EQ(RVNoticeMessageDBHelper::selectMaxMessageIdWithMsgType(4), 1) << "the notice stays";
    EXPECT_EQ(unreadOf(20001), unreadBefore + 2);
    const auto row = RVChatListDBHelper::selectChatListItemWithContactId(20001);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->guid, "new-2");
    EXPECT_EQ(row->content, "新消息 2");

    // The old history's versions no longer place the sync: the next run starts where the server's
    // own pages brought it.
    EXPECT_EQ(RVSyncStartVersion::confirmedVersion(kUid), 5);
    parser().updateParserState(2);
    preload().syncChatlist();
    const auto next = m_link.waitForRequest("msg.member.msg.sync", 3);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->paramer.value("max_ver"), "5");
    answerSync(3, page({}, true));
}

// A version alone far past what the server has shown does not become the position, on an ordinary
// page or on a forged clearing page: the next run asks from where the server's own pages brought
// the sync, and the honest server's answer goes on from there.
TEST_F(MessageSyncTest, AFarVersionAloneIsNotTakenAsThePositionOnAnyPage) {
    preload().syncChatlist();
    answerSync(1, page(chats(20001, 1, 10), true));
    ASSERT_EQ(RVSyncStartVersion::confirmedVersion(kUid), 10);

    const struct {
        const char* name;
        int clear;
    } pages[] = {{"an ordinary page", 0}, {"a forged clearing page", 1}};
    size_t request = 1;
    for (const auto& far : pages) {
        SCOPED_TRACE(far.name);
        parser().updateParserState(2);
        preload().syncChatlist();
        const QJsonObject item = chatItem({.guid = QStringLiteral("far-%1").arg(far.clear),
                                           .msgid = 11 + far.clear,
                                           .version = 10 + 9'000'000'000});
        const auto asked = answerSync(++request, page({item}, true, {}, far.clear));
        ASSERT_NE(asked, nullptr);
        EXPECT_EQ(asked->paramer.value("max_ver"), "10");
        EXPECT_EQ(RVSyncStartVersion::confirmedVersion(kUid), 10);
    }
    parser().updateParserState(2);
    preload().syncChatlist();
    const auto next = answerSync(++request, page(chats(20001, 11, 2), true));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->paramer.value("max_ver"), "10");
    EXPECT_EQ(RVSyncStartVersion::confirmedVersion(kUid), 12);
    for (qint64 id = 1; id <= 12; ++id) {
        EXPECT_EQ(RVMessageDBHelper::selectLocalMessagesWithGuids(QStringLiteral("m%1").arg(id)).size(), 1u)
            << id;
    }
    for (const char* kept : {"far-0", "far-1"}) {
        EXPECT_NE(RVMessageDBHelper::selectMessageWithGuid(kept), nullptr)
            << kept << ": kept, not a position";
    }
}

TEST(SyncReachedVersion, FollowsTheVersionsUpFromWhatTheServerHasShownInSmallSteps) {
    constexpr qint64 kFar = 9'000'000'000;
    constexpr qint64 kClock = 1'800'000'000'000;
    const struct {
        const char* name;
        qint64 start;
        bool cleared;
        std::vector<qint64> versions;
        qint64 reached;
    } rows[] = {
        {"the next versions", 175, false, {178, 176, 177}, 178},
        {"nothing new", 175, false, {}, 175},
        {"one far past the others", 175, false, {176, 177, kFar}, 177},
        {"one far version alone", 175, false, {175 + kFar}, 175},
        {"one far version twice", 175, false, {175 + kFar, 175 + kFar}, 175},
        {"a server going on past the clock", 175, false, {kClock, kClock + 1}, kClock + 1},
        {"a server started again between pages", 175, false, {176, kClock, kClock + 1}, kClock + 1},
        {"a first sync", 0, false, {kClock, kClock + 2}, kClock + 2},
        {"a server restored from an older copy", 175, true, {3, 1, 2, 165}, 165},
        {"a forged clear with one far version", 175, true, {kFar}, 175},
        {"a forged clear with far versions in a row", 175, true, {kFar, kFar + 1}, 175},
        {"a clear with a far version among others", 175, true, {1, 2, kFar}, 2},
        {"a clear after a first sync", 0, true, {kClock, kClock + 1}, kClock + 1},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(RVSyncStartVersion::reachedVersion(row.start, row.cleared, row.versions), row.reached)
            << row.name;
    }
}

TEST_F(MessageSyncTest, SyncedCopiesKeepLocalFilesAndPlayState) {
    RVMessageItem voice = storedMessage("voice", 20001, 3);
    voice.msgType = 5;
    voice.setFilepath("/tmp/voice.aac");
    voice.isRead = true;
    RVMessageItem picture = storedMessage("picture", 20001, 4);
    picture.msgType = 3;
    picture.setFilepath("/tmp/picture.jpg");
    picture.filename = "picture.jpg";
    ASSERT_TRUE(RVMessageDBHelper::insertMessage(voice));
    ASSERT_TRUE(RVMessageDBHelper::insertMessage(picture));

    preload().syncChatlist();
    answerSync(1, page({chatItem({.guid = "voice", .msgid = 3, .type = 5, .version = 3}),
                        chatItem({.guid = "picture", .msgid = 4, .type = 3, .version = 4})},
                       true));
    const auto syncedVoice = RVMessageDBHelper::selectMessageWithGuid("voice");
    EXPECT_EQ(syncedVoice->filepath(), "/tmp/voice.aac");
    EXPECT_TRUE(syncedVoice->isRead);
    const auto syncedPicture = RVMessageDBHelper::selectMessageWithGuid("picture");
    EXPECT_EQ(syncedPicture->filepath(), "/tmp/picture.jpg");
    EXPECT_EQ(syncedPicture->filename, "picture.jpg");
}

TEST_F(MessageSyncTest, AnInterruptedRunAsksForTheSameStartVersion) {
    ASSERT_TRUE(RVMessageDBHelper::insertMessage(storedMessage("old", 20001, 5)));
    preload().syncChatlist();
    answerSync(1, page(chats(20001, 10, 20), false, "r"));
    ASSERT_NE(m_link.waitForRequest("msg.member.msg.sync", 2), nullptr);
    // The process ends here; the next start reads the defaults from disk again.
    UserDefaults::resetStandard();
    UserSession::end();
    parser().updateParserState(2);
    preload().syncChatlist();
    const auto again = m_link.waitForRequest("msg.member.msg.sync", 3);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->paramer.value("max_ver"), "5");
    EXPECT_GE(RVMessageDBHelper::selectLocalMaxVersion(), 29);
}

TEST_F(MessageSyncTest, ForcedLogoutEndsTheRunAndLeavesTheParserReady) {
    preload().syncChatlist();
    const auto stale = m_link.waitForRequest("msg.member.msg.sync");
    // The reply carried another-device code: the link never answers it and raises the logout.
    UserSession::end();
    EXPECT_FALSE(preload().isSyncChatlist());
    EXPECT_EQ(parser().parserState(), "0");
    FakeLink::answer(stale, 0, page(chats(20001, 1, 1), true)); // a late answer is ignored
    settle();
    EXPECT_TRUE(m_finished.received.empty());
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid("m1"), nullptr);

    parser().updateParserState(2); // the next login syncs again
    preload().syncChatlist();
    answerSync(2, page({}, true));
    EXPECT_EQ(parser().parserState(), "1");
}

TEST_F(MessageSyncTest, NoRequestWithoutASignedInUser) {
    RVDatabaseManager::closeUserTableDatabase();
    preload().syncChatlist();
    EXPECT_TRUE(m_link.requests("msg.member.msg.sync").empty());
    EXPECT_FALSE(preload().isSyncChatlist());
    RVDatabaseManager::openUserDatabaseForUid(kUid);
}

TEST_F(MessageSyncTest, IconBadgeIsSetOnlyInTheBackground) {
    AppState::shared().setApplicationIconBadgeNumber(0);
    AppState::shared().becomeActive();
    preload().syncChatlist();
    answerSync(1, page(chats(20001, 1, 3), true));
    EXPECT_EQ(AppState::shared().applicationIconBadgeNumber(), 0);

    parser().updateParserState(2);
    AppState::shared().enterBackground();
    preload().syncChatlist();
    answerSync(2, page(chats(20001, 4, 2), true));
    EXPECT_EQ(AppState::shared().applicationIconBadgeNumber(), 5);
}

TEST_F(MessageSyncTest, OnlySyncPagesAndNearbyPushedVersionsMoveTheStart) {
    preload().syncChatlist();
    answerSync(1, page(chats(20001, 1, 10), true));
    EXPECT_EQ(RVSyncStartVersion::confirmedVersion(kUid), 10);
    ASSERT_EQ(parser().parserState(), "1");
    parser().receivedOnlineMessage(chatText({.guid = "near", .msgid = 11, .version = 12}));
    parser().receivedOnlineMessage(chatText({.guid = "absurd", .msgid = 12, .version = qint64(1) << 60}));
    parser().waitUntilIdle();
    EXPECT_NE(RVMessageDBHelper::selectMessageWithGuid("absurd"), nullptr); // kept, but not as a start

    // The next run (after a restart too: the confirmed version is stored) starts at the pushed
    // version that is within reach, not at the absurd one.
    UserDefaults::resetStandard();
    parser().updateParserState(2);
    preload().syncChatlist();
    const auto next = m_link.waitForRequest("msg.member.msg.sync", 2);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->paramer.value("max_ver"), "12");
    answerSync(2, page(chats(20001, 13, 2), true));
    EXPECT_EQ(RVSyncStartVersion::confirmedVersion(kUid), 14);
}

TEST_F(MessageSyncTest, APoisonedStoredStartIsDroppedAndTheSyncStartsOver) {
    RVMessageItem poisoned = storedMessage("poisoned", 20001, 9);
    poisoned.versionId = qint64(1) << 60;
    ASSERT_TRUE(RVMessageDBHelper::insertMessage(poisoned));
    ASSERT_TRUE(RVMessageDBHelper::insertMessage(storedMessage("sound", 20001, 8)));
    UserDefaults::standard().setString(RVSyncStartVersion::confirmedVersionKey(kUid), "6");
    const char* storedStarts[] = {"1152921504606846976", "-5", "abc"};
    size_t requests = 0;
    for (const char* stored : storedStarts) {
        SCOPED_TRACE(stored);
        UserDefaults::standard().setString(RVMessagePreloadManager::startVersionKey(kUid), stored);
        parser().updateParserState(2);
        preload().syncChatlist();
        const auto first = m_link.waitForRequest("msg.member.msg.sync", ++requests);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->paramer.value("max_ver"), "8");
        answerSync(requests, page({}, true));
        EXPECT_FALSE(UserDefaults::standard().dictionaryRepresentation().contains(
            RVMessagePreloadManager::startVersionKey(kUid)));
    }
    EXPECT_EQ(RVSyncStartVersion::confirmedVersion(kUid), 8);
}

TEST_F(MessageSyncTest, ItemsRefusedLiveAreRefusedBySyncToo) {
    const auto item = [](const QString& guid, const std::function<void(QJsonObject&)>& change) {
        QJsonObject object = chatItem({.guid = guid, .msgid = 50, .version = 3});
        change(object);
        return object;
    };
    const QString longGuid(RVIncomingItemCheck::kMaxGuidLength + 1, QLatin1Char('g'));
    const struct {
        const char* name;
        QString guid;
        QJsonObject item;
    } rows[] = {
        {"text over the limit", "big",
         chatItem(
             {.guid = "big", .msgid = 50, .text = QString(RVIncomingItemCheck::kMaxItemTextLength, 'a')})},
        {"guid over the limit", longGuid, item(longGuid, [](QJsonObject&) {})},
        {"content not JSON", "garbled",
         item("garbled", [](QJsonObject& o) { o["content"] = "{\"type\":0,"; })},
        {"content a list", "listed", item("listed", [](QJsonObject& o) { o["content"] = "[1,2]"; })},
        {"content missing", "bare", item("bare", [](QJsonObject& o) { o.remove("content"); })},
        {"msgid past 2^63-1 as text", "wide-text",
         item("wide-text", [](QJsonObject& o) { o["msgid"] = "9223372036854775808"; })},
        {"msgid past 2^63-1 as number", "wide-number",
         item("wide-number", [](QJsonObject& o) { o["msgid"] = 1.8e19; })},
        {"negative msgid", "negative", item("negative", [](QJsonObject& o) { o["msgid"] = "-3"; })},
        {"version past 2^63-1", "wide-version",
         item("wide-version", [](QJsonObject& o) { o["version"] = "18446744073709551616"; })},
    };
    QJsonObject garbledNotice = noticeItem(900, 4, "坏");
    garbledNotice["content"] = "not json";

    parser().updateParserState(1);
    for (const auto& row : rows) {
        parser().receivedOnlineMessage(compact(row.item));
    }
    parser().receivedOnlineMessage(compact(garbledNotice));
    parser().receivedOnlineMessage(chatText({.guid = "live-good", .msgid = 60, .version = 4}));
    parser().waitUntilIdle();
    ASSERT_NE(RVMessageDBHelper::selectMessageWithGuid("live-good"), nullptr);
    for (const auto& row : rows) {
        EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid(row.guid), nullptr) << "live: " << row.name;
    }

    QJsonArray list;
    for (const auto& row : rows) {
        list.append(row.item);
    }
    list.append(garbledNotice);
    list.append(chatItem({.guid = "synced-good", .msgid = 61, .version = 5}));
    parser().updateParserState(2);
    preload().syncChatlist();
    answerSync(1, page(list, true));
    ASSERT_NE(RVMessageDBHelper::selectMessageWithGuid("synced-good"), nullptr);
    for (const auto& row : rows) {
        EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid(row.guid), nullptr) << "synced: " << row.name;
    }
    EXPECT_EQ(RVNoticeMessageDBHelper::selectLocalMaxMessageId(), 0);
}

TEST(IncomingItemCheck, IdsAreWholeNumbersWithinSixtyThreeBits) {
    const auto number = [](const char* json) {
        return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
    };
    const struct {
        QJsonValue value;
        std::optional<qint64> id;
    } rows[] = {
        {number("9223372036854775807"), std::numeric_limits<qint64>::max()},
        {QJsonValue("9223372036854775807"), std::numeric_limits<qint64>::max()},
        {number("9223372036854775808"), std::nullopt},
        {QJsonValue("9223372036854775808"), std::nullopt},
        {QJsonValue(" 42 "), 42},
        {number("0"), 0},
        {number("1.5"), std::nullopt},
        {QJsonValue("1.5"), std::nullopt},
        {QJsonValue("-1"), std::nullopt},
        {QJsonValue(true), std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(RVIncomingItemCheck::exactId(row.value), row.id)
            << QJsonDocument(QJsonArray{row.value}).toJson().constData();
    }
}

} // namespace

TEST_F(MessageSyncTest, APageIsStoredWholeOrNotAtAllAndFetchedAgainAfterAFailure) {
    const struct {
        const char* name;
        const char* table;
        const char* condition;
        int clear;
    } rows[] = {
        {"a message of a clearing page", "MessageTable", "NEW.guid = 'm12'", 1},
        {"a notice", "NoticeTable", "NEW.messageId = 6", 0},
        {"a notice of a clearing page", "NoticeTable", "NEW.messageId = 6", 1},
        {"the conversation's row", "ChatListTable", "NEW.groupId = 20001", 0},
    };
    size_t syncs = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RVMessageDBHelper::deleteAllMessages();
        RVNoticeMessageDBHelper::deleteAllMessages();
        RVChatListDBHelper::deleteChatListWithContact(20001, 0);
        RVChatListDBHelper::deleteChatListWithContact(4, 1);
        ASSERT_TRUE(RVMessageDBHelper::insertMessage(storedMessage("old", 20001, 3)));
        ASSERT_TRUE(
            RVNoticeMessageDBHelper::insertMessage(*RVNoticeMessageItem::fromJson(noticeItem(1, 4, "旧"))));
        RVChatListItem existing;
        existing.groupId = 20001;
        existing.unReadCount = 2;
        existing.msgid = 3;
        existing.guid = "old";
        ASSERT_TRUE(RVChatListDBHelper::insertOrUpdateChatListItem(existing));
        ASSERT_TRUE(failWritesOf(row.table, row.condition));

        QJsonArray list = chats(20001, 10, 5);
        for (qint64 id = 5; id <= 7; ++id) {
            list.append(noticeItem(id, 4, "新"));
        }
        const size_t finished = m_finished.received.size();
        preload().syncChatlist();
        answerSync(++syncs, page(list, true, {}, row.clear));
        EXPECT_NE(RVMessageDBHelper::selectMessageWithGuid("old"), nullptr);
        EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid("m10"), nullptr);
        EXPECT_EQ(RVNoticeMessageDBHelper::selectMaxMessageIdWithMsgType(4), 1);
        EXPECT_EQ(unreadOf(20001), 2);
        EXPECT_EQ(RVChatListDBHelper::selectNoticeItemWithType(4), nullptr);
        EXPECT_EQ(m_finished.received.size(), finished);
        EXPECT_EQ(parser().parserState(), "2");

        // The run starts again and stores the page once the store takes it.
        allowWritesOf(row.table);
        Clock::advance(2); // the retry waits a second
        answerSync(++syncs, page(list, true, {}, row.clear));
        EXPECT_EQ(m_finished.received.size(), finished + 1);
        EXPECT_NE(RVMessageDBHelper::selectMessageWithGuid("old"), nullptr) << "a clear deletes nothing";
        EXPECT_NE(RVMessageDBHelper::selectMessageWithGuid("m14"), nullptr);
        EXPECT_EQ(RVNoticeMessageDBHelper::selectMaxMessageIdWithMsgType(4), 7);
        EXPECT_EQ(unreadOf(20001), 7);
        EXPECT_EQ(RVChatListDBHelper::selectNoticeItemWithType(4)->unReadCount, 3);
        parser().updateParserState(2); // as after the next login
    }
}

TEST_F(MessageSyncTest, ARepeatedNoticeIdKeepsThePagesOtherNoticesAndCountsOnce) {
    QJsonArray list;
    for (qint64 id : {5, 6, 6, 7}) {
        list.append(noticeItem(id, 4, QStringLiteral("通知 %1").arg(id)));
    }
    preload().syncChatlist();
    answerSync(1, page(list, true));
    for (qint64 id : {5, 6, 7}) {
        EXPECT_EQ(RVNoticeMessageDBHelper::selectMessagesWithMessageIds(QString::number(id)).size(), 1u)
            << id;
    }
    EXPECT_EQ(RVChatListDBHelper::selectNoticeItemWithType(4)->unReadCount, 3);
}

// A run cut after its first page (the process killed, or the user signed out) leaves that page
// counted; the next run fetches it again without counting it twice.
TEST_F(MessageSyncTest, UnreadCountsAreTheSameWhetherARunIsCutOrNot) {
    const struct {
        const char* name;
        qint64 chatId;
        qint64 firstMsgid;
        bool cut;
    } rows[] = {{"uninterrupted", 20001, 100, false}, {"cut after the first page", 20002, 200, true}};
    size_t syncs = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonArray first = chats(row.chatId, row.firstMsgid, 20);
        QJsonArray second = chats(row.chatId, row.firstMsgid + 20, 10);
        second.append(noticeItem(row.firstMsgid, 4, "通知"));
        preload().syncChatlist();
        answerSync(++syncs, page(first, false, "r"));
        if (row.cut) {
            ASSERT_NE(m_link.waitForRequest("msg.member.msg.sync", syncs + 1), nullptr);
            ++syncs; // never answered: the process ends here
            UserSession::end();
            UserDefaults::resetStandard();
            parser().updateParserState(2);
            preload().syncChatlist();
            answerSync(++syncs, page(first, false, "r"));
        }
        answerSync(++syncs, page(second, true));
        parser().updateParserState(2);
    }
    EXPECT_EQ(unreadOf(20001), 30);
    EXPECT_EQ(unreadOf(20002), unreadOf(20001));
    EXPECT_EQ(RVChatListDBHelper::selectNoticeItemWithType(4)->unReadCount, 2);
    EXPECT_EQ(RVChatListDBHelper::selectUnReadMessageCount(), 30 + 30 + 1);
}
