// Start-up, root choice, forced logout, the crash-loop guard and the messages badge.
#include "ShellFixture.h"

#include "AppDelegate.h"
#include "AppState.h"
#include "CellularDataMonitor.h"
#include "Clock.h"
#include "ConfigApi.h"
#include "CrashReporter.h"
#include "Dispatch.h"
#include "EmbeddedServer.h"
#include "FirstFrameGateOpener.h"
#include "KeyboardManager.h"
#include "MapManager.h"
#include "NoLockDisk.h"
#include "NotificationCenter.h"
#include "Paths.h"
#include "PlatformServer.h"
#include "RVAccountDBHelper.h"
#include "RVAccountManager.h"
#include "RVBootingProtection.h"
#include "RVChatListDBHelper.h"
#include "RVChatListItem.h"
#include "RVContactListDBHelper.h"
#include "RVCustomerServiceWelcome.h"
#include "RVDatabaseManager.h"
#include "RVFileManagerHelper.h"
#include "RVIMClientManager.h"
#include "RVMessageDBHelper.h"
#include "RVMessageItem.h"
#include "RVMessageParserManager.h"
#include "RVNavigationController.h"
#include "RVNetworkConfig.h"
#include "RVNetworkNotifications.h"
#include "RVProtectionController.h"
#include "RVScreenRegistry.h"
#include "RVTabBarController.h"
#include "RVTabRootPlaceholderController.h"
#include "RVUdpNetwork.h"
#include "RemoteNotifications.h"
#include "UIAlertController.h"
#include "UIBarItemYLBadge.h"
#include "UINavigationController.h"
#include "UITabBar.h"
#include "UITabBarItem.h"
#include "UIWindow.h"
#include "UserDefaults.h"
#include "UserNotificationCenter.h"
#include "YLBadge.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTest>

using namespace testing_support;

namespace {

RVMessageItem storedMessage(const QString& guid, quint64 status) {
    RVMessageItem message;
    message.guid = guid;
    message.chatId = 90001;
    message.fromId = 10001;
    message.isMyMsg = true;
    message.status = status;
    message.content = QStringLiteral("未发出的消息");
    return message;
}

UIAlertController* alertOnTop(UIViewController* from) {
    UIViewController* top = from ? from->presentedViewController() : nullptr;
    while (top && top->presentedViewController()) {
        top = top->presentedViewController();
    }
    return qobject_cast<UIAlertController*>(top);
}

} // namespace

class ShellLaunch : public ShellFixture {};

