#include "CentreTestSupport.h"

#include "Clock.h"
#include "RVChatListDBHelper.h"
#include "RVMessageCenterNotifications.h"
#include "RVMessageDBHelper.h"
#include "RVMessageParserManager.h"
#include "RVMessagePreloadManager.h"
#include "RVNoticeMessageDBHelper.h"
#include "RVPushedMessageDecoder.h"
#include "RVUnstoredMessagesNotice.h"
#include "UserSession.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QThreadPool>

#include <atomic>
#include <future>
#include <thread>

using namespace centre_test;

namespace {

RVMessageParserManager& parser() {
    return RVMessageParserManager::shared();
}

class MessageParserTest : public ::testing::Test {
protected:
    void SetUp() override { parser().setItemPause(0); }
    void TearDown() override {
        parser().waitUntilIdle();
        parser().abandonSync();
        parser().updateParserState(0);
    }

    // Lets the queued texts be applied and their notifications arrive.
    static void settle() {
        parser().waitUntilIdle();
        testing_support::processEvents();
    }

    static int unreadOf(qint64 chatId) {
        const auto row = RVChatListDBHelper::selectChatListItemWithContactId(chatId);
        return row ? row->unReadCount : -1;
    }

    SignedInStore m_store;
};

TEST_F(MessageParserTest, TextsWaitUntilLiveAndAreAppliedInOrder) {
    NotificationRecorder received(RVMessageCenterDidReceivedMessageNoti);
    parser().receivedOnlineMessage(chatText({.guid = "dropped", .msgid = 1}));
    parser().updateParserState(0); // link dropped: what waited is gone
    EXPECT_EQ(parser().parserState(), "0");

    parser().updateParserState(2);
    parser().receivedOnlineMessage(chatText({.guid = "a", .msgid = 2}));
    parser().receivedOnlineMessage(chatText({.guid = "b", .msgid = 3}));
    parser().updateParserState(0); // a drop during the sync keeps "2" but empties the list
    EXPECT_EQ(parser().parserState(), "2");
    parser().receivedOnlineMessage(chatText({.guid = "c", .msgid = 4}));
    parser().receivedOnlineMessage(chatText({.guid = "d", .msgid = 5}));
    settle();
    EXPECT_TRUE(received.received.empty());

    parser().updateParserState(1);
    settle();
    ASSERT_EQ(received.received.size(), 2u);
    EXPECT_EQ(received.received[0].object.value<std::shared_ptr<RVMessageItem>>()->guid, "c");
    EXPECT_EQ(received.received[1].object.value<std::shared_ptr<RVMessageItem>>()->guid, "d");
    for (const char* gone : {"dropped", "a", "b"}) {
        EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid(gone), nullptr) << gone;
    }
    EXPECT_EQ(unreadOf(20001), 2);

    parser().receivedOnlineMessage(chatText({.guid = "e", .msgid = 6}));
    settle();
    EXPECT_EQ(received.received.size(), 3u);
}

TEST_F(MessageParserTest, StateChangesAreObservable) {
    QSignalSpy spy(&parser(), &RVMessageParserManager::parserStateChanged);
    parser().updateParserState(2);
    parser().updateParserState(2);
    parser().updateParserState(1);
    parser().updateParserState(7); // any other value acts as 0
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(0).at(0).toString(), "2");
    EXPECT_EQ(spy.at(1).at(0).toString(), "1");
    EXPECT_EQ(spy.at(2).at(0).toString(), "0");
}

