/*
 * Runs the client's message centre against an in-process platform server and checks both ends: the
 * requests the server recorded, and the messages, unread counts and receipts in the client's
 * store. The first fixture points the client's shared managers at the server and attaches a shell,
 * whose connect callback resends failed receipts and starts the chat list sync; it detaches them
 * again after the test because they outlive it. Messages pushed before a login come back by sync,
 * those pushed afterwards arrive live. Where a test needs to stop halfway, it delays the server's
 * answers and moves a virtual clock. One test runs the client as a child process so that it can be
 * killed, and the last fixture calls the server's command handlers with no client at all.
 */
#include "CentreAppShell.h"
#include "Clock.h"
#include "CommandRegistry.h"
#include "DataStore.h"
#include "NotificationCenter.h"
#include "Paths.h"
#include "PlatformServer.h"
#include "RVChatListDBHelper.h"
#include "RVDatabaseManager.h"
#include "RVDatabaseNotifications.h"
#include "RVFileManagerHelper.h"
#include "RVIMClientCallbackDelegate.h"
#include "RVIMClientManager.h"
#include "RVMessageCenterNotifications.h"
#include "RVMessageDBHelper.h"
#include "RVMessageItem.h"
#include "RVMessageParserManager.h"
#include "RVMessagePreloadManager.h"
#include "RVMessageReadManager.h"
#include "RVNetworkNotifications.h"
#include "RVReadRecordDBHelper.h"
#include "RVUdpConfig.h"
#include "RVUdpNetwork.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>

using namespace testing_support;
using namespace centre_e2e;

namespace {

const QString kRead = QStringLiteral("msg.member.msg.read");

using AppShell = centre_e2e::CentreAppShell;

// Reads page after page until one comes back short. When the total is an exact multiple of the
// page size, one more read returns an empty page and ends the loop.
int storedCount(qint64 chatId) {
    int count = 0;
    for (qint64 offset = 0;; offset += RVMessageDBHelper::kPageSize) {
        const auto page = RVMessageDBHelper::selectMessageListWithChatId(chatId, offset);
        count += int(page.size());
        if (page.size() < size_t(RVMessageDBHelper::kPageSize)) {
            return count;
        }
    }
}

class CentreEndToEnd : public ::testing::Test {
protected:
    // Prepares the client without signing in, so a test can queue offline messages or stored
    // reports before its first login.
    void SetUp() override {
        RVUdpConfig::configApp(9, 0);
        RVUdpConfig::setupServer(harness.baseUrl());
        centre_e2e::attachClient(shell);
    }
    void TearDown() override { centre_e2e::detachClient(); }

    // Compares with the count before the call, not with 1, because a test may sign in several
    // times with the same shell.
    void login() {
        const int before = shell.connections;
        RVIMClientManager::shared().loginWithUid(kUid, harness.issueSession(kUid));
        ASSERT_TRUE(waitFor([&] { return shell.connections > before; }));
    }
    // The shell sets state 2 on connecting, and state 1 marks the end of the sync. For a second
    // login, restartClient has put the state back to 0, so an old 1 cannot end the wait early.
    void loginAndFinishSync() {
        login();
        ASSERT_TRUE(waitFor([] { return RVMessageParserManager::shared().parserState() == "1"; }));
    }

    // Returns the server's own record in order of arrival, which lets tests compare positions and
    // index a particular request. An empty cmd asks for the requests of every command.
    QJsonArray requests(const QString& cmd = {}) {
        const QString query =
            cmd.isEmpty() ? QStringLiteral("requests") : QStringLiteral("requests?cmd=") + cmd;
        return harness.get(query).value(QStringLiteral("requests")).toArray();
    }
    // Holds for count or more, so a test that needs an exact number has to check it separately.
    bool waitForRequests(const QString& cmd, int count) {
        return waitFor([&] { return requests(cmd).size() >= count; });
    }
    // Advances virtual time in steps until the condition holds (the link and the receipts run on it).
    static bool advanceUntil(const std::function<bool()>& condition, double limitSeconds = 30) {
        // The default limit of 30 s makes 120 steps of 0.25 s.
        for (double spent = 0; spent < limitSeconds; spent += 0.25) {
            // A short real wait comes before each step, so that threads and sockets can react to
            // the last one before virtual time moves on.
            if (waitFor(condition, 20)) {
                return true;
            }
            Clock::advance(0.25);
        }
        // A busy machine slows the link and the store, not the virtual clock: a little more real time.
        return waitFor(condition);
    }

    // The caller picks the guid, by which the stored copy can be looked up later. The reply
    // carries the msgid the server assigned, as a string.
    QJsonObject push(const QString& guid, const QString& text) {
        return harness.post(
            QStringLiteral("push"),
            {{"uid", kUid}, {"from", kService}, {"type", 0}, {"content", text}, {"guid", guid}});
    }