TEST_F(ShellLaunch, SignedInLaunchShowsTabsLogsInMarksUnsentFailedAndCreatesTheServiceChatOnce) {
    VirtualTimeScope time;
    storeSignedInAccount();
    agreeToPrivacyPolicy();
    RVDatabaseManager::openUserDatabaseForUid(kUid);
    for (quint64 status : {1, 2, 3}) {
        RVMessageDBHelper::insertMessage(storedMessage(QStringLiteral("unsent-%1").arg(status), status));
    }
    RVMessageDBHelper::insertMessage(storedMessage(QStringLiteral("sent"), 0));
    RVDatabaseManager::closeUserTableDatabase();

    launch();
    ASSERT_NE(tabBar(), nullptr);
    QStringList titles;
    for (UIViewController* tab : tabBar()->viewControllers()) {
        EXPECT_TRUE(tab->inherits("RVNavigationController"));
        titles << tab->tabBarItem()->title();
    }
    EXPECT_EQ(titles, QStringList({"拿奖金", "找兼职", "消息", "我的"}));
    for (int status = 1; status <= 3; ++status) {
        EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid(QStringLiteral("unsent-%1").arg(status))->status,
                  1u);
    }
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid("sent")->status, 0u);

    ASSERT_TRUE(waitForSignedInLink());
    EXPECT_GE(requests("msg.member.msg.sync").size(), 1);
    ASSERT_TRUE(advanceUntil([] {
        return RVMessageDBHelper::selectMessageWithGuid(RVCustomerServiceWelcome::kWelcomeGuid) != nullptr;
    }));
    const auto welcome = RVMessageDBHelper::selectMessageWithGuid(RVCustomerServiceWelcome::kWelcomeGuid);
    EXPECT_EQ(welcome->content, RVCustomerServiceWelcome::kWelcomeText);
    EXPECT_EQ(welcome->chatId, kService);
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(kService)->unReadCount, 1);
    EXPECT_EQ(RVContactListDBHelper::selectContactWithGroupId(kService, kService)->nickname(), "澜序通客服");
    EXPECT_EQ(RVAccountManager::currentAccountSeller()->serviceUid, "90001");
    EXPECT_EQ(requests("public.getNewVersion").size(), 2); // at loading and at the first activation
    EXPECT_EQ(requests("public.getSplashScreenNew").size(), 1);

    // The next start refreshes the user info again but writes no second welcome.
    endProcess();
    RVAccountManager::exitAccount();
    storeSignedInAccount();
    launch();
    ASSERT_TRUE(advanceUntil([&] { return requests(RVAccountManager::kUserInfoInterface).size() == 2; }));
    ASSERT_TRUE(waitForSignedInLink());
    processEvents();
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(kService)->unReadCount, 1);
    Clock::advance(0.3); // the badge's shape has grown to its text
    processEvents();
    saveScreenshot(delegate->window(), "shell-signed-in-launch");

    // The welcome's unread count sits off the messages icon's top-right corner, wholly inside its
    // tab, although it was set before the tab bar's first layout.
    UITabBarItem* messages = tabBar()->viewControllers().at(2)->tabBarItem();
    YLBadge* badge = yl_badge(messages);
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->text(), "1");
    const QRect icon = messages->imageView()->geometry();
    EXPECT_EQ(badge->pos(), QPoint(icon.x() + icon.width() - 8, icon.y() - 3));
    EXPECT_TRUE(messages->view()->rect().contains(badge->geometry()));
    // Nothing red on the bar's top edge, where a badge left at its unplaced position showed.
    const QImage bar = tabBar()->tabBar()->grab().toImage();
    for (int x = 0; x < bar.width(); ++x) {
        const QColor pixel = bar.pixelColor(x, 0);
        EXPECT_LT(pixel.red() - pixel.green(), 40) << "red at x " << x;
    }
}

// As the program launches: the answers of the link and the web wait for the window's first
// frame, then come with everything they set off.
TEST_F(ShellLaunch, AnswersHeldForTheFirstFrameComeOnceTheWindowHasPaintedIt) {
    storeSignedInAccount();
    agreeToPrivacyPolicy();
    dispatch::holdUntilFirstFrame();
    delegate = std::make_unique<AppDelegate>();
    ASSERT_TRUE(delegate->didFinishLaunchingWithOptions());
    ASSERT_TRUE(waitFor([&] { return requests(RVAccountManager::kUserInfoInterface).size() == 1; }));
    EXPECT_FALSE(waitFor([] { return RVMessageParserManager::shared().parserState() == "1"; }, 1000))
        << "the link signed in before the first frame";
    EXPECT_EQ(RVAccountManager::currentAccountSeller(), nullptr) << "the user info was applied";

    FirstFrameGateOpener opener(delegate->window());
    delegate->window()->update();
    ASSERT_TRUE(waitForSignedInLink());
    ASSERT_TRUE(advanceUntil([] { return RVAccountManager::currentAccountSeller() != nullptr; }));
    EXPECT_FALSE(dispatch::isFirstFrameGateHeld());
}

TEST_F(ShellLaunch, LaunchWithoutAccountShowsTheLoginScreenInANavigationController) {
    VirtualTimeScope time;
    AppState::shared().setApplicationIconBadgeNumber(5);
    launch();
    auto* navigation = qobject_cast<RVNavigationController*>(root());
    ASSERT_NE(navigation, nullptr);
    // The one-tap login screen when it is registered, else its stand-in.
    UIViewController* login = navigation->topViewController();
    ASSERT_NE(login, nullptr);
    EXPECT_TRUE(login->inherits("RVAutoLoginController") ||
                qobject_cast<RVTabRootPlaceholderController*>(login) != nullptr);
    EXPECT_EQ(AppState::shared().applicationIconBadgeNumber(), 0);
    EXPECT_EQ(RVAccountManager::currentAccount(), nullptr);

    // What the start-up set up on the way.
    EXPECT_EQ(CrashReporter::appId(), "0b7d93e5a1");
    EXPECT_EQ(CrashReporter::appVersion(), RVTabBarController::shortVersionString());
    EXPECT_TRUE(MapManager::isStarted());
    EXPECT_TRUE(CellularDataMonitor::shared().isAlertEnabled());
    EXPECT_TRUE(KeyboardManager::shared().shouldResignOnTouchOutside());
    EXPECT_TRUE(RVNetworkConfig::sharedConfig().isSignatureVerification());
    EXPECT_FALSE(RVNetworkConfig::sharedConfig().allowInvalidCertificates());
    EXPECT_TRUE(RemoteNotifications::shared().isRegistered());
}

