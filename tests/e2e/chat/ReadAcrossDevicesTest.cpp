// What is read, on every device: 周一鸣 opens a chat that holds hundreds of unread texts from 林晓,
// by its row in the chat list, and leaves it; the server, the sender's side and a fresh device of
// the reader then agree that every one of them is read, as the row that went to 0 says. And texts
// read as they come into an open chat are counted by no row: not on that device (a client process
// of its own), nor on a fresh one.
#include "../shell/ShellFixture.h"

#include "AppDelegate.h"
#include "ClientProcess.h"
#include "Clock.h"
#include "CommandRegistry.h"
#include "ImageLoader.h"
#include "PlatformServer.h"
#include "RVAccountManager.h"
#include "RVChatListController.h"
#include "RVChatListDBHelper.h"
#include "RVDatabaseManager.h"
#include "RVMessageDBHelper.h"
#include "RVMessageParserManager.h"
#include "ServerContext.h"
#include "SignedInAppClient.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "WQMT_BaseChatController.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

constexpr qint64 kLin = 10001;  // who writes
constexpr qint64 kZhou = 10002; // who reads
constexpr int kTexts = 470;
// A sync of some hundred messages on a busy machine, in virtual seconds.
constexpr double kSyncSeconds = 120;

// A client's start, sign-in and first sync on a busy machine.
constexpr int kClientPatienceMs = 90'000;
// A client of this suite ends by itself after this long if nobody ends it.
constexpr int kClientLifetimeMs = 280'000;

// What a device holds of the chat with the peer: its row's unread count, the received messages
// neither seen nor read, and the received voices not played.
struct Holding {
    int row = -1;
    int unread = -1;
    int unplayed = -1;
    int recallNotes = -1;

    [[nodiscard]] std::string text() const {
        return QStringLiteral("row %1, unread %2, unplayed %3, recall notes %4")
            .arg(row)
            .arg(unread)
            .arg(unplayed)
            .arg(recallNotes)
            .toStdString();
    }
};

Holding holdingOf(qint64 peer) {
    Holding holding{0, 0, 0, 0};
    const auto row = RVChatListDBHelper::selectChatListItemWithoutContent(peer);
    holding.row = row ? row->unReadCount : -1;
    for (const auto& message : RVMessageDBHelper::selectMessagesBiggerThanMsgid(0, peer)) {
        holding.unread += !message->isMyMsg && !message->viewed && !message->isRead;
        holding.unplayed += !message->isMyMsg && message->msgType == RVMessageKind::Voice && !message->isRead;
        holding.recallNotes += message->msgType == RVMessageKind::RevokeNote;
    }
    return holding;
}

// 周一鸣's first device, a client process of its own.
class ReaderClient : public ClientProcess {
public:
    ReaderClient(ServerHarness& harness, const QString& home)
        : ClientProcess(QStringLiteral("ReadAcrossDevicesChild.RunsTheClient"), harness.baseUrl(), home,
                        kClientPatienceMs, SignedInAppClient::variables(kZhou, harness.issueSession(kZhou))) {
    }

    Holding holding(qint64 peer) {
        tell(QStringLiteral("holding %1").arg(peer));
        const QStringList words =
            takeSaid(QStringLiteral("holding %1 ").arg(peer)).value_or(QString()).split(QLatin1Char(' '));
        return {words.value(0, "-1").toInt(), words.value(1, "-1").toInt(), words.value(2, "-1").toInt(),
                words.value(3, "-1").toInt()};
    }
};

class ReadAcrossDevices : public ShellFixture {
protected:
    // 林晓's texts to 周一鸣, through the server's send line while 周一鸣 is away.
    void linWrites(int count) {
        const CommandRegistry::Command* send = harness.server().commands().find("customer.visitor.msg.send");
        ASSERT_NE(send, nullptr);
        for (int i = 1; i <= count; ++i) {
            const QJsonObject params{{"srcid", QString::number(kZhou)},
                                     {"pro_msg_id", QStringLiteral("%1").arg(i, 32, 10, QLatin1Char('0'))},
                                     {"content", QStringLiteral(R"({"type":0,"content":"第%1条"})").arg(i)}};
            ASSERT_EQ(send->handler(CommandRequest{kLin, params, harness.server().context()}).code.toInt(),
                      0);
        }
    }
    // The owner's copies of the chat with the peer that the server keeps unread: without a
    // receipt ("read_state"), or for the reader also not yet arrived ("state").
    int unreadOnServer(qint64 owner, qint64 peer) {
        int unread = 0;
        for (const QJsonValue& entry : harness.server().context().store.pushes(owner)) {
            const QJsonObject push = entry.toObject();
            if (push.value("code").toInteger() != 5 || push.value("gid").toInteger() != peer) {
                continue;
            }
            const bool received = push.value("guid").toInteger() != owner;
            unread += push.value("read_state").toInteger() != 1 ||
                      (received && push.value("state").toInteger() != 1);
        }
        return unread;
    }
    // The signed-in device's stored messages of the chat with the peer.
    static RVMessageList stored(qint64 peer) {
        return RVMessageDBHelper::selectMessagesBiggerThanMsgid(0, peer);
    }
    static int storedUnread(qint64 peer) {
        int unread = 0;
        for (const auto& message : stored(peer)) {
            unread += !message->isRead || !message->viewed;
        }
        return unread;
    }
    static int rowUnread(qint64 peer) {
        const auto row = RVChatListDBHelper::selectChatListItemWithContactId(peer);
        return row ? row->unReadCount : -1;
    }