TEST_F(MessageParserTest, StateChangesFromOtherThreadsNeverLoseALiveText) {
    // The link reports its time-out on its own thread while pushes keep arriving there.
    std::atomic<bool> stop{false};
    std::thread link([&] {
        for (int i = 0; !stop; ++i) {
            parser().updateParserState(i % 2 == 0 ? 2 : 0);
        }
    });
    for (int i = 0; i < 200; ++i) {
        parser().receivedOnlineMessage(
            chatText({.guid = QStringLiteral("racing-%1").arg(i), .msgid = 1000 + i}));
    }
    stop = true;
    link.join();
    parser().abandonSync();
    parser().updateParserState(1);
    for (int i = 0; i < 20; ++i) {
        parser().receivedOnlineMessage(
            chatText({.guid = QStringLiteral("live-%1").arg(i), .msgid = 2000 + i}));
    }
    settle();
    EXPECT_EQ(parser().parserState(), "1");
    for (int i = 0; i < 20; ++i) {
        EXPECT_NE(RVMessageDBHelper::selectMessageWithGuid(QStringLiteral("live-%1").arg(i)), nullptr) << i;
    }
}

TEST_F(MessageParserTest, TextsPushedFromSeveralThreadsDuringARunAreAllApplied) {
    // A burst queues one run at a time; a text that arrives while that run drains must still be
    // taken by it or by the next one, never left waiting for a later push.
    NotificationRecorder received(RVMessageCenterDidReceivedMessageNoti);
    parser().updateParserState(1);
    constexpr int kPerThread = 300;
    const auto pushAll = [](const QString& prefix, qint64 firstMsgid) {
        for (int i = 0; i < kPerThread; ++i) {
            parser().receivedOnlineMessage(
                chatText({.guid = prefix + QString::number(i), .msgid = firstMsgid + i}));
        }
    };
    std::thread link([&] { pushAll(QStringLiteral("link-"), 5000); });
    pushAll(QStringLiteral("main-"), 6000);
    link.join();
    settle();
    EXPECT_EQ(received.received.size(), 2u * kPerThread);
    for (const QString& guid : {QStringLiteral("link-299"), QStringLiteral("main-299")}) {
        EXPECT_NE(RVMessageDBHelper::selectMessageWithGuid(guid), nullptr) << guid.toStdString();
    }
    EXPECT_EQ(unreadOf(20001), 2 * kPerThread);
}

TEST_F(MessageParserTest, AbandonedSyncLeavesStateTwo) {
    parser().updateParserState(2);
    parser().receivedOnlineMessage(chatText({.guid = "held", .msgid = 1}));
    parser().abandonSync();
    EXPECT_EQ(parser().parserState(), "0");
    parser().updateParserState(1);
    settle();
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid("held"), nullptr);
}

TEST_F(MessageParserTest, TextsPushedToAnEndedSessionAreNeverStored) {
    parser().updateParserState(2);
    parser().receivedOnlineMessage(chatText({.guid = "of-the-last-user", .msgid = 1}));
    UserSession::end();
    EXPECT_EQ(parser().parserState(), "0");

    parser().updateParserState(1);
    parser().receivedOnlineMessage(chatText({.guid = "of-this-user", .msgid = 2}));
    settle();
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid("of-the-last-user"), nullptr);
    EXPECT_NE(RVMessageDBHelper::selectMessageWithGuid("of-this-user"), nullptr);
}

TEST_F(MessageParserTest, DuplicatesAreStoredAndAnnouncedOnce) {
    NotificationRecorder received(RVMessageCenterDidReceivedMessageNoti);
    parser().updateParserState(2);
    const QString same = chatText({.guid = "g1", .msgid = 11});
    parser().receivedOnlineMessage(same);
    parser().receivedOnlineMessage(same);
    // The same guid in another text (a second delivery) is dropped by the store look-up.
    parser().receivedOnlineMessage(chatText({.guid = "g1", .msgid = 11, .text = "again"}));
    // Without a guid the server id identifies the message, so a repeat is stored once too.
    parser().receivedOnlineMessage(chatText({.guid = "", .msgid = 12, .text = "no guid"}));
    parser().receivedOnlineMessage(
        chatText({.guid = "", .msgid = 12, .text = "no guid", .state = 0, .version = 9}));
    parser().updateParserState(1);
    settle();

    EXPECT_EQ(received.received.size(), 2u);
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid("g1")->content, "你好");
    const auto unnamed =
        RVMessageDBHelper::selectMessageWithGuid(RVPushedMessageDecoder::guidForServerMessage(12));
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->content, "no guid");
    EXPECT_EQ(unreadOf(20001), 2);
}