TEST_F(ShellLaunch, LoginDataThatCannotBeMappedLeavesTheLoginRoot) {
    VirtualTimeScope time;
    launch();
    // What a login screen does with a reply whose user data has no uid.
    RVAccountManager::exitAccount();
    if (RVAccountManager::setupAccountInfo(QVariantMap{{"nickname", "无名"}, {"session_id", "s"}})) {
        NotificationCenter::defaultCenter().post("RVUserDidLoginSuccessNotification");
    }
    processEvents();
    EXPECT_EQ(tabBar(), nullptr);
    EXPECT_EQ(RVAccountDBHelper::selectLoginAccount(), nullptr);

    // Even a posted login success finds no account to sign in.
    NotificationCenter::defaultCenter().post("RVUserDidLoginSuccessNotification");
    processEvents();
    EXPECT_TRUE(root()->inherits("RVNavigationController"));
}

// The server ends the session (nobody signed in elsewhere): the account closes, the alert says
// the sign-in has expired, and the login screen follows.
TEST_F(ShellLaunch, AnEndedSessionClosesTheAccountSaysTheSignInExpiredAndReturnsToLogin) {
    VirtualTimeScope time;
    storeSignedInAccount();
    agreeToPrivacyPolicy();
    launch();
    ASSERT_TRUE(waitForSignedInLink());

    harness.post("kick", {{"uid", kUid}});
    ASSERT_TRUE(advanceUntil([&] { return root() && root()->inherits("RVNavigationController"); }));
    EXPECT_EQ(RVAccountManager::currentAccount(), nullptr);
    EXPECT_EQ(RVAccountDBHelper::selectLoginAccount(), nullptr);
    UIAlertController* alert = alertOnTop(root());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), RVSignInExpiredText);
    EXPECT_EQ(alert->actions().size(), 1);

    // The link reports the logout meanwhile; the alert stays over the new root until it is read.
    advanceFor(1);
    alert = alertOnTop(root());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), RVSignInExpiredText);
    saveScreenshot(delegate->window(), "shell-forced-logout");
    alert->triggerAction(alert->actions().first());
    ASSERT_TRUE(advanceUntil([&] { return alertOnTop(root()) == nullptr; }));
}

// A server started again without the sessions it gave out (a wiped data folder) no longer knows
// the stored one: the person is told the sign-in has expired, not that another device signed in.
TEST_F(ShellLaunch, AServerThatNoLongerKnowsTheSessionSaysTheSignInExpired) {
    VirtualTimeScope time;
    ASSERT_TRUE(
        RVAccountManager::setupAccountInfo(QVariantMap{{"guid", kUid},
                                                       {"session_id", "a-session-of-the-wiped-server"},
                                                       {"user_type", 1},
                                                       {"nickname", "林晓"}}));
    RVAccountManager::sharedAccountManager().clearAccountInfo();
    RVDatabaseManager::closeUserTableDatabase();
    agreeToPrivacyPolicy();
    launch();
    ASSERT_TRUE(advanceUntil([&] { return root() && root()->inherits("RVNavigationController"); }, 30));
    UIAlertController* alert = nullptr;
    ASSERT_TRUE(advanceUntil([&] { return (alert = alertOnTop(root())) != nullptr; }));
    EXPECT_EQ(alert->title(), RVSignInExpiredText);
    EXPECT_NE(alert->title(), AppDelegate::kForcedLogoutText);
    EXPECT_EQ(RVAccountDBHelper::selectLoginAccount(), nullptr);
    saveScreenshot(delegate->window(), "shell-sign-in-expired");
}

