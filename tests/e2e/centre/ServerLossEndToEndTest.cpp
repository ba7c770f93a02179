#include "CentreAppShell.h"
#include "Clock.h"
#include "DataStore.h"
#include "PlatformServer.h"
#include "RVChatListDBHelper.h"
#include "RVDatabaseManager.h"
#include "RVIMClientManager.h"
#include "RVMessageDBHelper.h"
#include "RVMessageItem.h"
#include "RVMessageParserManager.h"
#include "RVUdpConfig.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace testing_support;
using namespace centre_e2e;

namespace {

// Every message of the conversation, newest first, as the chat reads its pages.
RVMessageList conversation(qint64 chatId) {
    RVMessageList all;
    for (qint64 offset = 0;; offset += RVMessageDBHelper::kPageSize) {
        const RVMessageList page = RVMessageDBHelper::selectMessageListWithChatId(chatId, offset);
        all.insert(all.end(), page.begin(), page.end());
        if (page.size() < size_t(RVMessageDBHelper::kPageSize)) {
            return all;
        }
    }
}

bool copyFolder(const QString& from, const QString& to) {
    QDirIterator files(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(source, target)) {
            return false;
        }
    }
    return true;
}

// The client in front of a platform server that can be stopped and started again on another
// folder: an empty one, or an older copy of its own.
class ServerLoss : public ::testing::Test {
protected:
    void SetUp() override {
        RVUdpConfig::configApp(9, 0);
        startServer(m_folder.path());
        centre_e2e::attachClient(m_shell);
    }
    void TearDown() override { centre_e2e::detachClient(); }

    void startServer(const QString& folder) {
        m_server = std::make_unique<ServerHarness>(QStringLiteral("demo"), folder);
        RVUdpConfig::setupServer(m_server->baseUrl());
    }
    // The client ends, then the server; some time later the server is back on folder.
    void serverBackOn(const QString& folder) {
        centre_e2e::restartClient(kUid);
        m_server.reset();
        Clock::advance(600);
        startServer(folder);
    }

    // Advances virtual time in steps until the condition holds: a server back on the address it
    // had is found again when the link's next attempt comes.
    static bool advanceUntil(const std::function<bool()>& condition, double limitSeconds = 120) {
        for (double spent = 0; spent < limitSeconds; spent += 0.5) {
            if (waitFor(condition, 20)) {
                return true;
            }
            Clock::advance(0.5);
        }
        return waitFor(condition);
    }
    void loginAndFinishSync() {
        const int before = m_shell.connections;
        RVIMClientManager::shared().loginWithUid(kUid, m_server->issueSession(kUid));
        ASSERT_TRUE(advanceUntil([&] { return m_shell.connections > before; }));
        ASSERT_TRUE(advanceUntil([] { return RVMessageParserManager::shared().parserState() == "1"; }));
        RVMessageParserManager::shared().waitUntilIdle();
        processEvents();
    }
    void push(const QString& guid, const QString& text) {
        m_server->post(QStringLiteral("push"),
                       {{"uid", kUid}, {"from", kService}, {"type", 0}, {"content", text}, {"guid", guid}});
    }
    void pushHistory(int from, int to) {
        for (int i = from; i <= to; ++i) {
            push(QStringLiteral("h-%1").arg(i), QStringLiteral("历史 %1").arg(i));
        }
    }
    QString lastAskedVersion() {
        const QJsonArray asked =
            m_server->get(QStringLiteral("requests?cmd=") + kSync).value("requests").toArray();
        return asked.isEmpty()
                   ? QString()
                   : asked.last().toObject().value("params").toObject().value("max_ver").toString();
    }
    [[nodiscard]] static int unread() {
        const auto row = RVChatListDBHelper::selectChatListItemWithContactId(kService);
        return row ? row->unReadCount : -1;
    }

    // A message the person sent, and the welcome the client wrote itself: neither is the server's
    // to take away.
    static void storeOwnMessages() {
        RVMessageItem mine;
        mine.guid = QStringLiteral("mine");
        mine.chatId = kService;
        mine.fromId = kUid;
        mine.isMyMsg = true;
        mine.status = stored(RVMessageStatus::Sent);
        mine.msgid = RVMessageDBHelper::selectLocalMaxMessageId() + 1;
        mine.msgTime = Clock::nowMs() / 1000;
        mine.content = QStringLiteral("我发的");
        ASSERT_TRUE(RVMessageDBHelper::insertMessage(mine));
        RVMessageItem welcome;
        welcome.guid = QStringLiteral("welcome");
        welcome.chatId = kService;
        welcome.fromId = kService;
        welcome.status = stored(RVMessageStatus::Sent);
        welcome.content = QStringLiteral("欢迎");
        ASSERT_TRUE(RVMessageDBHelper::insertMessage(welcome));
    }