    // Members are destroyed in reverse order and after TearDown, so the managers have let go of
    // the shell before it dies, and the temporary home outlasts the server.
    TempHome home;
    ServerHarness harness;
    AppShell shell;
};

TEST_F(CentreEndToEnd, OfflineSyncStoresEverythingOnceAndReleasesHeldPushesAtTheEnd) {
    VirtualTimeScope time;
    for (int i = 1; i <= 25; ++i) {
        push(QStringLiteral("off-%1").arg(i), QStringLiteral("离线消息 %1").arg(i));
    }
    // Two reports left unsent from before the login; the arriveBatch request checked at the end
    // has to carry both.
    RVReadRecordDBHelper::insertReceiveMessageWithContactId(kService, 3, 5, false);
    RVReadRecordDBHelper::insertReceiveMessageWithContactId(4, 8, 2, false);
    std::vector<RVMessageItemList> finished;
    QObject context;
    NotificationCenter::defaultCenter().addObserver(
        RVMessageCenterSyncChatlistDataFinishNoti, &context,
        [&](const Notification& note) { finished.push_back(note.object.value<RVMessageItemList>()); });
    // Each sync answer is held for 5 s. Under virtual time it stays held until the test advances
    // the clock, which makes the state between two pages observable.
    harness.post(QStringLiteral("delay"), {{"cmd", kSync}, {"seconds", 5}});

    login();
    ASSERT_TRUE(waitForRequests(kSync, 1)); // the first page is held by the server
    push("live-1", "在线 1");
    push("live-2", "在线 2");
    push("off-3", "重复的 guid");
    // Once the shell has handed over all three pushes, the missing "live-1" shows that the parser
    // is holding it back, not that it has yet to arrive.
    ASSERT_TRUE(waitFor([&] { return shell.pushes == 3; }));
    EXPECT_EQ(RVMessageParserManager::shared().parserState(), "2");
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid("live-1"), nullptr);

    Clock::advance(5);
    ASSERT_TRUE(waitForRequests(kSync, 2)); // page one stored, page two asked for by token
    EXPECT_EQ(RVMessageParserManager::shared().parserState(), "2");
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid("live-1"), nullptr);
    // Paging goes by the repull token while max_ver stays at the version the sync started from,
    // here 0.
    const QJsonObject second = requests(kSync).at(1).toObject().value("params").toObject();
    EXPECT_EQ(second.value("max_ver").toString(), "0");
    EXPECT_FALSE(second.value("repull").toString().isEmpty());

    Clock::advance(5);
    ASSERT_TRUE(waitFor([&] { return finished.size() == 1; }));
    // The notification can come before the last work is done, so the parser's queue and the
    // pending events are drained before anything is counted.
    RVMessageParserManager::shared().waitUntilIdle();
    processEvents();

    // 25 offline messages and 2 live ones make 27; the repeated "off-3" would make it 28 if it
    // were stored as a message of its own.
    EXPECT_EQ(storedCount(kService), 27);
    EXPECT_EQ(finished[0].size(), 27);
    // The server delivered "off-3" twice (its second copy also by sync): the later copy replaced the
    // first, and neither the count nor the finish list holds it twice.
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid("off-3")->content, "重复的 guid");
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(kService)->unReadCount, 27);
    EXPECT_EQ(RVChatListDBHelper::selectUnReadMessageCount(), 27);
    // A completed sync must leave no start version behind in the settings.
    EXPECT_FALSE(UserDefaults::standard().allKeys().contains(RVMessagePreloadManager::startVersionKey(kUid)));
    EXPECT_EQ(RVMessageParserManager::shared().parserState(), "1");

    // The arrive batch went out before the first page, with both stored reports.
    const QJsonArray all = requests();
    // Both hold the position of the first matching request, or -1 when there is none. The batch
    // position is therefore checked against 0 first: a -1 would otherwise pass as being earlier
    // than the sync.
    int batchAt = -1;
    int syncAt = -1;
    for (int i = 0; i < all.size(); ++i) {
        const QString cmd = all.at(i).toObject().value("cmd").toString();
        if (cmd == "msg.member.msg.arriveBatch" && batchAt < 0) {
            batchAt = i;
        }
        if (cmd == kSync && syncAt < 0) {
            syncAt = i;
        }
    }
    ASSERT_GE(batchAt, 0);
    EXPECT_LT(batchAt, syncAt);
    // The reports travel as a JSON array written into a string parameter, so they need a second
    // parse.
    const QString msgs = all.at(batchAt).toObject().value("params").toObject().value("msgs").toString();
    EXPECT_EQ(QJsonDocument::fromJson(msgs.toUtf8()).array().size(), 2);
    EXPECT_TRUE(RVReadRecordDBHelper::selectAllFailReceiveMessages().empty());
}