// A forced-logout code on a request: the server no longer takes the session; one alert says so.
TEST_F(ShellLaunch, AnOtherDeviceReplyCodeShowsOneAlert) {
    VirtualTimeScope time;
    storeSignedInAccount();
    agreeToPrivacyPolicy();
    launch();
    ASSERT_TRUE(waitForSignedInLink());
    harness.post("fail", {{"cmd", "public.getNewVersion"}, {"code", 100010}, {"msg", "异地登录"}});
    AppState::shared().resignActive();
    AppState::shared().becomeActive();
    ASSERT_TRUE(advanceUntil([&] { return alertOnTop(root()) != nullptr; }));
    ASSERT_TRUE(advanceUntil([&] { return root()->inherits("RVNavigationController"); }));
    processEvents();
    UIAlertController* alert = alertOnTop(root());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), RVSignInExpiredText);
    EXPECT_EQ(qobject_cast<UIAlertController*>(alert->presentingViewController()), nullptr);
}

// The process before this one signed out on its way out, and the server's answer to that logout
// reaches the window only after this launch has signed in again, as a busy machine may deliver
// it: it ends the session it was asked for, never this one.
TEST_F(ShellLaunch, ALogoutAnsweredAfterTheNextSignedInLaunchLeavesThatLaunchSignedIn) {
    VirtualTimeScope time;
    launchSignedIn();
    ASSERT_TRUE(waitForSignedInLink());
    constexpr double kHeldSeconds = 5; // within the client's wait for the answer
    harness.post("delay", {{"cmd", "logout"}, {"seconds", kHeldSeconds}});
    TearDown();
    SetUp();
    launchSignedIn();
    ASSERT_TRUE(waitForSignedInLink());
    harness.post("delay", {{"cmd", "logout"}, {"seconds", 0}});

    advanceFor(kHeldSeconds + 1);
    // The link hands on what the server wrote in order: once a reply written after the held
    // answer has come, the answer has come too.
    bool answered = false;
    RVUdpNetwork::shared().reqWithInterface(
        "public.getNewVersion", {},
        [&](unsigned int, int, const QString&, const QVariant&) { answered = true; });
    ASSERT_TRUE(advanceUntil([&] { return answered; }));
    EXPECT_NE(tabBar(), nullptr) << "the window's root is "
                                 << (root() ? root()->metaObject()->className() : "nothing");
    EXPECT_EQ(RVAccountManager::currentUid(), kUid);
    EXPECT_NE(RVAccountDBHelper::selectLoginAccount(), nullptr);
    EXPECT_EQ(ConfigApi::values().uid, quint32(kUid)) << "the link no longer speaks for the user";
    EXPECT_EQ(RVMessageParserManager::shared().parserState().toStdString(), "1");
}

class ShellStoreTrouble : public ShellFixture {
protected:
    UIAlertController* alertTitled(const QString& title) {
        UIAlertController* alert = nullptr;
        advanceUntil([&] {
            alert = alertOnTop(root());
            return alert && alert->title() == title;
        });
        return alert && alert->title() == title ? alert : nullptr;
    }
    static void writeGarbage(const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'z'));
    }
};

TEST_F(ShellStoreTrouble, ADamagedChatStoreIsReplacedAndTheUserIsToldOnce) {
    VirtualTimeScope time;
    storeSignedInAccount();
    agreeToPrivacyPolicy();
    writeGarbage(RVFileManagerHelper::documentsDirectoryWithUid(kUid) + QStringLiteral("/UserDB"));

    launch();
    UIAlertController* alert = alertTitled(AppDelegate::kUserStoreRecoveredText);
    ASSERT_NE(alert, nullptr);
    EXPECT_NE(tabBar(), nullptr); // still signed in
    advanceFor(1);                // the alert's presentation runs to its end
    saveScreenshot(delegate->window(), "shell-store-recovered");
    alert->triggerAction(alert->actions().first());
    ASSERT_TRUE(waitForSignedInLink());
    EXPECT_EQ(QDir(RVFileManagerHelper::documentsDirectoryWithUid(kUid))
                  .entryList({QStringLiteral("UserDB.damaged-*")}, QDir::Files)
                  .size(),
              1);

    endProcess();
    // A new process starts once the old one is gone. Here the link outlives the process, so its
    // sign-out must have come back first; a late one would land in the next start.
    QObject context;
    bool signedOut = false;
    NotificationCenter::defaultCenter().addObserver(RVUserDidUDPExistSuccessNotification, &context,
                                                    [&signedOut](const Notification&) { signedOut = true; });
    RVIMClientManager::shared().logout();
    ASSERT_TRUE(advanceUntil([&] { return signedOut; }));
    RVDatabaseManager::closeUserTableDatabase();
    launch();
    advanceFor(2);
    // The fresh store is sound: nothing more to say.
    const UIAlertController* late = alertOnTop(root());
    EXPECT_EQ(late, nullptr) << (late ? late->title().toStdString() : "");
}