    // Ten messages of history, then the server comes back on folder; two messages wait there and
    // one comes live. Every earlier message stays, each message is stored once, the new ones count
    // as unread and the conversation's row shows the newest.
    void historyOutlivesTheServer(const QString& folder) {
        const int unreadBefore = unread();
        serverBackOn(folder);
        push("new-1", "新 1");
        push("new-2", "新 2");
        loginAndFinishSync();
        push("new-live", "新的在线消息");
        ASSERT_TRUE(waitFor([] { return RVMessageDBHelper::selectMessageWithGuid("new-live") != nullptr; }));
        processEvents();

        QStringList expected{"mine", "welcome", "new-1", "new-2", "new-live"};
        for (int i = 1; i <= 10; ++i) {
            expected << QStringLiteral("h-%1").arg(i);
        }
        QSet<QString> shown;
        for (const auto& message : conversation(kService)) {
            EXPECT_FALSE(shown.contains(message->guid)) << message->guid.toStdString();
            shown.insert(message->guid);
        }
        for (const QString& guid : expected) {
            EXPECT_TRUE(shown.contains(guid)) << guid.toStdString();
        }
        EXPECT_EQ(shown.size(), expected.size());
        // The new server's messages come after every earlier one, in the order they came.
        const RVMessageList newestFirst = conversation(kService);
        ASSERT_GE(newestFirst.size(), 3u);
        EXPECT_EQ(newestFirst[0]->guid, "new-live");
        EXPECT_EQ(newestFirst[1]->guid, "new-2");
        EXPECT_EQ(newestFirst[2]->guid, "new-1");
        const auto mine = RVMessageDBHelper::selectMessageWithGuid("mine");
        ASSERT_NE(mine, nullptr);
        EXPECT_EQ(mine->content, "我发的");
        EXPECT_EQ(unread(), unreadBefore + 3);
        const auto row = RVChatListDBHelper::selectChatListItemWithContactId(kService);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->guid, "new-live");

        // The next start goes on from the new server's history, without another clear.
        const QString positionAfter = QString::number(m_server->server().context().store.lastVersion(kUid));
        centre_e2e::restartClient(kUid);
        loginAndFinishSync();
        EXPECT_EQ(lastAskedVersion(), positionAfter);
        EXPECT_EQ(conversation(kService).size(), size_t(expected.size()));
    }

    // Before the server: its ids and versions start from the clock it first meets.
    VirtualTimeScope m_time;
    QTemporaryDir m_folder;
    TempHome m_home;
    std::unique_ptr<ServerHarness> m_server;
    centre_e2e::CentreAppShell m_shell;
};

TEST_F(ServerLoss, AServerBackOnAnEmptyFolderTakesNoMessageFromTheDevice) {
    pushHistory(1, 10);
    loginAndFinishSync();
    ASSERT_EQ(conversation(kService).size(), 10u);
    storeOwnMessages();
    QTemporaryDir empty;
    historyOutlivesTheServer(empty.path());
}

TEST_F(ServerLoss, AServerBackOnAnOlderCopyTakesNoMessageFromTheDevice) {
    pushHistory(1, 6);
    loginAndFinishSync();
    QTemporaryDir older;
    serverBackOn(m_folder.path()); // stopped only to be copied
    ASSERT_TRUE(copyFolder(m_folder.path(), older.path()));
    pushHistory(7, 10);
    loginAndFinishSync();
    ASSERT_EQ(conversation(kService).size(), 10u);
    storeOwnMessages();
    historyOutlivesTheServer(older.path());
}

// A server that answers with a clear and an item far past what it holds: nothing is deleted, and
// the far version is not where the next sync starts.
TEST_F(ServerLoss, AClearWithAFarVersionDeletesNothingAndIsNotThePosition) {
    pushHistory(1, 10);
    loginAndFinishSync();
    storeOwnMessages();
    centre_e2e::restartClient(kUid);
    const qint64 held = m_server->server().context().store.lastVersion(kUid);
    m_server->post(QStringLiteral("syncclear"), {{"uid", kUid}});
    m_server->server().context().store.addPush(
        kUid, QJsonObject{{"code", 5},
                          {"gid", kService},
                          {"guid", kService},
                          {"promsgid", "far"},
                          {"msgid", "880000"},
                          {"version", held + qint64(9'000'000'000)},
                          {"read_state", 0},
                          {"state", 0},
                          {"content", R"({"type":0,"content":"很远的版本"})"}});
    loginAndFinishSync();
    EXPECT_EQ(conversation(kService).size(), 13u);
    EXPECT_NE(RVMessageDBHelper::selectMessageWithGuid("mine"), nullptr);
    EXPECT_NE(RVMessageDBHelper::selectMessageWithGuid("welcome"), nullptr);

    centre_e2e::restartClient(kUid);
    loginAndFinishSync();
    EXPECT_EQ(lastAskedVersion(), QString::number(held));
    EXPECT_EQ(conversation(kService).size(), 13u);
}

} // namespace