// The client of the restart test, started as a process of its own (skipped in a normal run):
// signs in to the given server with the given home and syncs until it is killed.
TEST(CentreClientProcess, SyncsUntilKilled) {
    // The parent passes its settings through the environment. Without a server address there is no
    // parent, and the test skips itself.
    const QString server = qEnvironmentVariable("LANXU_CENTRE_CLIENT_SERVER");
    if (server.isEmpty()) {
        GTEST_SKIP() << "runs only as the child of a restart test";
    }
    // The home must be set before the settings are reset and the store is opened, since both are
    // to come from the parent's directory.
    Paths::setHome(qEnvironmentVariable("LANXU_CENTRE_CLIENT_HOME"));
    UserDefaults::resetStandard();
    RVUdpConfig::configApp(9, 0);
    RVUdpConfig::setupServer(QUrl(server));
    AppShell shell;
    RVIMClientManager::shared().setCallbackDelegate(&shell);
    RVIMClientManager::shared().setPushReceiver(&shell);
    RVDatabaseManager::openUserDatabaseForUid(kUid);
    RVIMClientManager::shared().loginWithUid(kUid, qEnvironmentVariable("LANXU_CENTRE_CLIENT_SESSION"));
    // In this mode the client shuts down in order once synced, and its exit code tells the parent
    // whether the sync finished in time. Without the variable it stays signed in until the parent
    // kills it.
    if (qEnvironmentVariableIsSet("LANXU_CENTRE_CLIENT_UNTIL_SYNCED")) {
        ASSERT_TRUE(waitFor([] { return RVMessageParserManager::shared().parserState() == "1"; }, 60'000));
        RVIMClientManager::shared().logout();
        RVIMClientManager::shared().setCallbackDelegate(nullptr); // the shell goes with this scope
        RVIMClientManager::shared().setPushReceiver(nullptr);
        RVMessageParserManager::shared().waitUntilIdle();
        RVDatabaseManager::closeUserTableDatabase();
        return;
    }
    // The condition cannot hold, so this just keeps the client running, for 60 s at most if nobody
    // kills it.
    waitFor([] { return false; }, 60'000);
}

TEST_F(CentreEndToEnd, AClientKilledMidSyncStartsAgainFromTheSameVersionAndCountsLikeAnUncutRun) {
    VirtualTimeScope time; // holds the server's delayed pages until the test moves the clock
    for (int i = 1; i <= 25; ++i) {
        push(QStringLiteral("off-%1").arg(i), QStringLiteral("离线消息 %1").arg(i));
    }
    harness.post(QStringLiteral("delay"), {{"cmd", kSync}, {"seconds", 5}});
    // Both child processes sign in with this one session.
    const QString session = harness.issueSession(kUid);
    // Starts this same test binary with a filter that picks the client test alone. Every child
    // gets the same home, so the second one finds the store and settings the first one left.
    const auto startClient = [&](QProcess& client, bool untilSynced = false) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (untilSynced) {
            environment.insert("LANXU_CENTRE_CLIENT_UNTIL_SYNCED", "1");
        }
        environment.insert("LANXU_CENTRE_CLIENT_SERVER", harness.baseUrl().toString());
        environment.insert("LANXU_CENTRE_CLIENT_HOME", home.path());
        environment.insert("LANXU_CENTRE_CLIENT_SESSION", session);
        client.setProcessEnvironment(environment);
        // Passes the child's error output through to this process, while its standard output stays
        // captured.
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_filter=CentreClientProcess.SyncsUntilKilled")});
        return client.waitForStarted();
    };
    // Index 0 is the first client's opening request, 1 its second page, and 2 the opening request
    // of the client started after the kill.
    const auto startVersion = [&](int index) {
        return requests(kSync).at(index).toObject().value("params").toObject().value("max_ver").toString();
    };

    QProcess first;
    ASSERT_TRUE(startClient(first));
    ASSERT_TRUE(waitFor([&] { return requests(kSync).size() >= 1; }));
    Clock::advance(5); // page one goes out; the client stores it and asks for page two
    ASSERT_TRUE(waitFor([&] { return requests(kSync).size() >= 2; }));
    // A kill gives the client no chance to log out or close its store, unlike restartClient.
    first.kill();
    first.waitForFinished();

    QProcess second;
    ASSERT_TRUE(startClient(second, true));
    ASSERT_TRUE(waitFor([&] { return requests(kSync).size() >= 3; }));
    // The new client begins at the same version and without a token, so page one is fetched a
    // second time.
    EXPECT_EQ(startVersion(2), startVersion(0));
    EXPECT_FALSE(requests(kSync).at(2).toObject().value("params").toObject().contains("repull"));

    // The restarted client syncs to the end: the page stored before the kill keeps its unread
    // count and the page fetched again is not counted twice, as in a run never cut.
    for (int step = 0; step < 12 && second.state() != QProcess::NotRunning; ++step) {
        // Taken before the clock moves, so the wait below notices the request that the released
        // page leads to. Twelve steps of 5 s bound the loop if the client never ends.
        const auto asked = requests(kSync).size();
        Clock::advance(5); // the held page goes out
        waitFor([&] { return second.state() == QProcess::NotRunning || requests(kSync).size() > asked; });
    }
    ASSERT_EQ(second.state(), QProcess::NotRunning);
    // Zero means the child's own assertion on the parser state passed as well.
    EXPECT_EQ(second.exitCode(), 0);
    // This process has not signed in during the test; it reads what the children wrote through its
    // own store on the same home.
    EXPECT_EQ(storedCount(kService), 25);
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(kService)->unReadCount, 25);
    EXPECT_EQ(RVChatListDBHelper::selectUnReadMessageCount(), 25);
}

// A clear sends the server's whole store again: its copies replace the stored ones, and what the
// server does not hold (a message it lost, an unsent one) stays on the device.
TEST_F(CentreEndToEnd, AClearingSyncReplacesTheServersCopiesAndKeepsTheRest) {
    loginAndFinishSync();
    for (int i = 1; i <= 3; ++i) {
        push(QStringLiteral("kept-%1").arg(i), QStringLiteral("服务器上有的 %1").arg(i));
    }
    ASSERT_TRUE(waitFor([] { return storedCount(kService) == 3; }));
    // Put straight into the local store, so the server has no copy of it.
    RVMessageItem ghost;
    ghost.guid = "ghost";
    ghost.chatId = kService;
    ghost.msgid = 1;
    // An outgoing message with no msgid, again known to the device alone.
    RVMessageItem unsent;
    unsent.guid = "unsent";
    unsent.chatId = kService;
    unsent.isMyMsg = true;
    unsent.status = 1;
    ASSERT_TRUE(RVMessageDBHelper::insertMessage(ghost));
    ASSERT_TRUE(RVMessageDBHelper::insertMessage(unsent));

    VirtualTimeScope time;
    // Makes the server answer the next sync with a clear. The disconnect below brings that sync
    // about, because the shell starts one on every connection.
    harness.post(QStringLiteral("syncclear"), {{"uid", kUid}});
    const int syncs = requests(kSync).size();
    harness.post(QStringLiteral("disconnect"), {{"uid", kUid}});
    // The state is still 1 from the first login, so it counts only together with a new sync
    // request.
    ASSERT_TRUE(advanceUntil([&] {
        return requests(kSync).size() > syncs && RVMessageParserManager::shared().parserState() == "1";
    }));
    EXPECT_NE(RVMessageDBHelper::selectMessageWithGuid("ghost"), nullptr);
    EXPECT_NE(RVMessageDBHelper::selectMessageWithGuid("unsent"), nullptr);
    // Three messages from the server plus the ghost and the unsent one. Copies added beside the
    // old ones would give 8.
    EXPECT_EQ(storedCount(kService), 5);
}

TEST_F(CentreEndToEnd, ReceiptsGoOncePerConversationAndFailedOnesAfterReconnecting) {
    loginAndFinishSync();
    VirtualTimeScope time;
    for (qint64 id = 1; id <= 10; ++id) {
        auto message = std::make_shared<RVMessageItem>();
        // Messages 501 to 506 belong to one conversation and 507 to 510 to another, so ten reads
        // should lead to two requests.
        message->chatId = id <= 6 ? kService : 90002;
        message->msgid = 500 + id;
        RVMessageReadManager::shared().insertRecordForRead(message);
    }
    // Reads are gathered for one second: nothing may go out at 0.9 s, and the next 0.1 s releases
    // them.
    Clock::advance(0.9);
    EXPECT_TRUE(requests(kRead).isEmpty());
    Clock::advance(0.1);
    ASSERT_TRUE(waitForRequests(kRead, 2));
    processEvents();
    // The wait above is content with two or more; this catches a request per message.
    EXPECT_EQ(requests(kRead).size(), 2);
    ASSERT_TRUE(waitFor([] { return RVReadRecordDBHelper::selectAllFailReadRecords().empty(); }));

    // Fails a single read request, so the repeat after reconnecting is accepted.
    harness.post(QStringLiteral("fail"), {{"cmd", kRead}, {"code", 1}, {"msg", "失败"}, {"times", 1}});
    auto failed = std::make_shared<RVMessageItem>();
    failed->chatId = kService;
    failed->msgid = 777;
    RVMessageReadManager::shared().insertRecordForRead(failed);
    Clock::advance(1.0);
    ASSERT_TRUE(waitForRequests(kRead, 3));
    processEvents();
    // The refused receipt must stay in the store, since that is where the resend after a reconnect
    // finds it.
    ASSERT_EQ(RVReadRecordDBHelper::selectAllFailReadRecords().size(), 1u);

    const int connections = shell.connections;
    harness.post(QStringLiteral("disconnect"), {{"uid", kUid}});
    // Two receipts, the failed one and its repeat make four requests, so the repeat is at index 3.
    ASSERT_TRUE(advanceUntil([&] { return shell.connections > connections && requests(kRead).size() >= 4; }));
    EXPECT_EQ(requests(kRead).at(3).toObject().value("params").toObject().value("msgid").toString(), "777");
    ASSERT_TRUE(waitFor([] { return RVReadRecordDBHelper::selectAllFailReadRecords().empty(); }));
}

TEST_F(CentreEndToEnd, OnlyTheSenderRecallsAndThePeerSeesTheNote) {
    loginAndFinishSync();
    const qint64 msgid = push("rv-1", "说错了").value("msgid").toString().toLongLong();
    ASSERT_TRUE(waitFor([] { return RVMessageDBHelper::selectMessageWithGuid("rv-1") != nullptr; }));

    // The handler is called directly because the test needs to act as users other than the one
    // signed in.
    ServerContext& server = harness.server().context();
    const auto* recall = server.commands.find(QStringLiteral("msg.member.msg.recall"));
    ASSERT_NE(recall, nullptr);
    const QJsonObject params{{"msgid", QString::number(msgid)}};
    // The message was pushed from kService, so user 10002 is refused with a non-zero code and
    // changes nothing, while the same call as kService succeeds.
    EXPECT_NE(recall->handler(CommandRequest{10002, params, server}).code.toInt(), 0);
    EXPECT_EQ(recall->handler(CommandRequest{kService, params, server}).code.toInt(), 0);

    // The recall rewrites the message under its old guid with type 120 instead of removing it.
    ASSERT_TRUE(waitFor([] {
        const auto stored = RVMessageDBHelper::selectMessageWithGuid("rv-1");
        return stored && stored->msgType == 120;
    }));
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid("rv-1")->content, "对方撤回了一条消息");
    // The recalled message still counts as one unread, and the note adds none.
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(kService)->unReadCount, 1);
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(kService)->content, "对方撤回了一条消息");
}