TEST_F(MessageParserTest, SeenOrReadMessagesAddNoUnreadCount) {
    parser().updateParserState(1);
    parser().receivedOnlineMessage(chatText({.chatId = 30001, .guid = "seen", .msgid = 1, .state = 1}));
    parser().receivedOnlineMessage(chatText({.chatId = 30002, .guid = "unseen", .msgid = 2}));
    parser().receivedOnlineMessage(chatText({.chatId = 30003, .guid = "read", .msgid = 3, .readState = 1}));
    settle();
    EXPECT_EQ(unreadOf(30001), 0);
    EXPECT_EQ(unreadOf(30002), 1);
    EXPECT_EQ(unreadOf(30003), 0);
}

TEST_F(MessageParserTest, RevokeRewritesOrStoresTheNote) {
    NotificationRecorder revoked(WQNotificationRevokeMessage);
    parser().updateParserState(1);
    parser().receivedOnlineMessage(chatText({.guid = "r1", .msgid = 1, .text = "要撤回的"}));
    settle();
    ASSERT_EQ(unreadOf(20001), 1);

    // The peer revokes a stored message: the row is rewritten and the count stays.
    parser().receivedOnlineMessage(chatText({.guid = "r1", .msgid = 1, .type = 120}, 1));
    settle();
    const auto rewritten = RVMessageDBHelper::selectMessageWithGuid("r1");
    EXPECT_EQ(rewritten->msgType, 120u);
    EXPECT_EQ(rewritten->content, "对方撤回了一条消息");
    EXPECT_EQ(unreadOf(20001), 1);

    // The user's own revoke of a message this device never stored adds the note and one unread.
    parser().receivedOnlineMessage(chatText({.from = kUid, .guid = "r2", .msgid = 2, .type = 120}, 1));
    // Refresh notices that are not a revoke, or whose content is no object, change nothing.
    parser().receivedOnlineMessage(chatText({.guid = "r3", .msgid = 3, .type = 0}, 1));
    QJsonObject broken = chatItem({.guid = "r4", .msgid = 4, .type = 120}, 1);
    broken.insert("content", "not json");
    parser().receivedOnlineMessage(compact(broken));
    settle();
    const auto note = RVMessageDBHelper::selectMessageWithGuid("r2");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->content, "你撤回了一条消息");
    EXPECT_EQ(note->categoryType(), 2u);
    EXPECT_EQ(unreadOf(20001), 2);
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid("r3"), nullptr);
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid("r4"), nullptr);
    ASSERT_EQ(revoked.received.size(), 2u);
    EXPECT_EQ(revoked.received[1].object.value<std::shared_ptr<RVMessageItem>>()->guid, "r2");
}

