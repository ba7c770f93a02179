// The code scanner and the server's log pull end to end: the chat list's scan button, a QR code
// shown to the synthetic camera opening the platform's page with the session cookie, a foreign
// page without it, and a text as text; a pushed log pull uploading the file of its range after
// failed tries and reporting it, and giving up after its bound.
#include "ShellFixture.h"

#include "AppDelegate.h"
#include "Clock.h"
#include "DeviceProfile.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "Paths.h"
#include "RVAccountManager.h"
#include "RVBigTitleNavigationView.h"
#include "RVChatListController.h"
#include "RVCodeScanController.h"
#include "RVDateHelper.h"
#include "RVInterfaceConfig.h"
#include "RVLogManager.h"
#include "RVLoggerManager.h"
#include "RVNetworkNotifications.h"
#include "RVNetworkReachabilityManager.h"
#include "RVTabBarController.h"
#include "RVWebViewController.h"
#include "SyntheticCamera.h"
#include "TestCodes.h"
#include "UIAccessibilityAudit.h"
#include "UIAlertController.h"
#include "UINavigationController.h"
#include "UIWindow.h"
#include "YFScanner.h"

#include <QDir>
#include <QFile>
#include <QUrl>

using namespace testing_support;

namespace {} // namespace

class ScannerEndToEnd : public ShellFixture {
protected:
    void TearDown() override {
        RVLogManager::sharedLogManager().reset();
        ShellFixture::TearDown();
        SyntheticCamera::reset();
        DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
    }
    void launchOnline() {
        launchSignedIn();
        ASSERT_TRUE(waitForSignedInLink());
    }
    // The scan button of the chat list's title bar.
    RVCodeScanController* openScanner() {
        tabBar()->setSelectedIndex(RVTabBarController::kMessagesTabIndex);
        advanceFor(0.5);
        auto* chatList = qobject_cast<RVChatListController*>(messagesStack()->viewControllers().value(0));
        EXPECT_NE(chatList, nullptr);
        if (!chatList) {
            return nullptr;
        }
        chatList->titleNavView()->clickScanBtn();
        advanceUntil([&] {
            return qobject_cast<RVCodeScanController*>(messagesStack()->topViewController()) != nullptr;
        });
        auto* scan = qobject_cast<RVCodeScanController*>(messagesStack()->topViewController());
        if (scan) {
            EXPECT_TRUE(advanceUntil([&] { return scan->scanner()->status() == YFScanner::StatusRunning; }));
        }
        return scan;
    }
    // Holds the code before the camera until the screen has read it (on a pool thread, which a
    // busy machine holds back).
    static bool showCode(RVCodeScanController* scan, const QString& text) {
        SyntheticCamera::setPicture(qrCodeImage(text, 150));
        return advanceUntil([&] { return scan->scanner()->status() == YFScanner::StatusStopped; }, 30);
    }
    QJsonObject pageRequest(const QString& host) {
        QJsonObject found;
        waitFor(
            [&] {
                for (const QJsonValue& entry : requests("h5.request")) {
                    const QJsonObject params = entry.toObject().value("params").toObject();
                    if (params.value("host").toString() == host) {
                        found = params;
                        return true;
                    }
                }
                return false;
            },
            kWebPagePatienceMs);
        return found;
    }
    void shoot(const QString& name) {
        advanceFor(0.5);
        saveScreenshot(delegate->window(),
                       QStringLiteral("e2e-scanner-%1-%2").arg(name, DeviceProfile::current().name));
        EXPECT_EQ(UIAccessibilityAudit::report(delegate->window()), QString()) << name.toStdString();
    }
    // Takes the code away first, so the scanner does not read it again on return.
    void back() {
        SyntheticCamera::setPicture({});
        messagesStack()->popViewController(false);
        advanceFor(0.5);
    }
};