TEST_F(CentreEndToEnd, BadPushesAreDroppedAndTheParserGoesOn) {
    loginAndFinishSync();
    // In order: text that is not JSON, a gid that is not a number, no gid, a code that is not a
    // number, an unknown code, and an otherwise well-formed message with 1,048,576 letters of
    // content. The first three carry no promsgid, so the total count at the end has to cover them.
    const QString bad[] = {
        "这不是 JSON",
        R"({"code":5,"gid":"abc","guid":90001,"msgid":"1","content":"{\"type\":0}"})",
        R"({"code":5,"guid":90001,"content":"{\"type\":0}"})",
        R"({"code":"五","gid":90001,"msgid":"2","promsgid":"x2","content":"{}"})",
        R"({"code":42,"gid":90001,"msgid":"3","promsgid":"x3","content":"{}"})",
        QStringLiteral(
            R"({"code":5,"gid":90001,"msgid":"4","promsgid":"huge","content":"{\"type\":0,\"content\":\"%1\"}"})")
            .arg(QString(1024 * 1024, QLatin1Char('a'))),
    };
    for (const QString& text : bad) {
        harness.post(QStringLiteral("push"), {{"uid", kUid}, {"raw", text}});
    }
    push("after-bad", "还在工作");
    // This message was pushed last, so its arrival shows that the parser got past the six before
    // it.
    ASSERT_TRUE(waitFor([] { return RVMessageDBHelper::selectMessageWithGuid("after-bad") != nullptr; }));
    for (const char* guid : {"x2", "x3", "huge"}) {
        EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid(guid), nullptr) << guid;
    }
    EXPECT_EQ(storedCount(kService), 1);
    // Six bad texts and one good one: the shell saw them all, which places the dropping in the
    // parser and not on the link.
    EXPECT_EQ(shell.pushes, 7);
}