// A guid names a message within its conversation and sender only: another chat's message, or
// another sender's, carrying it is refused, and a revoke naming it changes nothing.
TEST_F(MessageParserTest, AGuidIsMatchedWithinItsConversationAndSender) {
    NotificationRecorder revoked(WQNotificationRevokeMessage);
    parser().updateParserState(1);
    parser().receivedOnlineMessage(
        chatText({.chatId = 90001, .from = 90001, .guid = "shared", .msgid = 1, .text = "客服的消息"}));
    settle();
    ASSERT_NE(RVMessageDBHelper::selectMessageWithGuid("shared"), nullptr);

    const struct {
        const char* what;
        ChatPush push;
        int code;
    } strangers[] = {
        {"a message of another chat", {.chatId = 10003, .from = 10003, .guid = "shared", .msgid = 2}, 5},
        {"a revoke from another chat",
         {.chatId = 10003, .from = 10003, .guid = "shared", .msgid = 1, .type = 120},
         1},
        {"a revoke by another sender",
         {.chatId = 90001, .from = kUid, .guid = "shared", .msgid = 1, .type = 120},
         1},
    };
    for (const auto& stranger : strangers) {
        SCOPED_TRACE(stranger.what);
        parser().receivedOnlineMessage(chatText(stranger.push, stranger.code));
        settle();
        const auto kept = RVMessageDBHelper::selectMessageWithGuid("shared");
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->chatId, 90001);
        EXPECT_EQ(kept->msgType, 0u);
        EXPECT_EQ(kept->content, "客服的消息");
    }
    EXPECT_TRUE(revoked.received.empty());
    EXPECT_EQ(unreadOf(90001), 1);
    EXPECT_EQ(unreadOf(10003), -1) << "no chat-list row for what was refused";

    // Its own sender's revoke in its own chat still turns it into the note.
    parser().receivedOnlineMessage(
        chatText({.chatId = 90001, .from = 90001, .guid = "shared", .msgid = 1, .type = 120}, 1));
    settle();
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid("shared")->content, "对方撤回了一条消息");
    EXPECT_EQ(revoked.received.size(), 1u);
}

TEST_F(MessageParserTest, NoticesAreStoredOncePerMessageId) {
    NotificationRecorder received(RVMessageCenterDidReceivedNoticeMessageNoti);
    parser().updateParserState(1);
    parser().receivedOnlineMessage(compact(noticeItem(501, 7, "到账通知")));
    parser().receivedOnlineMessage(compact(noticeItem(501, 7, "到账通知 again")));
    parser().receivedOnlineMessage(compact(noticeItem(502, 7, "第二条", "收益")));
    settle();
    EXPECT_EQ(received.received.size(), 2u);
    const auto row = RVChatListDBHelper::selectNoticeItemWithType(7);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->unReadCount, 2);
    EXPECT_EQ(row->content, "第二条");
    EXPECT_EQ(RVNoticeMessageDBHelper::selectMaxMessageIdWithMsgType(7), 502);
}

TEST_F(MessageParserTest, BadTextsAreDroppedAndTheParserGoesOn) {
    NotificationRecorder received(RVMessageCenterDidReceivedMessageNoti);
    QJsonObject mistyped = chatItem({.guid = "bad-gid", .msgid = 3});
    mistyped.insert("gid", "twenty");
    QJsonObject missing = chatItem({.guid = "no-gid", .msgid = 4});
    missing.remove("gid");
    const struct {
        const char* name;
        QString text;
    } bad[] = {
        {"not JSON", "{\"code\":5,"},
        {"an array", "[1,2,3]"},
        {"unknown code", chatText({.guid = "code3", .msgid = 1}, 3)},
        {"missing code", compact(QJsonObject{{"gid", 1}})},
        {"mistyped conversation", compact(mistyped)},
        {"missing conversation", compact(missing)},
        {"no guid and no message id", chatText({.guid = "", .msgid = 0})},
        {"1 MB content",
         chatText({.guid = "huge", .msgid = 5, .text = QString(1024 * 1024, QLatin1Char('x'))})},
    };
    parser().updateParserState(1);
    for (const auto& item : bad) {
        parser().receivedOnlineMessage(item.text);
    }
    parser().receivedOnlineMessage(chatText({.guid = "good", .msgid = 9}));
    settle();
    ASSERT_EQ(received.received.size(), 1u);
    EXPECT_EQ(received.received[0].object.value<std::shared_ptr<RVMessageItem>>()->guid, "good");
    for (const char* guid : {"code3", "bad-gid", "no-gid", "huge"}) {
        EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid(guid), nullptr) << guid;
    }
}