TEST_F(ScannerEndToEnd, ACodeOpensThePlatformPageWithTheCookieAForeignPageWithoutAndTextAsText) {
    VirtualTimeScope time;
    launchOnline();
    RVCodeScanController* scan = openScanner();
    ASSERT_NE(scan, nullptr);
    shoot("screen");

    const QString platformPage = RVInterfaceConfig::shared().privacyUrl();
    ASSERT_TRUE(showCode(scan, platformPage));
    ASSERT_TRUE(advanceUntil(
        [&] { return qobject_cast<RVWebViewController*>(messagesStack()->topViewController()); }));
    const QJsonObject own = pageRequest(QUrl(platformPage).host());
    ASSERT_FALSE(own.isEmpty());
    EXPECT_EQ(own.value("cookie_uid").toInteger(), kUid);
    back();
    ASSERT_EQ(messagesStack()->topViewController(), scan);
    ASSERT_TRUE(advanceUntil([&] { return scan->scanner()->status() == YFScanner::StatusRunning; }));

    // The same server under another name is somebody else's site: no cookie, no signed-in agent.
    const QString foreign =
        QStringLiteral("http://localhost:%1/mobile/H5/index.html#/pages/other/help_center")
            .arg(harness.baseUrl().port());
    ASSERT_TRUE(showCode(scan, foreign));
    ASSERT_TRUE(advanceUntil(
        [&] { return qobject_cast<RVWebViewController*>(messagesStack()->topViewController()); }));
    const QJsonObject other = pageRequest("localhost");
    ASSERT_FALSE(other.isEmpty());
    EXPECT_EQ(other.value("cookie_uid").toInteger(), 0);
    EXPECT_EQ(other.value("ua_uid").toInteger(), 0);
    back();

    ASSERT_TRUE(advanceUntil([&] { return scan->scanner()->status() == YFScanner::StatusRunning; }));
    ASSERT_TRUE(showCode(scan, "取件码 5-2-1107"));
    ASSERT_TRUE(
        advanceUntil([&] { return qobject_cast<UIAlertController*>(scan->presentedViewController()); }));
    auto* alert = qobject_cast<UIAlertController*>(scan->presentedViewController());
    EXPECT_EQ(alert->message(), "取件码 5-2-1107");
    EXPECT_EQ(messagesStack()->topViewController(), scan);
    shoot("text");
}

TEST_F(ScannerEndToEnd, TheScreenOnTheSmallPhone) {
    VirtualTimeScope time;
    DeviceProfile::setCurrent(DeviceProfile::iPhone8());
    launchOnline();
    RVCodeScanController* scan = openScanner();
    ASSERT_NE(scan, nullptr);
    scan->scanner()->setScanSuccessResult({}); // the code stays on screen
    SyntheticCamera::setPicture(qrCodeImage(RVInterfaceConfig::shared().privacyUrl(), 150));
    shoot("screen");
}

class LogPullEndToEnd : public ScannerEndToEnd {
protected:
    void TearDown() override {
        setNetworkStatus(kWifi);
        ScannerEndToEnd::TearDown();
    }
    // The device's network as the reachability monitor would report it (the link to the local
    // server does not depend on it).
    static void setNetworkStatus(int status) {
        RVNetworkReachabilityManager::sharedNetManager().setNetworkStatus(status);
        NotificationCenter::defaultCenter().post(RVNetworkingReachabilityDidChangeNotification, status);
    }
    // Pushes reach the client at once from here on: its link has signed in and synced.
    void launchOnline() {
        ASSERT_NO_FATAL_FAILURE(ScannerEndToEnd::launchOnline());
        setNetworkStatus(kWifi);
        writeOldLogs();
    }
    // Three old daily files beside the one being written; the middle one holds the range asked for.
    void writeOldLogs() {
        const auto logger = RVLoggerManager::getCurrentFileLogger();
        directory = logger->logFileManager()->logsDirectory();
        QDir().mkpath(directory);
        const qint64 now = Clock::nowMs() / 1000;
        for (int daysAgo : {3, 2, 1}) {
            const qint64 start = now - daysAgo * 86400;
            QFile file(QStringLiteral("%1/%2.log").arg(directory).arg(start));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QStringLiteral("lines of %1 days ago\n").arg(daysAgo).toUtf8());
            starts << start;
        }
    }
    QJsonObject pull(const QString& pullId) { return harness.get("logpull?pull_id=" + pullId); }

    static constexpr int kWifi = 1;
    static constexpr int kNoNetwork = 0;
    QString directory;
    QList<qint64> starts;
};

TEST_F(LogPullEndToEnd, APushedPullUploadsTheFileOfItsRangeAfterFailedTriesAndReportsIt) {
    VirtualTimeScope time;
    launchOnline();
    harness.post("fail", {{"cmd", "upload"}, {"code", 500}, {"msg", "busy"}, {"times", 2}});
    const qint64 middle = starts[1];
    const QJsonObject asked =
        harness.post("logpull", {{"uid", kUid}, {"stime", middle + 600}, {"etime", middle + 900}});
    ASSERT_TRUE(asked.value("delivered").toBool());
    const QString pullId = asked.value("pull_id").toString();

    ASSERT_TRUE(advanceUntil([&] { return !pull(pullId).value("reports").toArray().isEmpty(); }, 60));
    const QJsonArray reports = pull(pullId).value("reports").toArray();
    ASSERT_EQ(reports.size(), 1);
    const QJsonObject report = reports[0].toObject();
    EXPECT_EQ(report.value("file_name").toString(), RVDateHelper::dateWithTimestamp(middle, 0));
    const QUrl uploaded(report.value("file_url").toString());
    EXPECT_EQ(harness.http("GET", uploaded.path()).body, QByteArray("lines of 2 days ago\n"));

    // Done: the manager leaves the uploading state and the queue is empty.
    ASSERT_TRUE(
        advanceUntil([] { return !RVLogManager::sharedLogManager().currentLogItem().has_value(); }, 20));
    EXPECT_TRUE(RVLogManager::sharedLogManager().readQueue().isEmpty());

    // No log line carries the session id.
    const QString session = RVAccountManager::currentAccount()->sessionId;
    ASSERT_FALSE(session.isEmpty());
    Log::flush();
    for (const QString& name : QDir(directory).entryList(QDir::Files)) {
        QFile file(directory + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains(session.toUtf8())) << name.toStdString();
    }
}