TEST_F(ShellStoreTrouble, AChatStoreDamagedAtStartGetsItsWholeHistoryBack) {
    VirtualTimeScope time;
    qint64 newest = 0;
    for (int i = 1; i <= 12; ++i) {
        harness.post(QStringLiteral("push"), {{"uid", kUid},
                                              {"from", kService},
                                              {"type", 0},
                                              {"content", QStringLiteral("历史 %1").arg(i)},
                                              {"guid", QStringLiteral("hist-%1").arg(i)}});
    }
    for (const QJsonValue& stored :
         harness.get(QStringLiteral("messages?uid=%1").arg(kUid)).value("messages").toArray()) {
        newest = std::max(newest, stored.toObject().value("version").toInteger());
    }
    ASSERT_GT(newest, 0);
    // An earlier run synced all of it; then the file went bad while the client was not running.
    storeSignedInAccount();
    agreeToPrivacyPolicy();
    UserDefaults::standard().setString(QStringLiteral("kSyncConfirmedVersionKey_%1").arg(kUid),
                                       QString::number(newest));
    UserDefaults::standard().synchronize();
    writeGarbage(RVFileManagerHelper::documentsDirectoryWithUid(kUid) + QStringLiteral("/UserDB"));

    launch();
    ASSERT_TRUE(waitForSignedInLink());
    EXPECT_TRUE(advanceUntil([] {
        return RVMessageDBHelper::selectMessageWithGuid("hist-1") != nullptr &&
               RVMessageDBHelper::selectMessageWithGuid("hist-12") != nullptr;
    }));
    const QJsonArray syncs = requests(QStringLiteral("msg.member.msg.sync"));
    ASSERT_FALSE(syncs.isEmpty());
    EXPECT_EQ(syncs.first().toObject().value("params").toObject().value("max_ver").toString(), "0");
}

TEST_F(ShellStoreTrouble, AGarbageAccountStoreEndsAtTheLoginScreenWithAReason) {
    VirtualTimeScope time;
    storeSignedInAccount();
    agreeToPrivacyPolicy();
    RVDatabaseManager::sharedManager().closeCommonDB();
    writeGarbage(RVFileManagerHelper::pathForDocumentsDirectory() + QStringLiteral("/CommonDB"));

    launch();
    EXPECT_TRUE(root()->inherits("RVNavigationController"));
    UIAlertController* alert = alertTitled(AppDelegate::kCommonStoreRecoveredText);
    ASSERT_NE(alert, nullptr);
    advanceFor(1); // the login page asked to come meanwhile, and was refused under the alert

    alert->triggerAction(alert->actions().first());
    const auto loginPageShown = [this] {
        auto* navigation = qobject_cast<UINavigationController*>(root());
        UIViewController* top = navigation ? navigation->topViewController() : nullptr;
        UIViewController* shown = top ? top->presentedViewController() : nullptr;
        return shown && !qobject_cast<UIAlertController*>(shown);
    };
    EXPECT_TRUE(advanceUntil(loginPageShown));
}

TEST_F(ShellStoreTrouble, AHomeThatCannotBeWrittenSaysSoInsteadOfASilentLoginScreen) {
    VirtualTimeScope time;
    agreeToPrivacyPolicy();
    // A file where the documents folder should be: nothing can be stored, even by root.
    const QString documents = RVFileManagerHelper::pathForDocumentsDirectory();
    QDir(documents).removeRecursively();
    writeGarbage(documents);

    launch();
    EXPECT_TRUE(root()->inherits("RVNavigationController"));
    EXPECT_NE(alertTitled(AppDelegate::kStoreUnwritableText), nullptr);
    advanceFor(1);
    saveScreenshot(delegate->window(), "shell-store-unwritable");
}