// A NUL is a character like any other in a JSON string: the text is stored whole, pushed or
// synced, in the usual shape or in any other.
TEST_F(MessageParserTest, ATextWithANulIsStoredWhole) {
    const QString text = QStringLiteral("nul") + QChar(0) + QStringLiteral("in the middle");
    QJsonObject unusual = chatItem({.guid = "nul-unusual", .msgid = 2, .text = text});
    unusual.insert("extra", QJsonArray{1, 2});
    parser().updateParserState(1);
    parser().receivedOnlineMessage(chatText({.guid = "nul-usual", .msgid = 1, .text = text}));
    parser().receivedOnlineMessage(compact(unusual));
    settle();
    for (const char* guid : {"nul-usual", "nul-unusual"}) {
        const auto stored = RVMessageDBHelper::selectMessageWithGuid(guid);
        ASSERT_NE(stored, nullptr) << guid;
        EXPECT_EQ(stored->content, text) << guid;
    }
}

// A message without a conversation cannot be shown anywhere; it is dropped, and the log says
// which one, for the chat message and for the revoke alike.
TEST_F(MessageParserTest, AMessageOfChatIdZeroIsLoggedWhenDropped) {
    testing_support::CapturedLog log;
    parser().updateParserState(1);
    parser().receivedOnlineMessage(chatText({.chatId = 0, .guid = "chat-zero", .msgid = 11}));
    parser().receivedOnlineMessage(
        chatText({.chatId = 0, .guid = "revoke-zero", .msgid = 12, .type = 120}, 1));
    settle();
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid("chat-zero"), nullptr);
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid("revoke-zero"), nullptr);
    const QStringList lines = log.lines();
    for (const char* guid : {"chat-zero", "revoke-zero"}) {
        const QStringList about = lines.filter(QString::fromLatin1(guid));
        ASSERT_EQ(about.size(), 1) << guid << "\n" << lines.join('\n').toStdString();
        EXPECT_TRUE(about[0].contains("gid 0")) << about[0].toStdString();
        EXPECT_FALSE(about[0].contains(QStringLiteral("你好"))) << "the content stays out of the log";
    }
}

TEST_F(MessageParserTest, NothingFollowsAMessageThatWasNotStored) {
    NotificationRecorder received(RVMessageCenterDidReceivedMessageNoti);
    parser().updateParserState(1);
    RVDatabaseManager::closeUserTableDatabase(); // a late push after logout cannot be stored
    parser().receivedOnlineMessage(chatText({.guid = "late", .msgid = 1}));
    settle();
    RVDatabaseManager::openUserDatabaseForUid(kUid);
    EXPECT_TRUE(received.received.empty());
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid("late"), nullptr);
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(20001), nullptr);
}

