/*
 * Plays the start and end of a client process inside one test process. SetUp points the client at
 * the case's own server, launch() builds the application delegate, and endProcess() destroys it;
 * the shared managers outlive the delegate, so TearDown signs out and resets them by hand. The
 * waiting helpers alternate event processing with small steps of the virtual clock, so timers come
 * due without real waiting while threads and the server still get real time.
 */
#include "ShellFixture.h"

#include "AppDelegate.h"
#include "AppState.h"
#include "Clock.h"
#include "NotificationCenter.h"
#include "RVAccountManager.h"
#include "RVContactItem.h"
#include "RVControllerPushHelper.h"
#include "RVDatabaseManager.h"
#include "RVIMClientManager.h"
#include "RVMessageParserManager.h"
#include "RVNetworkNotifications.h"
#include "RVNetworkReachabilityManager.h"
#include "RVPrivacyPolicyAlertController.h"
#include "RVTabBarController.h"
#include "RemoteNotifications.h"
#include "UINavigationController.h"
#include "UIWindow.h"
#include "UrlOpener.h"
#include "UserDefaults.h"
#include "UserNotificationCenter.h"
#include "WQMT_BaseChatController.h"

using namespace testing_support;

void ShellFixture::SetUp() {
    RVDatabaseManager::sharedManager().closeCommonDB();
    AppDelegate::configureServer(harness.baseUrl());
    UrlOpener::shared().reset();
    // An empty handler, so that a case which reaches the policy's terminate path does not end the
    // test program.
    RVPrivacyPolicyAlertController::setTerminateHandler([](int) {});
}

// The delegate goes first, while the managers its screens use are still signed in. The parser is
// drained before the last events are processed, so what its work queued is delivered before the
// resets, and the database closes last.
void ShellFixture::TearDown() {
    endProcess();
    RVIMClientManager::shared().logout();
    RVAccountManager::exitAccount();
    RVMessageParserManager::shared().waitUntilIdle();
    processEvents();
    RemoteNotifications::shared().reset();
    UserNotificationCenter::current().reset();
    RVDatabaseManager::sharedManager().closeCommonDB();
}

void ShellFixture::storeSignedInAccount(int uid, int userType, ServerHarness* server) {
    const QString session = (server ? *server : harness).issueSession(uid);
    ASSERT_TRUE(RVAccountManager::setupAccountInfo(
        QVariantMap{{"guid", uid}, {"session_id", session}, {"user_type", userType}, {"nickname", "林晓"}}));
    // What the next process finds: the row only.
    RVAccountManager::sharedAccountManager().clearAccountInfo();
    RVDatabaseManager::closeUserTableDatabase();
}

void ShellFixture::agreeToPrivacyPolicy() {
    UserDefaults::standard().setBool(RVPrivacyPolicyAlertController::kAgreeKey, true);
}

// The new delegate is constructed before an old one still held is destroyed, so a second start
// needs endProcess() first.
void ShellFixture::launch() {
    delegate = std::make_unique<AppDelegate>();
    ASSERT_TRUE(delegate->didFinishLaunchingWithOptions());
    AppState::shared().becomeActive();
    processEvents();
}

void ShellFixture::launchSignedIn() {
    storeSignedInAccount();
    agreeToPrivacyPolicy();
    launch();
    ASSERT_NE(tabBar(), nullptr) << "the window's root is "
                                 << (root() ? root()->metaObject()->className() : "nothing");
}

// Needs the tab bar as the window's root. The reachability status is set before the notification
// is posted, so an observer that asks the manager reads the new value.
void ShellFixture::openMessagesTab(double settleSeconds) {
    ASSERT_TRUE(waitForSignedInLink());
    RVNetworkReachabilityManager::sharedNetManager().setNetworkStatus(2);
    NotificationCenter::defaultCenter().post(RVNetworkingReachabilityDidChangeNotification, 2);
    tabBar()->setSelectedIndex(RVTabBarController::kMessagesTabIndex);
    settle(settleSeconds);
    ASSERT_NE(messagesStack(), nullptr);
}