// A home on a file system that refuses every lock, as a network mount without its lock service:
// the account stored there opens, so whoever signed in is still signed in, and nothing says the
// data cannot be kept.
class ShellOnAHomeWithoutLocks : public ShellStoreTrouble {
protected:
    void SetUp() override {
        if (!disk.error().isEmpty()) {
            GTEST_SKIP() << disk.error().toStdString();
        }
        ShellStoreTrouble::SetUp();
    }

    NoLockDisk disk{NoLockDisk::Refuses::EveryLock};
    TempHome homeWithoutLocks{disk.path()};
};

TEST_F(ShellOnAHomeWithoutLocks, ThePersonWhoSignedInIsStillSignedIn) {
    VirtualTimeScope time;
    storeSignedInAccount();
    agreeToPrivacyPolicy();
    RVDatabaseManager::sharedManager().closeCommonDB(); // what the next process finds: the file

    launch();
    ASSERT_NE(tabBar(), nullptr) << "the window's root is "
                                 << (root() ? root()->metaObject()->className() : "nothing");
    EXPECT_TRUE(waitForSignedInLink());
    const UIAlertController* alert = alertOnTop(root());
    EXPECT_EQ(alert, nullptr) << alert->title().toStdString();
    saveScreenshot(delegate->window(), "shell-home-without-locks");
}

// The same home with the client's own server (a start without --server), which keeps its data in
// the home, without locks too: whoever signed in is still signed in after a restart, their
// session and messages kept by that server.
class ShellWithItsOwnServerOnAHomeWithoutLocks : public ShellOnAHomeWithoutLocks {
protected:
    // Starts the client's own server on the home, as a start without --server does; false, with
    // what the person was told, when it does not start.
    bool startOwnServer() {
        EmbeddedServer::Alerts alerts;
        alerts.offerFreshStart = [this](const QString&) {
            told = QStringLiteral("a fresh start was offered");
            return false;
        };
        alerts.tellCannotStart = [this](DataFault, const QString& reason) { told = reason; };
        QString error;
        ownServer = EmbeddedServer::start(Paths::home() + QStringLiteral("/server-data"), alerts, &error);
        if (!ownServer) {
            return false;
        }
        AppDelegate::configureServer(ownServer->server()->baseUrl());
        control = std::make_unique<ServerHarness>(ServerHarness::Remote{ownServer->server()->baseUrl()});
        return true;
    }
    // The client's process ends, and its server with it; the link's answer to its sign-out comes
    // first, as it would not reach a process that is gone.
    void endProcessAndItsServer() {
        endProcess();
        EXPECT_TRUE(signOutLink()) << "the link did not answer the sign-out";
        // What the next process finds: the files.
        RVAccountManager::sharedAccountManager().clearAccountInfo();
        RVDatabaseManager::closeUserTableDatabase();
        RVDatabaseManager::sharedManager().closeCommonDB();
        control.reset();
        ownServer.reset();
    }
    QStringList guidsTheServerKeeps() {
        QStringList guids;
        for (const QJsonValue& message :
             control->get(QStringLiteral("messages?uid=%1").arg(kUid)).value("messages").toArray()) {
            guids << message.toObject().value("promsgid").toString();
        }
        return guids;
    }

    std::unique_ptr<EmbeddedServer> ownServer;
    std::unique_ptr<ServerHarness> control;
    QString told;
};