TEST_F(LogPullEndToEnd, UploadsThatKeepFailingAreGivenUpAndAQueuedPullWaitsItsTurn) {
    VirtualTimeScope time;
    launchOnline();
    harness.post("fail", {{"cmd", "upload"}, {"code", 500}, {"msg", "busy"}, {"times", 100}});
    const QJsonObject first =
        harness.post("logpull", {{"uid", kUid}, {"stime", starts[0] + 10}, {"etime", starts[0] + 20}});
    ASSERT_TRUE(
        advanceUntil([] { return RVLogManager::sharedLogManager().currentLogItem().has_value(); }, 20));
    // Asked while the first waits for a retry: queued behind it, no work of its own. The push
    // travels the real link, so wait for it to be queued rather than for a fixed time.
    const QJsonObject second =
        harness.post("logpull", {{"uid", kUid}, {"stime", starts[2] + 10}, {"etime", starts[2] + 20}});
    ASSERT_TRUE(advanceUntil([] { return RVLogManager::sharedLogManager().readQueue().size() == 2; }, 10));
    EXPECT_EQ(RVLogManager::sharedLogManager().currentLogItem()->pullId, first.value("pull_id").toString());

    // Ten tries of each file (minutes of delays), then the next request, then nothing is left.
    // Whole-second steps: the delays are whole seconds, and the uploads fail at once.
    ASSERT_TRUE(
        advanceUntil([] { return RVLogManager::sharedLogManager().readQueue().isEmpty(); }, 600, 1.0));
    EXPECT_FALSE(RVLogManager::sharedLogManager().currentLogItem().has_value());
    EXPECT_TRUE(pull(first.value("pull_id").toString()).value("reports").toArray().isEmpty());
    EXPECT_TRUE(pull(second.value("pull_id").toString()).value("reports").toArray().isEmpty());
}

TEST_F(LogPullEndToEnd, APullAskedForWhileTheLinkIsDownIsDoneOnceItIsBack) {
    VirtualTimeScope time;
    launchOnline();
    ASSERT_EQ(harness.post("disconnect", {{"uid", kUid}}).value("closed").toInt(), 1);
    const QJsonObject asked =
        harness.post("logpull", {{"uid", kUid}, {"stime", starts[1] + 10}, {"etime", starts[1] + 20}});
    EXPECT_FALSE(asked.value("delivered").toBool());

    // The link comes back by itself; the server hands over what waited for it.
    ASSERT_TRUE(advanceUntil(
        [&] { return !pull(asked.value("pull_id").toString()).value("reports").toArray().isEmpty(); }, 60));
    EXPECT_TRUE(pull(asked.value("pull_id").toString()).value("delivered").toBool());
}

TEST_F(LogPullEndToEnd, APullThatMeetsNoNetworkWaitsForItWithoutSpendingItsTries) {
    VirtualTimeScope time;
    launchOnline();
    setNetworkStatus(kNoNetwork);
    harness.post("fail", {{"cmd", "upload"}, {"code", 500}, {"msg", "offline"}, {"times", 100}});
    const QString pullId =
        harness.post("logpull", {{"uid", kUid}, {"stime", starts[1] + 10}, {"etime", starts[1] + 20}})
            .value("pull_id")
            .toString();
    ASSERT_TRUE(
        advanceUntil([] { return RVLogManager::sharedLogManager().currentLogItem().has_value(); }, 20));

    // Twice as long as ten tries take (a minute of delays): the pull is still there, waiting.
    advanceFor(120, 1.0); // the retry delays are whole seconds
    ASSERT_EQ(RVLogManager::sharedLogManager().readQueue().size(), 1);
    EXPECT_EQ(RVLogManager::sharedLogManager().readQueue().first().pullId, pullId);
    EXPECT_TRUE(pull(pullId).value("reports").toArray().isEmpty());

    harness.post("fail", {{"cmd", "upload"}, {"times", 0}});
    setNetworkStatus(kWifi);
    ASSERT_TRUE(advanceUntil([&] { return !pull(pullId).value("reports").toArray().isEmpty(); }, 30));
    ASSERT_TRUE(advanceUntil([] { return RVLogManager::sharedLogManager().readQueue().isEmpty(); }, 20));
}