TEST_F(CentreEndToEnd, ADamagedStoreIsKeptAsideAndTheHistoryComesBackBySync) {
    for (int i = 1; i <= 5; ++i) {
        push(QStringLiteral("hist-%1").arg(i), QStringLiteral("历史 %1").arg(i));
    }
    loginAndFinishSync();
    ASSERT_EQ(storedCount(kService), 5);

    restartClient(kUid);
    const QString file =
        RVFileManagerHelper::pathForDocumentsDirectory() + QStringLiteral("/%1/UserDB").arg(kUid);
    {
        // ReadWrite does not truncate, so the 33 bytes written replace the start of the file,
        // including SQLite's 16-byte signature, and leave the rest. The block closes the file
        // before the next login.
        QFile damaged(file);
        ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
        damaged.write("this header is no longer SQLite's");
    }
    int recoveries = 0;
    // Registered before the login, so that a recovery during it is counted.
    QObject context;
    NotificationCenter::defaultCenter().addObserver(RVUserDatabaseDidRecoverNotification, &context,
                                                    [&](const Notification&) { ++recoveries; });
    loginAndFinishSync();
    // These five were already synced once, so they come back only if the sync starts over and does
    // not go on from the old position.
    ASSERT_TRUE(waitFor([] { return storedCount(kService) == 5; }));
    EXPECT_EQ(recoveries, 1);
    EXPECT_EQ(RVMessageParserManager::shared().parserState(), "1");
    // The damaged file is set aside next to the new one, once for the one recovery.
    const QStringList kept =
        QDir(QFileInfo(file).path()).entryList({QStringLiteral("UserDB.damaged-*")}, QDir::Files);
    EXPECT_EQ(kept.size(), 1);

    push("live-after", "恢复后的新消息"); // the fresh store takes live messages too
    EXPECT_TRUE(waitFor([] { return RVMessageDBHelper::selectMessageWithGuid("live-after") != nullptr; }));
}