TEST_F(ShellWithItsOwnServerOnAHomeWithoutLocks, ThePersonStaysSignedInAcrossARestartWithTheMessagesKept) {
    VirtualTimeScope time;
    ASSERT_TRUE(startOwnServer()) << told.toStdString();
    storeSignedInAccount(kUid, 1, control.get());
    agreeToPrivacyPolicy();
    RVDatabaseManager::sharedManager().closeCommonDB();
    launch();
    ASSERT_NE(tabBar(), nullptr);
    ASSERT_TRUE(waitForSignedInLink());
    control->post(QStringLiteral("push"), {{"uid", kUid},
                                           {"from", kService},
                                           {"type", 0},
                                           {"content", QStringLiteral("重启前的消息")},
                                           {"guid", QStringLiteral("before-restart")}});
    ASSERT_TRUE(
        advanceUntil([] { return RVMessageDBHelper::selectMessageWithGuid("before-restart") != nullptr; }));

    endProcessAndItsServer();
    ASSERT_TRUE(startOwnServer()) << told.toStdString();
    launch();
    ASSERT_NE(tabBar(), nullptr) << "the window's root is "
                                 << (root() ? root()->metaObject()->className() : "nothing");
    ASSERT_TRUE(waitForSignedInLink());
    const QJsonArray logins =
        control->get(QStringLiteral("requests?cmd=link.login")).value(QStringLiteral("requests")).toArray();
    ASSERT_FALSE(logins.isEmpty());
    EXPECT_TRUE(logins.last().toObject().value("params").toObject().value("token_valid").toBool())
        << "the restarted server does not know the session";
    EXPECT_EQ(RVAccountManager::currentUid(), kUid);
    EXPECT_TRUE(guidsTheServerKeeps().contains("before-restart"));
    const auto kept = RVMessageDBHelper::selectMessageWithGuid("before-restart");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->content, QStringLiteral("重启前的消息"));
    const UIAlertController* alert = alertOnTop(root());
    EXPECT_EQ(alert, nullptr) << alert->title().toStdString();
    saveScreenshot(delegate->window(), "shell-own-server-home-without-locks");
}

TEST_F(ShellLaunch, FourQuickCrashesBringTheRepairScreenWhichClearsOnlyAppSettings) {
    VirtualTimeScope time;
    storeSignedInAccount();
    auto& defaults = UserDefaults::standard();
    defaults.setBool("RVUserDefaultsOfPrivacyGuideAgree", true);
    defaults.setString("RVUserDefaultsKeyOfRemoteNotiToken", "abcd");
    defaults.setBool("1.1.9", true);

    // Four launches that end at once; each start reads the settings file anew.
    for (int crash = 0; crash < 4; ++crash) {
        launch();
        ASSERT_NE(tabBar(), nullptr) << crash;
        endProcess();
        RVAccountManager::sharedAccountManager().clearAccountInfo();
        UserDefaults::resetStandard();
    }
    EXPECT_EQ(RVBootingProtection::crashOnLaunchCount(), 3);

    launch();
    auto* navigation = qobject_cast<UINavigationController*>(root());
    ASSERT_NE(navigation, nullptr);
    auto* repair = qobject_cast<RVProtectionController*>(navigation->topViewController());
    ASSERT_NE(repair, nullptr);
    EXPECT_EQ(RVAccountManager::currentAccount(), nullptr); // no root of the app was chosen
    saveScreenshot(delegate->window(), "shell-repair-screen");

    QTest::mouseClick(repair->fixButton(), Qt::LeftButton);
    processEvents();
    const QStringList keys = UserDefaults::standard().allKeys();
    EXPECT_FALSE(keys.contains("RVUserDefaultsOfPrivacyGuideAgree"));
    EXPECT_FALSE(keys.contains("RVUserDefaultsKeyOfRemoteNotiToken"));
    EXPECT_TRUE(keys.contains("1.1.9"));
    ASSERT_NE(tabBar(), nullptr);
    EXPECT_EQ(RVBootingProtection::crashOnLaunchCount(), 0);

    // A launch that lives through its 15 s is no crash.
    endProcess();
    RVAccountManager::sharedAccountManager().clearAccountInfo();
    UserDefaults::resetStandard();
    launch();
    Clock::advance(15);
    endProcess();
    UserDefaults::resetStandard();
    launch();
    EXPECT_EQ(RVBootingProtection::crashOnLaunchCount(), 0);
}