void ShellFixture::launchOnMessagesTab(double settleSeconds) {
    launchSignedIn();
    // A failed ASSERT returns only from the function it stands in; without this check a failed
    // launch would go on to a null tab bar.
    if (!HasFatalFailure()) {
        openMessagesTab(settleSeconds);
    }
}

WQMT_BaseChatController* ShellFixture::openChatWith(qint64 peer, double settleSeconds) {
    UINavigationController* stack = messagesStack();
    if (!stack) {
        return nullptr;
    }
    RVContactItem contact;
    contact.contactId = peer;
    contact.groupId = peer;
    contact.setNickname(QStringLiteral("客服"));
    RVControllerPushHelper::chatViewCtlWithContactItem(contact, stack, false);
    settle(settleSeconds);
    // Null too when the screen on top is of another class.
    return qobject_cast<WQMT_BaseChatController*>(stack->topViewController());
}

void ShellFixture::endProcess() {
    delegate.reset();
    processEvents();
}

bool ShellFixture::signOutLink() {
    QObject context;
    bool answered = false;
    // Observed before logout() is called, so an answer posted during the call is not missed.
    for (const QString& outcome : {RVUserDidUDPExistSuccessNotification, RVUserDidUDPExistFailNotification}) {
        NotificationCenter::defaultCenter().addObserver(
            outcome, &context, [&answered](const Notification&) { answered = true; });
    }
    RVIMClientManager::shared().logout();
    advanceUntil([&] { return answered; });
    // The observers write to a local variable, so they must be gone before this returns, also when
    // no answer came.
    NotificationCenter::defaultCenter().removeObserver(&context);
    return answered;
}

UIViewController* ShellFixture::root() const {
    return delegate ? delegate->window()->rootViewController() : nullptr;
}

RVTabBarController* ShellFixture::tabBar() const {
    return qobject_cast<RVTabBarController*>(root());
}

UIViewController* ShellFixture::presented() const {
    return root() ? root()->presentedViewController() : nullptr;
}

UINavigationController* ShellFixture::messagesStack() const {
    return tabBar() ? qobject_cast<UINavigationController*>(
                          tabBar()->viewControllers().value(RVTabBarController::kMessagesTabIndex))
                    : nullptr;
}

bool ShellFixture::waitForSignedInLink() {
    return advanceUntil([] { return RVMessageParserManager::shared().parserState() == "1"; });
}

// The condition is tested before the clock moves, so one that already holds costs no virtual time.
// With the defaults, 10 seconds in steps of 0.1 make about 100 rounds, at most some 3 seconds of
// real time, before the final wait.
bool ShellFixture::advanceUntil(const std::function<bool()>& condition, double limitSeconds,
                                double stepSeconds, int realPatienceMs) {
    for (double spent = 0; spent < limitSeconds; spent += stepSeconds) {
        if (waitFor(condition, 30)) {
            return true;
        }
        Clock::advance(stepSeconds);
    }
    return waitFor(condition, realPatienceMs);
}

void ShellFixture::advanceFor(double seconds, double stepSeconds) {
    for (double spent = 0; spent < seconds; spent += stepSeconds) {
        // Never true, so each step spends its full 30 ms.
        waitFor([] { return false; }, 30);
        Clock::advance(stepSeconds);
    }
}

void ShellFixture::settle(double seconds) {
    for (double spent = 0; spent < seconds; spent += 0.1) {
        processEvents();
        Clock::advance(0.1);
    }
    // The last advance may have made timers due; this runs them.
    processEvents();
}

// An answer without the list reads as an empty array, just like no requests.
QJsonArray ShellFixture::requests(const QString& cmd) {
    return harness.get(QStringLiteral("requests?cmd=") + cmd).value(QStringLiteral("requests")).toArray();
}