// A full disk or a copy cut short leaves an empty file, or none: nothing SQLite calls damaged,
// but a store that holds none of what the sync had reached.
TEST_F(CentreEndToEnd, ANewOrEmptyStoreFetchesTheHistoryFromTheStart) {
    // More than the 20 messages the server puts on a page, so the history takes more than one.
    // Being constexpr, the value can be used in the lambdas below without a capture.
    constexpr int kHistory = 30;
    for (int i = 1; i <= kHistory; ++i) {
        push(QStringLiteral("hist-%1").arg(i), QStringLiteral("历史 %1").arg(i));
    }
    loginAndFinishSync();
    ASSERT_EQ(storedCount(kService), kHistory);

    const struct {
        const char* name;
        std::function<void(const QString&)> replace;
    } rows[] = {
        {"a file of zero bytes", [](const QString& path) { ASSERT_TRUE(QFile(path).resize(0)); }},
        {"no file at all", [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        restartClient(kUid);
        const QString file =
            RVFileManagerHelper::pathForDocumentsDirectory() + QStringLiteral("/%1/UserDB").arg(kUid);
        // SQLite can hold recent changes in these side files, so they go too; otherwise part of
        // the old store could remain beside the replaced file.
        QFile::remove(file + QStringLiteral("-wal"));
        QFile::remove(file + QStringLiteral("-shm"));
        row.replace(file);
        // The number of requests so far is also the index of the first sync request the next login
        // makes.
        const auto asked = requests(kSync).size();
        loginAndFinishSync();
        ASSERT_GT(requests(kSync).size(), asked);
        // Asking from version 0 shows that the saved position was dropped along with the store it
        // described.
        EXPECT_EQ(requests(kSync).at(asked).toObject().value("params").toObject().value("max_ver").toString(),
                  "0");
        EXPECT_TRUE(waitFor([] { return storedCount(kService) == kHistory; })) << storedCount(kService);
    }

    // The store fetched again is the one the position describes: the next start goes on from it.
    restartClient(kUid);
    const auto asked = requests(kSync).size();
    loginAndFinishSync();
    ASSERT_GT(requests(kSync).size(), asked);
    // With the store intact, the same restart must continue from a later version instead of
    // fetching everything again.
    EXPECT_NE(requests(kSync).at(asked).toObject().value("params").toObject().value("max_ver").toString(),
              "0");
    EXPECT_EQ(storedCount(kService), kHistory);
}

TEST_F(CentreEndToEnd, AnAbsurdPushedVersionDoesNotStopOfflineMessagesAcrossRestarts) {
    loginAndFinishSync();
    push("before", "之前");
    // The version is 2 to the power of 60. Taken over as the sync position, it would put every
    // later message behind it, and the server would have nothing newer to send.
    const QJsonObject absurd{{"code", 5},
                             {"gid", kService},
                             {"guid", kService},
                             {"promsgid", "absurd"},
                             {"msgid", "880000"},
                             {"version", qint64(1) << 60},
                             {"content", R"({"type":0,"content":"版本号离谱"})"}};
    harness.post(
        QStringLiteral("push"),
        {{"uid", kUid}, {"raw", QString::fromUtf8(QJsonDocument(absurd).toJson(QJsonDocument::Compact))}});
    // The message itself is valid and must be stored; just its version must not steer the sync.
    ASSERT_TRUE(waitFor([] { return RVMessageDBHelper::selectMessageWithGuid("absurd") != nullptr; }));

    // Each message is pushed between the restart and the login, so it can arrive by sync alone.
    // The second round also covers whatever position the first one saved.
    for (int round = 1; round <= 2; ++round) {
        restartClient(kUid);
        const QString guid = QStringLiteral("offline-%1").arg(round);
        push(guid, QStringLiteral("离线 %1").arg(round));
        loginAndFinishSync();
        EXPECT_TRUE(waitFor([&] { return RVMessageDBHelper::selectMessageWithGuid(guid) != nullptr; }))
            << "round " << round;
    }
}

TEST_F(CentreEndToEnd, SyncedItemsMeetTheSameLimitsAsPushedOnes) {
    push("fine", "正常");
    // 307,200 letters, too long for a message to be kept.
    push("too-big", QString(300 * 1024, QLatin1Char('a')));
    // The items below go straight into the server's store, which allows fields in a shape the push
    // helper does not offer.
    DataStore& store = harness.server().context().store;
    const QJsonObject base{
        {"code", 5}, {"gid", kService}, {"guid", kService}, {"read_state", 0}, {"state", 0}};
    QJsonObject wide = base;
    wide.insert("promsgid", "wide");
    // This is 2 to the power of 63, one more than a signed 64-bit integer can hold.
    wide.insert("msgid", "9223372036854775808");
    wide.insert("content", R"({"type":0,"content":"id 太大"})");
    store.addPush(kUid, wide);
    QJsonObject garbled = base;
    garbled.insert("promsgid", "garbled");
    // The inner JSON breaks off before its last value.
    garbled.insert("content", "{\"type\":0,\"content\":");
    store.addPush(kUid, garbled);

    loginAndFinishSync();
    EXPECT_NE(RVMessageDBHelper::selectMessageWithGuid("fine"), nullptr);
    for (const char* guid : {"too-big", "wide", "garbled"}) {
        EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid(guid), nullptr) << guid;
    }
    // One of the four items is stored, and the three bad ones do not stop the sync from finishing.
    EXPECT_EQ(storedCount(kService), 1);
}

TEST_F(CentreEndToEnd, RecordPagesGoBackFromTheAnchorOldestFirst) {
    loginAndFinishSync();
    std::vector<qint64> ids;
    for (int i = 1; i <= 20; ++i) {
        ids.push_back(push(QStringLiteral("h-%1").arg(i), QStringLiteral("历史 %1").arg(i))
                          .value("msgid")
                          .toString()
                          .toLongLong());
    }
    // Turns the callback request into a plain call by waiting for the answer. The numbers are sent
    // as strings.
    const auto page = [&](qint64 anchor) {
        QVariant result;
        bool done = false;
        RVUdpNetwork::shared().reqWithInterface(
            QStringLiteral("msg.member.msg.record"),
            {{"srcid", QString::number(kService)},
             {"code", "5"},
             {"msgid", QString::number(anchor)},
             {"num", "15"}},
            [&](unsigned int status, int, const QString&, const QVariant& data) {
                EXPECT_EQ(status, 0u);
                result = data;
                done = true;
            });
        EXPECT_TRUE(waitFor([&] { return done; }));
        return result.toList();
    };
    // Anchor 0 asks for the newest page: 15 of 20 messages, which are h-6 to h-20.
    const QVariantList newest = page(0);
    ASSERT_EQ(newest.size(), 15);
    EXPECT_EQ(newest.first().toMap().value("promsgid").toString(), "h-6");
    EXPECT_EQ(newest.last().toMap().value("promsgid").toString(), "h-20");
    // ids[5] belongs to h-6, the oldest message already shown. The anchor itself is left out, so
    // h-1 to h-5 remain.
    const QVariantList older = page(ids[5]);
    ASSERT_EQ(older.size(), 5);
    EXPECT_EQ(older.first().toMap().value("promsgid").toString(), "h-1");
}

} // namespace

