#include "../centre/CentreAppShell.h"
#include "Clock.h"
#include "NotificationCenter.h"
#include "RVAccountManager.h"
#include "RVDatabaseManager.h"
#include "RVIMClientCallbackDelegate.h"
#include "RVIMClientManager.h"
#include "RVMessageCenterNotifications.h"
#include "RVMessageDBHelper.h"
#include "RVMessageItem.h"
#include "RVMessageParserManager.h"
#include "RVMessagePreloadManager.h"
#include "RVMessageReadManager.h"
#include "RVReadRecordDBHelper.h"
#include "RVUdpConfig.h"
#include "ServerHarness.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <atomic>

using namespace testing_support;

namespace {

constexpr int kUserA = 10001;
constexpr int kUserB = 10002;
constexpr qint64 kService = 90001;
const QString kSync = QStringLiteral("msg.member.msg.sync");

using AppShell = centre_e2e::CentreAppShell;

QStringList guidsOf(const QString& prefix, int count) {
    QStringList guids;
    for (int i = 1; i <= count; ++i) {
        guids << QStringLiteral("%1-%2").arg(prefix).arg(i);
    }
    return guids;
}

class SessionSwitchEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        RVDatabaseManager::sharedManager().closeCommonDB(); // the accounts of this test's home
        RVUdpConfig::configApp(9, 0);
        RVUdpConfig::setupServer(harness.baseUrl());
        RVIMClientManager::shared().setCallbackDelegate(&shell);
        RVIMClientManager::shared().setPushReceiver(&shell);
    }
    void TearDown() override {
        RVIMClientManager::shared().logout();
        RVIMClientManager::shared().setCallbackDelegate(nullptr);
        RVIMClientManager::shared().setPushReceiver(nullptr);
        RVAccountManager::exitAccount();
        RVMessageParserManager::shared().waitUntilIdle();
    }

    // As the login screens do: the account closes first, then the new one is stored and the link
    // signs in with its session.
    void signIn(int uid) {
        const QString session = harness.issueSession(uid);
        RVAccountManager::exitAccount();
        ASSERT_TRUE(RVAccountManager::setupAccountInfo(
            QJsonObject{{"guid", uid}, {"session_id", session}, {"nickname", "用户"}}.toVariantMap()));
        const int before = shell.connections;
        RVIMClientManager::shared().loginWithUid(uid, session);
        ASSERT_TRUE(waitFor([&] { return shell.connections > before; }));
    }
    void signOut() {
        RVIMClientManager::shared().logout();
        RVAccountManager::exitAccount();
    }

    void pushAll(int uid, const QStringList& guids) {
        for (const QString& guid : guids) {
            harness.post(QStringLiteral("push"), {{"uid", uid},
                                                  {"from", kService},
                                                  {"type", 0},
                                                  {"content", QStringLiteral("给 %1 的消息").arg(uid)},
                                                  {"guid", guid}});
        }
    }
    int syncRequests() {
        return int(harness.get(QStringLiteral("requests?cmd=") + kSync)
                       .value(QStringLiteral("requests"))
                       .toArray()
                       .size());
    }
    static int storedOf(const QStringList& guids) {
        int stored = 0;
        for (const QString& guid : guids) {
            stored += RVMessageDBHelper::selectMessageWithGuid(guid) != nullptr;
        }
        return stored;
    }

    TempHome home;
    ServerHarness harness;
    AppShell shell;
};

// A slow sync page of user A must not land in B's store after A logs out and B signs in, and B's
// own first sync must not be swallowed by A's unfinished run.
TEST_F(SessionSwitchEndToEnd, ASlowPageOfTheLastUserNeverReachesTheNextUsersStore) {
    VirtualTimeScope time;
    const QStringList ofA = guidsOf(QStringLiteral("a"), 12);
    const QStringList ofB = guidsOf(QStringLiteral("b"), 7);
    pushAll(kUserA, ofA);
    pushAll(kUserB, ofB);
    std::vector<RVMessageItemList> finished;
    QObject context;
    NotificationCenter::defaultCenter().addObserver(
        RVMessageCenterSyncChatlistDataFinishNoti, &context,
        [&](const Notification& note) { finished.push_back(note.object.value<RVMessageItemList>()); });
    harness.post(QStringLiteral("delay"), {{"cmd", kSync}, {"seconds", 5}});

    signIn(kUserA);
    ASSERT_TRUE(waitFor([&] { return syncRequests() == 1; })); // A's first page is held
    // A receipt A saw but that had no time to go out stays A's.
    auto seen = std::make_shared<RVMessageItem>();
    seen->chatId = kService;
    seen->msgid = 4242;
    RVMessageReadManager::shared().insertRecordForRead(seen);
    signOut();
    signIn(kUserB);
    ASSERT_TRUE(waitFor([&] { return syncRequests() == 2; })) << "B's sync was not asked for";

    for (int step = 0; step < 8 && finished.empty(); ++step) {
        const int asked = syncRequests();
        Clock::advance(5); // releases A's held page and B's pages
        waitFor([&] { return !finished.empty() || syncRequests() > asked; });
    }
    ASSERT_EQ(finished.size(), 1u);
    RVMessageParserManager::shared().waitUntilIdle();
    processEvents();
    EXPECT_EQ(RVMessageParserManager::shared().parserState(), "1");
    EXPECT_EQ(finished[0].size(), size_t(ofB.size()));
    EXPECT_EQ(storedOf(ofB), ofB.size());
    EXPECT_EQ(storedOf(ofA), 0);
    EXPECT_TRUE(RVReadRecordDBHelper::selectAllFailReadRecords().empty());

    // A's store holds the receipt and none of B's messages; A's unfinished run starts again from
    // where it started.
    signOut();
    RVDatabaseManager::openUserDatabaseForUid(kUserA);
    EXPECT_EQ(storedOf(ofB), 0);
    const auto receipts = RVReadRecordDBHelper::selectAllFailReadRecords();
    ASSERT_EQ(receipts.size(), 1u);
    EXPECT_EQ(receipts.front()->messageId, 4242);
    EXPECT_TRUE(
        UserDefaults::standard().allKeys().contains(RVMessagePreloadManager::startVersionKey(kUserA)));
    RVDatabaseManager::closeUserTableDatabase();
}

} // namespace