    // A device of the user on the current home, on its messages tab.
    void signInOnThisDevice(qint64 uid) {
        AppDelegate::configureServer(harness.baseUrl());
        storeSignedInAccount(int(uid));
        agreeToPrivacyPolicy();
        launch();
        ASSERT_NE(tabBar(), nullptr) << "the window's root is "
                                     << (root() ? root()->metaObject()->className() : "nothing");
        openMessagesTab();
    }
    // The device signs out and goes; the link's answer to the sign-out comes before the next
    // device signs in on it.
    void putDeviceAway() {
        endProcess();
        EXPECT_TRUE(signOutLink()) << "the link did not answer the sign-out";
        RVAccountManager::exitAccount();
        RVMessageParserManager::shared().waitUntilIdle();
        processEvents();
        RVDatabaseManager::sharedManager().closeCommonDB();
        ImageLoader::resetShared();
    }

    [[nodiscard]] RVChatListController* chatList() const {
        return qobject_cast<RVChatListController*>(messagesStack()->viewControllers().value(0));
    }
    [[nodiscard]] int rowOf(qint64 peer) const {
        const auto& rows = chatList()->dataList();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i]->groupId == peer && rows[i]->categoryType == 0) {
                return int(i);
            }
        }
        return -1;
    }

    // 林晓's message to 周一鸣, through the server's push; its msgid.
    qint64 linPushes(const QString& guid, int type, const QJsonValue& content) {
        return harness
            .post(QStringLiteral("push"),
                  {{"uid", kZhou}, {"from", kLin}, {"type", type}, {"content", content}, {"guid", guid}})
            .value("msgid")
            .toString()
            .toLongLong();
    }
    // 周一鸣's copy of the message, as the server keeps it.
    QJsonObject readerCopy(qint64 msgid) {
        for (const QJsonValue& entry : harness.server().context().store.pushes(kZhou)) {
            if (entry.toObject().value("msgid").toString().toLongLong() == msgid) {
                return entry.toObject();
            }
        }
        return {};
    }
};

} // namespace

// The first device of the test below, started as a process of its own (skipped in a normal run):
// the whole application signed in as 周一鸣. "open PEER" opens the chat by its row, as a tap does;
// "holding PEER" says what the device holds of the chat.
TEST(ReadAcrossDevicesChild, RunsTheClient) {
    const auto answer = [](const QStringList& words) {
        const qint64 peer = words.value(1).toLongLong();
        if (words.value(0) == QLatin1String("holding")) {
            const Holding holding = holdingOf(peer);
            ClientProcess::say(QStringLiteral("holding %1 %2 %3 %4 %5")
                                   .arg(peer)
                                   .arg(holding.row)
                                   .arg(holding.unread)
                                   .arg(holding.unplayed)
                                   .arg(holding.recallNotes));
            return;
        }
        if (words.value(0) == QLatin1String("open") &&
            SignedInAppClient::openChatByRow(peer, kClientPatienceMs)) {
            ClientProcess::say(QStringLiteral("opened %1").arg(peer));
        }
    };
    if (!SignedInAppClient::run(answer, kClientLifetimeMs)) {
        GTEST_SKIP() << "runs only as a client of a read-across-devices test";
    }
}

