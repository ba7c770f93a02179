#include "CentreAppShell.h"
#include "Clock.h"
#include "NotificationCenter.h"
#include "PlatformServer.h"
#include "RVChatListDBHelper.h"
#include "RVDatabaseManager.h"
#include "RVIMClientManager.h"
#include "RVMessageCenterNotifications.h"
#include "RVMessageDBHelper.h"
#include "RVMessageParserManager.h"
#include "RVMessagePreloadManager.h"
#include "RVUdpConfig.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "SmallDisk.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

using namespace testing_support;
using namespace centre_e2e;

namespace {

class FullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        if (!m_disk.error().isEmpty()) {
            GTEST_SKIP() << m_disk.error().toStdString();
        }
        m_home = std::make_unique<TempHome>(m_disk.path());
        RVUdpConfig::configApp(9, 0);
        RVUdpConfig::setupServer(m_server.baseUrl());
        centre_e2e::attachClient(m_shell);
    }
    void TearDown() override {
        if (!m_home) {
            return;
        }
        centre_e2e::detachClient();
        m_home.reset();
    }

    static QJsonObject pushBody(const QString& guid, const QString& text) {
        return {{"uid", kUid}, {"from", kService}, {"type", 0}, {"content", text}, {"guid", guid}};
    }
    void push(const QString& guid, const QString& text) {
        m_server.post(QStringLiteral("push"), pushBody(guid, text));
    }
    // Advances virtual time in steps until the condition holds (the sync's retries run on it).
    static bool advanceUntil(const std::function<bool()>& condition, double limitSeconds = 120) {
        for (double spent = 0; spent < limitSeconds; spent += 0.5) {
            if (waitFor(condition, 20)) {
                return true;
            }
            Clock::advance(0.5);
        }
        return waitFor(condition);
    }
    // Moves virtual time on while the sync waits for its next try, and only then, so that no request
    // of a run under way sees its time-out come, until the condition holds or limitSeconds of
    // virtual time have passed. Each look costs the condition once.
    bool syncUntil(const std::function<bool()>& condition, double limitSeconds) {
        for (double spent = 0;; spent += 0.5) {
            // A run under way ends in real time, as fast as the link brings its pages.
            const bool idle =
                waitWhileMoving([] { return !RVMessagePreloadManager::shared().isSyncChatlist(); },
                                [this] { return qint64(syncRequests()); });
            processEvents();
            if (condition()) {
                return true;
            }
            if (!idle || spent >= limitSeconds) {
                return false;
            }
            Clock::advance(0.5);
        }
    }
    int syncRequests() { return int(m_server.server().context().requests.entries(kSync).size()); }
    static int unreadOf(qint64 chatId) {
        const auto row = RVChatListDBHelper::selectChatListItemWithoutContent(chatId);
        return row ? row->unReadCount : -1;
    }
    // The stored rows of the messages prefix1 ... prefixN, in one query.
    static int stored(const QString& prefix, int count) {
        QStringList guids;
        for (int i = 1; i <= count; ++i) {
            guids << prefix + QString::number(i);
        }
        return int(RVMessageDBHelper::selectLocalMessagesWithGuids(guids.join(QLatin1Char(','))).size());
    }

    SmallDisk m_disk{8 * 1024 * 1024};
    std::unique_ptr<TempHome> m_home;
    ServerHarness m_server;
    centre_e2e::CentreAppShell m_shell;
};

// Messages that come while the home's disk is full are not lost: the position moves only past what
// is stored, the person is told once, and once there is room every message arrives, once.
TEST_F(FullDisk, MessagesThatCouldNotBeStoredArriveOnceThereIsRoom) {
    VirtualTimeScope time;
    int told = 0;
    QObject context;
    NotificationCenter::defaultCenter().addObserver(RVMessageCenterMessagesNotStoredNoti, &context,
                                                    [&told](const Notification&) { ++told; });
    push("before", "满之前");
    RVIMClientManager::shared().loginWithUid(kUid, m_server.issueSession(kUid));
    ASSERT_TRUE(advanceUntil([] { return RVMessageParserManager::shared().parserState() == "1"; }));
    ASSERT_NE(RVMessageDBHelper::selectMessageWithGuid("before"), nullptr);

    // The store's log starts empty, so the next write needs room the disk no longer has.
    ASSERT_TRUE(RVDatabaseManager::userDatabaseForTransactionUse()->query(
        QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), {}, [](const auto&) {}));
    ASSERT_TRUE(m_disk.fill());
    constexpr int kCount = 20;
    for (int i = 1; i <= kCount; ++i) {
        push(QStringLiteral("full-%1").arg(i), QStringLiteral("磁盘满时 %1").arg(i));
    }
    ASSERT_TRUE(waitFor([&] { return m_shell.pushes >= kCount; }));
    ASSERT_TRUE(advanceUntil([&] { return told == 1; }));
    Clock::advance(30); // the sync keeps trying while the disk is full
    processEvents();
    EXPECT_EQ(stored(QStringLiteral("full-"), kCount), 0);
    EXPECT_EQ(told, 1) << "told once, not once per message or retry";

    m_disk.makeRoom();
    EXPECT_TRUE(advanceUntil([&] { return stored(QStringLiteral("full-"), kCount) == kCount; }))
        << stored(QStringLiteral("full-"), kCount);
    ASSERT_TRUE(advanceUntil([] { return RVMessageParserManager::shared().parserState() == "1"; }));
    RVMessageParserManager::shared().waitUntilIdle();
    push("after", "有空间之后");
    ASSERT_TRUE(advanceUntil([] { return RVMessageDBHelper::selectMessageWithGuid("after") != nullptr; }));
    EXPECT_EQ(stored(QStringLiteral("full-"), kCount), kCount);
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(kService)->unReadCount, kCount + 2);
    EXPECT_EQ(told, 1);
}