namespace {

// The message interfaces called directly on the server, as a user whose link is signed in.
class MessageCommands : public ::testing::Test {
protected:
    // Runs the handler in this thread with uid as the caller. The lookup result is used unchecked,
    // so cmd must be a registered command.
    Envelope call(const QString& cmd, qint64 uid, const QJsonObject& params) {
        ServerContext& context = harness.server().context();
        return context.commands.find(cmd)->handler(CommandRequest{uid, params, context});
    }
    QJsonObject push(qint64 uid, const QString& guid) {
        return harness.post(
            QStringLiteral("push"),
            {{"uid", uid}, {"from", kService}, {"type", 0}, {"content", "x"}, {"guid", guid}});
    }

    ServerHarness harness;
};

TEST_F(MessageCommands, BadParametersAreRefused) {
    // Each row has one kind of fault: a version that is not a number, a made-up page token, a list
    // that is no JSON, an unknown code, an id list with a gap and a letter, missing fields, and a
    // negative id. All are refused with code 1.
    const struct {
        const char* cmd;
        QJsonObject params;
    } rows[] = {
        {"msg.member.msg.sync", {{"max_ver", "abc"}, {"code", "2,5"}}},
        {"msg.member.msg.sync", {{"max_ver", "0"}, {"code", "2,5"}, {"repull", "forged"}}},
        {"msg.member.msg.arriveBatch", {{"msgs", "not a list"}}},
        {"msg.member.msg.arrive", {{"code", "9"}, {"srcid", "1"}, {"max_msgid", "1"}}},
        {"msg.member.msg.read", {{"msgid", "1,,x"}}},
        {"msg.member.msg.record", {{"code", "5"}}},
        {"msg.member.msg.recall", {{"msgid", "-3"}}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(call(row.cmd, kUid, row.params).code.toInt(), 1) << row.cmd;
    }
}

TEST_F(MessageCommands, SyncPagesByVersionAndClearsOnRequest) {
    for (int i = 1; i <= 45; ++i) {
        push(kUid, QStringLiteral("g%1").arg(i));
    }
    // The version each message was stored under, by its number.
    std::map<int, QString> versions;
    // Versions are read from the store, not assumed to run from 1 to 45. Entries whose guid does
    // not start with g are left out.
    for (const QJsonValue& stored : harness.server().context().store.pushes(kUid)) {
        const QString guid = stored.toObject().value("promsgid").toString();
        if (guid.startsWith('g')) {
            versions[guid.mid(1).toInt()] = QString::number(stored.toObject().value("version").toInteger());
        }
    }
    ASSERT_EQ(versions.size(), 45u);
    // Starting after message 5 leaves 40. The first page holds g6 to g25, and end is "0" because
    // more follow.
    auto page = call("msg.member.msg.sync", kUid, {{"max_ver", versions[5]}, {"code", "5"}}).data.toObject();
    EXPECT_EQ(page.value("list").toArray().size(), 20);
    EXPECT_EQ(page.value("end").toString(), "0");
    // The token decides where the page starts, not max_ver: despite the 0, the list goes on at
    // g26.
    page =
        call("msg.member.msg.sync", kUid, {{"max_ver", "0"}, {"code", "5"}, {"repull", page.value("repull")}})
            .data.toObject();
    EXPECT_EQ(page.value("list").toArray().size(), 20);
    EXPECT_EQ(page.value("list").toArray().first().toObject().value("promsgid").toString(), "g26");
    // Nothing is newer than the last version, so the sync is over at once.
    EXPECT_EQ(call("msg.member.msg.sync", kUid, {{"max_ver", versions[45]}, {"code", "2"}})
                  .data.toObject()
                  .value("end"),
              "1");

    harness.post(QStringLiteral("syncclear"), {{"uid", kUid}});
    // Without the clear this request would return g41 to g45; with it the server ignores the
    // version and starts again from g1.
    page = call("msg.member.msg.sync", kUid, {{"max_ver", versions[40]}, {"code", "5"}}).data.toObject();
    EXPECT_EQ(page.value("clear").toInt(), 1);
    EXPECT_EQ(page.value("list").toArray().first().toObject().value("promsgid").toString(), "g1");
}

TEST_F(MessageCommands, ArriveBatchAcceptsTheValidReportsAndReadMarksTheMessageRead) {
    // The second report lacks max_msgid and srcid. It is dropped without failing the batch, and
    // the reply lists the accepted ones.
    const QString msgs = QStringLiteral(R"([{"max_msgid":"7","code":"5","srcid":"90001"},{"code":"5"}])");
    const QJsonArray accepted = call("msg.member.msg.arriveBatch", kUid, {{"msgs", msgs}}).data.toArray();
    ASSERT_EQ(accepted.size(), 1);
    EXPECT_EQ(accepted.at(0).toObject().value("srcid").toString(), "90001");

    const QJsonObject sent = push(kUid, "read-me");
    ASSERT_EQ(call("msg.member.msg.read", kUid, {{"msgid", sent.value("msgid")}}).code.toInt(), 0);
    const QJsonArray stored =
        harness.get(QStringLiteral("messages?uid=%1").arg(kUid)).value(QStringLiteral("messages")).toArray();
    // The message just pushed is the newest, so it is the last in the list.
    EXPECT_EQ(stored.last().toObject().value("read_state").toInt(), 1);
}

} // namespace