// Texts the store refuses (a full disk) are not dropped for good: nothing of their group is kept,
// texts pushed after them wait, and a sync fetches them once the store takes them again; the
// person is told once.
TEST_F(MessageParserTest, TextsTheStoreRefusesAreFetchedBySyncOnceItTakesThemAgain) {
    VirtualTimeScope time;
    FakeLink link;
    RVMessagePreloadManager::shared(); // the sync that fetches what the parser could not store
    RVUnstoredMessagesNotice::reset();
    NotificationRecorder told(RVMessageCenterMessagesNotStoredNoti);
    NotificationRecorder received(RVMessageCenterDidReceivedMessageNoti);
    parser().updateParserState(1);
    parser().receivedOnlineMessage(chatText({.guid = "a", .msgid = 1, .version = 1}));
    settle();
    ASSERT_NE(RVMessageDBHelper::selectMessageWithGuid("a"), nullptr);

    ASSERT_TRUE(failWritesOf("MessageTable", "NEW.guid = 'c'"));
    parser().updateParserState(2); // b and c are applied together
    parser().receivedOnlineMessage(chatText({.guid = "b", .msgid = 2, .version = 2}));
    parser().receivedOnlineMessage(chatText({.guid = "c", .msgid = 3, .version = 3}));
    parser().updateParserState(1);
    settle();
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid("b"), nullptr) << "nothing of the group is kept";
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid("c"), nullptr);
    EXPECT_EQ(parser().parserState(), "2");
    parser().receivedOnlineMessage(chatText({.guid = "d", .msgid = 4, .version = 4}));
    settle();
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid("d"), nullptr) << "a later text waits";
    EXPECT_EQ(told.received.size(), 1u);
    EXPECT_EQ(received.received.size(), 1u);

    // The sync asks from the last stored message; its page is refused too while the store is full.
    auto first = link.waitForRequest("msg.member.msg.sync");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->paramer.value("max_ver"), "1");
    const QJsonArray missed{chatItem({.guid = "b", .msgid = 2, .version = 2}),
                            chatItem({.guid = "c", .msgid = 3, .version = 3}),
                            chatItem({.guid = "d", .msgid = 4, .version = 4})};
    FakeLink::answer(first, 0, QJsonObject{{"list", missed}, {"end", "1"}, {"clear", 0}});
    QThreadPool::globalInstance()->waitForDone();
    testing_support::processEvents();
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid("b"), nullptr);
    EXPECT_EQ(told.received.size(), 1u) << "told once";

    allowWritesOf("MessageTable");
    Clock::advance(1.0); // the retry's delay
    auto retry = link.waitForRequest("msg.member.msg.sync", 2);
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->paramer.value("max_ver"), "1");
    FakeLink::answer(retry, 0, QJsonObject{{"list", missed}, {"end", "1"}, {"clear", 0}});
    ASSERT_TRUE(testing_support::waitFor([] { return parser().parserState() == "1"; }));
    settle();
    for (const char* guid : {"a", "b", "c", "d"}) {
        EXPECT_EQ(RVMessageDBHelper::selectLocalMessagesWithGuids(guid).size(), 1u) << guid;
    }
    EXPECT_EQ(unreadOf(20001), 4);
    UserSession::end(); // the sync's session ends with the test
}

// Texts that wait past the bound are dropped, all of them, so none is stored before the sync
// fetches them; the run under way may have passed them, so the parser waits for one more run, which
// begins after the drop, before it applies what waited since.
TEST_F(MessageParserTest, TextsPastTheBoundAreLeftToASyncRunThatBeginsAfterThem) {
    VirtualTimeScope time;
    FakeLink link;
    parser().updateParserState(2);
    RVMessagePreloadManager::shared().syncChatlist();
    auto first = link.waitForRequest("msg.member.msg.sync");
    ASSERT_NE(first, nullptr);
    const qint64 bound = qint64(RVMessageParserManager::kMaxHeldTexts);
    for (qint64 id = 1; id <= bound; ++id) {
        parser().receivedOnlineMessage(
            chatText({.guid = QStringLiteral("held-%1").arg(id), .msgid = id, .version = id}));
    }
    EXPECT_EQ(parser().heldTextCount(), RVMessageParserManager::kMaxHeldTexts);
    parser().receivedOnlineMessage(chatText({.guid = "over", .msgid = bound + 1, .version = bound + 1}));
    EXPECT_EQ(parser().heldTextCount(), 0u);
    parser().receivedOnlineMessage(chatText({.guid = "after", .msgid = bound + 2, .version = bound + 2}));

    FakeLink::answer(first, 0, QJsonObject{{"list", QJsonArray{}}, {"end", "1"}, {"clear", 0}});
    QThreadPool::globalInstance()->waitForDone();
    settle();
    EXPECT_EQ(parser().parserState(), "2");
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid("after"), nullptr);
    auto second = link.waitForRequest("msg.member.msg.sync", 2);
    ASSERT_NE(second, nullptr);
    FakeLink::answer(second, 0,
                     QJsonObject{{"list", QJsonArray{chatItem(
                                              {.guid = "over", .msgid = bound + 1, .version = bound + 1})}},
                                 {"end", "1"},
                                 {"clear", 0}});
    ASSERT_TRUE(testing_support::waitFor([] { return parser().parserState() == "1"; }));
    settle();
    EXPECT_NE(RVMessageDBHelper::selectMessageWithGuid("over"), nullptr);
    EXPECT_NE(RVMessageDBHelper::selectMessageWithGuid("after"), nullptr);
    UserSession::end(); // the sync's session ends with the test
}