// While the disk stays full, the sync is asked again after pauses that grow, and the pushed
// messages that wait for it are held up to a bound; once there is room every one arrives, once.
TEST_F(FullDisk, TheSyncWaitsLongerEachTimeAndHeldPushesStayBounded) {
    VirtualTimeScope time;
    RVIMClientManager::shared().loginWithUid(kUid, m_server.issueSession(kUid));
    ASSERT_TRUE(advanceUntil([] { return RVMessageParserManager::shared().parserState() == "1"; }));
    ASSERT_TRUE(RVDatabaseManager::userDatabaseForTransactionUse()->query(
        QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), {}, [](const auto&) {}));
    ASSERT_TRUE(m_disk.fill());
    push("full-1", "磁盘满时 1");
    ASSERT_TRUE(advanceUntil([] { return RVMessageParserManager::shared().parserState() == "2"; }));

    // The virtual seconds at which the sync asked again, over two minutes.
    std::vector<double> asked;
    const int before = syncRequests();
    for (double now = 0.5; now <= 120; now += 0.5) {
        Clock::advance(0.5);
        // The run the step set off has failed and its retry is set.
        ASSERT_TRUE(waitFor([] { return !RVMessagePreloadManager::shared().isSyncChatlist(); }));
        processEvents();
        for (int count = syncRequests() - before; int(asked.size()) < count;) {
            asked.push_back(now);
        }
    }
    ASSERT_GE(asked.size(), 4u);
    EXPECT_LE(asked.size(), 8u) << "1, 2, 4 ... 64 s apart, not every few seconds";
    for (size_t i = 2; i < asked.size(); ++i) {
        EXPECT_GT(asked[i] - asked[i - 1], asked[i - 1] - asked[i - 2]) << "pause " << i;
    }

    constexpr int kCount = int(RVMessageParserManager::kMaxHeldTexts) + 20;
    const int pushedBefore = m_shell.pushes;
    QList<QJsonObject> pushes;
    for (int i = 2; i <= kCount; ++i) {
        pushes << pushBody(QStringLiteral("full-%1").arg(i), QStringLiteral("磁盘满时 %1").arg(i));
    }
    m_server.postAll(QStringLiteral("push"), pushes);
    ASSERT_TRUE(waitFor([&] { return m_shell.pushes >= pushedBefore + kCount - 1; }));
    EXPECT_LE(RVMessageParserManager::shared().heldTextCount(), RVMessageParserManager::kMaxHeldTexts);

    // The next try comes within the longest pause; then every message is fetched, counted once, and
    // the pushes held meanwhile are let go.
    m_disk.makeRoom();
    EXPECT_TRUE(syncUntil(
        [] { return RVMessageParserManager::shared().parserState() == "1" && unreadOf(kService) >= kCount; },
        RVMessagePreloadManager::kMaxUnfinishedRunDelay))
        << unreadOf(kService) << " unread, parser "
        << RVMessageParserManager::shared().parserState().toStdString();
    RVMessageParserManager::shared().waitUntilIdle();
    EXPECT_EQ(stored(QStringLiteral("full-"), kCount), kCount);
    EXPECT_EQ(unreadOf(kService), kCount);
}

// The owner of a small disk in the test below, started as a process of its own (skipped in a normal
// run): mounts one, says where, and waits to be killed.
TEST(SmallDiskOwner, WaitsToBeKilled) {
    if (!qEnvironmentVariableIsSet("LANXU_SMALL_DISK_OWNER")) {
        GTEST_SKIP() << "runs only as the child of a small-disk test";
    }
    SmallDisk disk(1024 * 1024);
    std::printf("@@%s\n", qPrintable(disk.error().isEmpty() ? QStringLiteral("mounted ") + disk.path()
                                                            : QStringLiteral("cannot ") + disk.error()));
    std::fflush(stdout);
    waitFor([] { return false; }, 60'000);
}

// A test program killed at CTest's time limit runs no destructor: its small disk goes all the same.
TEST(SmallDiskGuard, TheDiskOfAKilledProgramIsUnmounted) {
    const auto mounted = [](const QString& path) {
        QFile table(QStringLiteral("/proc/self/mountinfo"));
        return table.open(QIODevice::ReadOnly) &&
               QString::fromUtf8(table.readAll()).contains(QLatin1Char(' ') + path + QLatin1Char(' '));
    };
    QProcess owner;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LANXU_SMALL_DISK_OWNER"), QStringLiteral("1"));
    owner.setProcessEnvironment(environment);
    owner.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=SmallDiskOwner.WaitsToBeKilled")});
    QString said;
    ASSERT_TRUE(waitFor([&] {
        while (owner.canReadLine()) {
            const QString line = QString::fromUtf8(owner.readLine()).trimmed();
            said = line.startsWith(QStringLiteral("@@")) ? line.mid(2) : said;
        }
        return !said.isEmpty();
    })) << owner.readAllStandardError().toStdString();
    if (said.startsWith(QStringLiteral("cannot "))) {
        GTEST_SKIP() << said.mid(7).toStdString();
    }
    const QString path = said.mid(QStringLiteral("mounted ").size());
    ASSERT_TRUE(mounted(path)) << path.toStdString();

    owner.kill();
    ASSERT_TRUE(owner.waitForFinished());
    // Unmounted, then its folder removed.
    EXPECT_TRUE(waitFor([&] { return !mounted(path) && !QFileInfo::exists(path); })) << path.toStdString();
}

} // namespace