TEST_F(ShellLaunch, MessagesBadgeShowsTheTotalAndUpdatesOnceAfterABurst) {
    VirtualTimeScope time;
    storeSignedInAccount();
    agreeToPrivacyPolicy();
    launch();
    ASSERT_TRUE(waitForSignedInLink());
    UITabBarItem* item = tabBar()->viewControllers().at(2)->tabBarItem();
    const auto setUnread = [](int count) {
        RVChatListItem row;
        row.groupId = 777;
        row.contactId = 777;
        row.unReadCount = count;
        RVChatListDBHelper::insertOrUpdateChatListItem(row);
    };
    RVChatListDBHelper::updateAllChatlistUnReadCountZero();

    struct Case {
        int unread;
        QString shown;
    };
    for (const Case& c : {Case{7, "7"}, Case{100, "99+"}, Case{0, ""}}) {
        setUnread(c.unread);
        NotificationCenter::defaultCenter().post("RVMessageCenterUpdateUnReadCountNoti");
        Clock::advance(0.4);
        processEvents();
        EXPECT_EQ(c.shown.isEmpty() ? QString() : yl_badge(item)->text(), c.shown) << c.unread;
        EXPECT_EQ(yl_badge(item)->isVisible(), !c.shown.isEmpty()) << c.unread;
    }

    // Ten notifications within 0.3 s: the badge follows only 0.4 s after the last one.
    for (int i = 0; i < 10; ++i) {
        setUnread(i + 1);
        NotificationCenter::defaultCenter().post("RVMessageCenterDidReceivedMessageNoti");
        Clock::advance(0.03);
    }
    Clock::advance(0.36); // 0.39 s after the last one
    processEvents();
    EXPECT_FALSE(yl_badge(item)->isVisible());
    Clock::advance(0.02);
    processEvents();
    EXPECT_EQ(yl_badge(item)->text(), "10");
    // Going to the background puts the same total on the application icon.
    AppState::shared().enterBackground();
    processEvents();
    EXPECT_EQ(AppState::shared().applicationIconBadgeNumber(), 10);
    AppState::shared().enterForeground();
    saveScreenshot(delegate->window(), "shell-badge");
}

TEST_F(ShellLaunch, DeviceTokenBackgroundBadgeAndOpenedUrls) {
    VirtualTimeScope time;
    launch();
    QByteArray token;
    for (int i = 0; i < 32; ++i) {
        token.append(char(i * 8));
    }
    RemoteNotifications::shared().injectDeviceToken(token);
    processEvents();
    const QString stored = UserDefaults::standard().stringForKey("RVUserDefaultsKeyOfRemoteNotiToken");
    EXPECT_EQ(stored.size(), 64);
    EXPECT_EQ(stored, QString::fromLatin1(token.toHex()));
    EXPECT_TRUE(stored.startsWith("0008101820"));

    EXPECT_EQ(UserNotificationCenter::current().requestedOptions(), 15);
    EXPECT_EQ(UserNotificationCenter::current().deliverInForeground({{"aps", QVariantMap()}}), 7);
    RemoteNotifications::shared().injectDeviceToken(QStringLiteral("not a token"));
    processEvents();
    EXPECT_EQ(UserDefaults::standard().stringForKey("RVUserDefaultsKeyOfRemoteNotiToken"), stored);

    AppState::shared().setApplicationIconBadgeNumber(3);
    AppState::shared().enterBackground();
    processEvents();
    EXPECT_EQ(AppState::shared().applicationIconBadgeNumber(), 0);
    AppState::shared().enterForeground();

    int handed = 0;
    AppDelegate::setOpenURLHandler([&](const QUrl&, const QString&) {
        ++handed;
        return true;
    });
    EXPECT_TRUE(delegate->openURL(QUrl("myapp://safepay/?result=1")));
    EXPECT_EQ(handed, 0);
    EXPECT_TRUE(delegate->openURL(QUrl("wx1234://oauth?code=1"), "com.other.app"));
    EXPECT_EQ(handed, 1);
    AppDelegate::setOpenURLHandler({});

    QList<QUrl> links;
    AppDelegate::setUniversalLinkHandler([&](const QUrl& url) { links << url; });
    EXPECT_TRUE(delegate->continueUserActivity(QUrl(AppDelegate::universalLinkPrefix() + "share")));
    EXPECT_TRUE(delegate->continueUserActivity(QUrl("https://elsewhere.example/vesk/share")));
    EXPECT_EQ(links.size(), 1);
    AppDelegate::setUniversalLinkHandler({});
}