// A flood of pushes faster than the store takes them, while live: past the bound the waiting texts
// are dropped and the parser waits in "2" for the sync it asks for, which brings them. What comes
// after the drop waits too, though the run under way could take it: stored before the sync, it
// would start the sync past the dropped texts.
TEST_F(MessageParserTest, AFloodWhileLiveIsLeftToTheSync) {
    VirtualTimeScope time;
    FakeLink link;
    RVMessagePreloadManager::shared(); // the sync that fetches what the parser dropped
    parser().updateParserState(1);
    std::promise<void> release;
    std::promise<void> holding;
    std::thread store([&] {
        RVDatabaseManager::runUserTransaction([&](const auto&) {
            holding.set_value();
            release.get_future().wait();
            return true;
        });
    });
    holding.get_future().wait(); // the parse run now waits for the store
    parser().receivedOnlineMessage(chatText({.guid = "first", .msgid = 1, .version = 1}));
    ASSERT_TRUE(testing_support::waitFor([] { return parser().heldTextCount() == 0; })); // taken
    const qint64 flood = qint64(RVMessageParserManager::kMaxHeldTexts) + 1;
    for (qint64 id = 2; id <= flood + 1; ++id) {
        parser().receivedOnlineMessage(
            chatText({.guid = QStringLiteral("flood-%1").arg(id), .msgid = id, .version = id}));
    }
    EXPECT_EQ(parser().parserState(), "2");
    EXPECT_LT(parser().heldTextCount(), RVMessageParserManager::kMaxHeldTexts);
    const auto after = [](qint64 id) { return QStringLiteral("after-%1").arg(id); };
    for (qint64 id = flood + 2; id <= flood + 4; ++id) {
        parser().receivedOnlineMessage(chatText({.guid = after(id), .msgid = id, .version = id}));
    }
    release.set_value();
    store.join();
    settle();
    EXPECT_NE(RVMessageDBHelper::selectMessageWithGuid("first"), nullptr);
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid(after(flood + 2)), nullptr);

    auto sync = link.waitForRequest("msg.member.msg.sync");
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(sync->paramer.value("max_ver"), "1");
    const QJsonArray missed{
        chatItem({.guid = "flood-2", .msgid = 2, .version = 2}),
        chatItem(
            {.guid = QStringLiteral("flood-%1").arg(flood + 1), .msgid = flood + 1, .version = flood + 1})};
    FakeLink::answer(sync, 0, QJsonObject{{"list", missed}, {"end", "1"}, {"clear", 0}});
    // The drop keeps the parser for one more run, which any drop asks for.
    auto next = link.waitForRequest("msg.member.msg.sync", 2);
    ASSERT_NE(next, nullptr);
    FakeLink::answer(next, 0, QJsonObject{{"list", QJsonArray{}}, {"end", "1"}, {"clear", 0}});
    ASSERT_TRUE(testing_support::waitFor([] { return parser().parserState() == "1"; }));
    settle();
    for (const QString& guid : {QStringLiteral("flood-2"), QStringLiteral("flood-%1").arg(flood + 1),
                                after(flood + 2), after(flood + 4)}) {
        EXPECT_NE(RVMessageDBHelper::selectMessageWithGuid(guid), nullptr) << guid.toStdString();
    }
    UserSession::end(); // the sync's session ends with the test
}

} // namespace