// 周一鸣 has the chat with 林晓 open on his first device, with two voices in it he has not played,
// when three texts and a fourth that 林晓 recalls come in; he reads them as they come. His row counts
// none of them, there and on a fresh device he signs in on meanwhile, whose row says what its store
// holds unread: the voices were seen when the chat was opened, the texts and the recalled one read.
TEST_F(ReadAcrossDevices, TextsReadInAnOpenChatAreCountedByNoRowThereNorOnAFreshDevice) {
    for (const char* guid : {"voice-1", "voice-2"}) {
        linPushes(QString::fromLatin1(guid), 5, QJsonObject{{"duration", "2"}});
    }
    QTemporaryDir firstHome;
    ReaderClient first(harness, firstHome.path());
    ASSERT_TRUE(first.takeSaid(QStringLiteral("ready"))) << first.errors().toStdString();
    first.tell(QStringLiteral("open %1").arg(kLin));
    ASSERT_TRUE(first.said(QStringLiteral("opened %1").arg(kLin))) << first.errors().toStdString();

    std::vector<qint64> texts;
    for (int i = 1; i <= 4; ++i) {
        texts.push_back(linPushes(QStringLiteral("text-%1").arg(i), 0, QStringLiteral("第%1条").arg(i)));
    }
    // Read where they are shown: their receipts reach the server.
    ASSERT_TRUE(waitFor(
        [&] {
            return std::all_of(texts.begin(), texts.end(), [&](qint64 msgid) {
                return readerCopy(msgid).value("read_state").toInt() == 1;
            });
        },
        kClientPatienceMs));
    const CommandRegistry::Command* recall = harness.server().commands().find("msg.member.msg.recall");
    ASSERT_NE(recall, nullptr);
    ASSERT_EQ(recall
                  ->handler(CommandRequest{
                      kLin, {{"msgid", QString::number(texts.back())}}, harness.server().context()})
                  .code.toInt(),
              0);
    Holding there;
    ASSERT_TRUE(waitFor([&] { return (there = first.holding(kLin)).recallNotes == 1; }, kClientPatienceMs))
        << there.text();
    EXPECT_EQ(there.unplayed, 2) << there.text();
    EXPECT_EQ(there.unread, 0) << there.text();
    EXPECT_EQ(there.row, there.unread) << there.text();

    // A fresh device, while the chat stays open on the first.
    TempHome fresh;
    ASSERT_NO_FATAL_FAILURE(signInOnThisDevice(kZhou));
    ASSERT_TRUE(advanceUntil([&] { return stored(kLin).size() == 6 && rowOf(kLin) >= 0; }, kSyncSeconds))
        << stored(kLin).size();
    const Holding here = holdingOf(kLin);
    EXPECT_EQ(here.unplayed, 2) << here.text();
    EXPECT_EQ(here.recallNotes, 1) << here.text();
    EXPECT_EQ(here.unread, 0) << here.text();
    EXPECT_EQ(here.row, here.unread) << here.text();
}

TEST_F(ReadAcrossDevices, AChatOpenedWithHundredsUnreadIsReadAlikeOnTheServerForTheSenderAndOnAFreshDevice) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    ASSERT_NO_FATAL_FAILURE(linWrites(kTexts));
    ASSERT_EQ(unreadOnServer(kZhou, kLin), kTexts);

    // 周一鸣's device: the chat's row counts them all; a tap on it opens the chat, which shows the
    // newest few, and 返回 leaves it.
    ASSERT_NO_FATAL_FAILURE(signInOnThisDevice(kZhou));
    ASSERT_TRUE(advanceUntil([&] { return rowUnread(kLin) == kTexts && rowOf(kLin) >= 0; }, kSyncSeconds))
        << rowUnread(kLin);
    chatList()->listTableView()->selectFromUser(IndexPath::forRow(rowOf(kLin), 0));
    ASSERT_TRUE(advanceUntil([&] {
        auto* chat = qobject_cast<WQMT_BaseChatController*>(messagesStack()->topViewController());
        return chat && !chat->messageArray().isEmpty();
    }));
    settle(1);
    ASSERT_NE(messagesStack()->popViewController(true), nullptr);
    settle(1);
    EXPECT_EQ(rowUnread(kLin), 0);

    // The server, for the reader and for the sender, says what the row says.
    EXPECT_TRUE(advanceUntil([&] { return unreadOnServer(kZhou, kLin) == 0; }, 30))
        << unreadOnServer(kZhou, kLin) << " of the reader's copies unread";
    EXPECT_EQ(unreadOnServer(kLin, kZhou), 0) << "of the sender's copies unread";
    EXPECT_TRUE(advanceUntil([&] { return storedUnread(kLin) == 0; }))
        << storedUnread(kLin) << " unread here";

    // A fresh device of the reader: nothing local, what it syncs says the same.
    putDeviceAway();
    {
        TempHome fresh;
        ASSERT_NO_FATAL_FAILURE(signInOnThisDevice(kZhou));
        ASSERT_TRUE(advanceUntil([&] { return stored(kLin).size() == size_t(kTexts) && rowOf(kLin) >= 0; },
                                 kSyncSeconds))
            << stored(kLin).size();
        EXPECT_EQ(rowUnread(kLin), 0);
        EXPECT_EQ(storedUnread(kLin), 0);
        putDeviceAway();
    }

    // The sender's device shows every text it sent as read.
    {
        TempHome fresh;
        ASSERT_NO_FATAL_FAILURE(signInOnThisDevice(kLin));
        ASSERT_TRUE(advanceUntil([&] { return stored(kZhou).size() == size_t(kTexts); }, kSyncSeconds))
            << stored(kZhou).size();
        EXPECT_EQ(storedUnread(kZhou), 0);
    }
}
