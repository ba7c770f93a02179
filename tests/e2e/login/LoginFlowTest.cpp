// Signing in end to end: one-tap login, the fall-back to the phone login, and the failures.
#include "LoginFixture.h"

#include "AppDelegate.h"
#include "CarrierLoginService.h"
#include "Clock.h"
#include "KTCodeSplitInputView.h"
#include "RVAccountManager.h"
#include "RVAutoLoginController.h"
#include "RVCountDownButton.h"
#include "RVGradientButton.h"
#include "RVIMClientManager.h"
#include "RVInterfaceConfig.h"
#include "RVLoginAccountController.h"
#include "RVTabBarController.h"
#include "RVWebViewController.h"
#include "UIAlertController.h"
#include "UINavigationController.h"
#include "UINavigationItem.h"
#include "UIWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace testing_support;

namespace {

CarrierLoginService& carrier() {
    return CarrierLoginService::shared();
}

// Starts from a default script each time, so a call replaces the previous script entirely: a
// setting that should stay has to be made again.
void scriptCarrier(const std::function<void(CarrierLoginService::Script&)>& change) {
    CarrierLoginService::Script script;
    change(script);
    carrier().setScript(script);
}

} // namespace

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class LoginFlow : public LoginFixture {};

TEST_F(LoginFlow, OneTapLoginSignsInAndShowsTheTabBar) {
    // Opened before the launch, so that the client's waits run on the test clock from the start.
    VirtualTimeScope time;
    launch();
    ASSERT_NE(autoLogin(), nullptr);
    EXPECT_EQ(carrierPage(), nullptr); // the pre-login is still with the carrier
    ASSERT_TRUE(advanceUntil([&] { return carrierPage() != nullptr; }));
    // The page has to finish its transition before its geometry is measured and its button
    // clicked.
    settle();
    auto* page = carrierPage();
    EXPECT_EQ(page->numberLabel()->text(), "138****0001");
    auto* other = page->view()->findChild<QWidget*>("otherNumberButton");
    ASSERT_NE(other, nullptr);
    const int pageCentre = page->view()->height() / 2;
    // QRect::center rounds down for even heights: top 100 and height 50 give 124, though the
    // middle is 125, hence the added 1. The button centres lie 44 above and 14 below the middle of
    // the page, 58 apart.
    EXPECT_EQ(page->loginButton()->geometry().center().y() + 1, pageCentre - 44);
    EXPECT_EQ(other->geometry().center().y() + 1, pageCentre + 14);
    processEvents();
    saveScreenshot(delegate->window(), "login-one-tap");

    QTest::mouseClick(page->loginButton(), Qt::LeftButton);
    ASSERT_TRUE(advanceUntil([&] { return tabBar() != nullptr; }));
    EXPECT_EQ(RVAccountManager::currentUid(), kUid);
    // Exactly one: a single tap must not send the login twice.
    EXPECT_EQ(requests(RVAutoLoginController::kLoginInterface).size(), 1);
    EXPECT_EQ(presented(), nullptr);
    EXPECT_EQ(carrierPage(), nullptr);
}

// The agreement links of the one-tap login open the platform's pages in the web page the screen
// registry makes; any other address is left to the link itself.
TEST_F(LoginFlow, TheOneTapAgreementLinksOpenThePlatformsPages) {
    VirtualTimeScope time;
    launch();
    RVAutoLoginController* screen = autoLogin();
    ASSERT_NE(screen, nullptr);
    // True leaves the address to the link itself; false, as expected in the loop below, means the
    // screen has dealt with it.
    EXPECT_TRUE(screen->shouldInteractWithURL(QUrl("https://example.test/")));
    const struct {
        const char* link;
        const char* path;
    } links[] = {{"privateProtocol", "/about/privacyProtocol.htm"},
                 {"userProtocol", "/about/userAgreement.htm"}};
    for (const auto& link : links) {
        SCOPED_TRACE(link.link);
        EXPECT_FALSE(screen->shouldInteractWithURL(QUrl(link.link)));
        settle();
        auto* web = qobject_cast<RVWebViewController*>(screen->navigationController()->topViewController());
        ASSERT_NE(web, nullptr);
        EXPECT_EQ(web->url(), RVInterfaceConfig::shared().webSiteUrl(link.path));
        // Goes back without animation, so the next link is opened from the same starting screen.
        screen->navigationController()->popViewController(false);
        settle();
    }
}

// Signing out while the contact sync still waits for its branch list: the late answer belongs to
// the ended session and must neither ask for pages nor raise the another-device alert.
TEST_F(LoginFlow, SigningOutDuringTheContactSyncLeavesNothingBehind) {
    VirtualTimeScope time;
    const QString branches = QStringLiteral("customer.getSellerCustomerGroupList");
    // The server holds the answer on the test clock: it comes only when the test moves time past
    // the hold, after the sign-out has finished, and before the request's own 20 s time-out.
    constexpr double kHoldSeconds = 15;
    // Has to be in place before the launch, since the sync asks for the branch list soon after
    // sign-in.
    harness.post("delay", {{"cmd", branches}, {"seconds", kHoldSeconds}});
    launch();
    ASSERT_TRUE(advanceUntil([&] { return carrierPage() != nullptr; }));
    settle();
    QTest::mouseClick(carrierPage()->loginButton(), Qt::LeftButton);
    ASSERT_TRUE(advanceUntil([&] { return tabBar() != nullptr; }));
    // In real time only, so that the hold does not start running out before the sign-out.
    ASSERT_TRUE(waitFor([&] { return requests(branches).size() == 1; }));
    // The wait above passed in real time without moving the test clock, so the hold is measured
    // from about when the request arrived.
    const qint64 heldSince = Clock::nowMs();

    RVIMClientManager::shared().logout();
    ASSERT_TRUE(advanceUntil([&] { return autoLogin() != nullptr; }));
    ASSERT_EQ(RVAccountManager::currentAccount(), nullptr);
    // Guards the premise of the test: had signing out used up the 15 test seconds, the answer
    // would have met a live session and the checks below would prove nothing.
    ASSERT_LT(Clock::nowMs() - heldSince, qint64(kHoldSeconds * 1000))
        << "the answer came before the sign-out";
    // Moves to 15.5 s in steps of 0.1 s, handling events between them, so that the hold expires
    // and its consequences can run in order.
    while (Clock::nowMs() - heldSince < qint64((kHoldSeconds + 0.5) * 1000)) {
        Clock::advance(0.1);
        processEvents();
    }
    // The late answer travels in real time; whatever it could start would have started by now.
    waitFor([] { return false; }, 1500);
    // One more test second for work the answer may have put on a timer, followed by real time for
    // requests that work might send.
    Clock::advance(1);
    waitFor([] { return false; }, 500);
    // The page request that would follow the branch list. None may have reached the server.
    EXPECT_EQ(requests(QStringLiteral("customer.getCustomerSellerList")).size(), 0);
    UIViewController* top = delegate->window()->topPresentedViewController();
    const auto* alert = qobject_cast<UIAlertController*>(top);
    // The title is read only when there is an alert, so the message is also valid for the expected
    // null.
    EXPECT_EQ(alert, nullptr) << "on top: " << (alert ? alert->title().toStdString() : "");
    EXPECT_NE(autoLogin(), nullptr);
    EXPECT_EQ(RVAccountManager::currentAccount(), nullptr);
}

TEST_F(LoginFlow, PreLoginTimeOutFallsBackToThePhoneLoginWhichSignsInWithAnSmsCode) {
    VirtualTimeScope time;
    scriptCarrier([](auto& script) { script.preLoginTimesOut = true; });
    launch();
    // Just short of the carrier's time-out: the phone login must not show early, and the wait
    // below then carries the clock past it.
    Clock::advance(9.9);
    processEvents();
    EXPECT_EQ(phoneLogin(), nullptr);
    ASSERT_TRUE(advanceUntil([&] { return phoneLogin() != nullptr; }));
    settle();
    RVLoginAccountController* screen = phoneLogin();
    // With no carrier page beneath it there is nothing to go back to, so both the return and the
    // back button are off.
    EXPECT_FALSE(screen->enableReturn());
    EXPECT_TRUE(screen->navigationItem()->hidesBackButton());

    QTest::keyClicks(screen->phoneField(), "13800000002");
    // The field groups the digits 3-4-4 for display only; the request checked further down carries
    // the plain eleven digits.
    EXPECT_EQ(screen->phoneField()->text(), "138 0000 0002");
    ASSERT_TRUE(screen->countBtn()->isEnabled());
    QTest::mouseClick(screen->countBtn(), Qt::LeftButton);
    ASSERT_TRUE(advanceUntil([&] { return screen->countBtn()->isCounting(); }));
    EXPECT_EQ(screen->countBtn()->currentTitle(), "剩余60秒");
    // The countdown follows the test clock, so one second takes the title from 60 to exactly 59.
    Clock::advance(1.0);
    EXPECT_EQ(screen->countBtn()->currentTitle(), "剩余59秒");
    EXPECT_FALSE(screen->countBtn()->isEnabled());
    processEvents();
    saveScreenshot(delegate->window(), "login-phone-countdown");
    const QJsonObject sent = requests(RVLoginAccountController::kCodeInterface).at(0).toObject();
    EXPECT_EQ(sent.value("params").toObject().value("phone").toString(), "13800000002");
    EXPECT_EQ(sent.value("params").toObject().value("type").toString(), "0");

    // Ticked before the code is typed, because entering the last digit starts the login with no
    // further button.
    QTest::mouseClick(screen->agreeBtn(), Qt::LeftButton);
    typeCode(screen, issuedCode("13800000002"));
    ASSERT_TRUE(advanceUntil([&] { return tabBar() != nullptr; }));
    EXPECT_EQ(RVAccountManager::currentUid(), 10002);
    EXPECT_EQ(presented(), nullptr);
}

TEST_F(LoginFlow, AnotherNumberFromTheCarrierPageSignsInAndClosesThePage) {
    VirtualTimeScope time;
    launch();
    ASSERT_TRUE(advanceUntil([&] { return carrierPage() != nullptr; }));
    settle();
    auto* other = carrierPage()->view()->findChild<QAbstractButton*>("otherNumberButton");
    ASSERT_NE(other, nullptr);
    QTest::mouseClick(other, Qt::LeftButton);
    ASSERT_TRUE(advanceUntil([&] { return phoneLogin() != nullptr; }));
    settle();
    RVLoginAccountController* screen = phoneLogin();
    ASSERT_NE(screen, nullptr);
    // Here the carrier page lies underneath, so going back is allowed, unlike after a failed
    // pre-login.
    EXPECT_TRUE(screen->enableReturn());
    // The screen is pushed onto the carrier's own navigation controller, so closing that one after
    // sign-in takes both pages away.
    EXPECT_EQ(screen->navigationController(), carrier().authorizationNavigation());

    ASSERT_TRUE(requestSmsCode(screen, "13800000003"));
    QTest::mouseClick(screen->agreeBtn(), Qt::LeftButton);
    typeCode(screen, issuedCode("13800000003"));
    ASSERT_TRUE(advanceUntil([&] { return tabBar() != nullptr; }));
    EXPECT_EQ(RVAccountManager::currentUid(), 10003);
    EXPECT_EQ(carrierPage(), nullptr);
}

TEST_F(LoginFlow, APhoneLoginThatFailsShowsWhyAndLeavesTheScreenReadyToTryAgain) {
    // One way for the phone login to fail, with the text the user must then see.
    struct Case {
        const char* name;
        const char* phone;
        QJsonObject fault; // for the login interface; empty: none
        bool rightCode;
        // Test seconds the failure itself needs; the wait for the message adds 5 to it.
        double waitSeconds;
        const char* shown;
    };
    // The dropped link gets no answer, so its 21 s reach past the request's 20 s time-out; with
    // the margin the wait may run to 26 s. The other two are answered by the server and need no
    // extra time.
    const Case cases[] = {
        {"wrong code", "13800000003", {}, false, 0, "验证码错误"},
        {"server error",
         "13800000004",
         {{"cmd", "tamrino.login.mobileLogin"}, {"code", 500}, {"msg", "服务器开小差了"}},
         true,
         0,
         "服务器开小差了"},
        {"dropped link",
         "13800000005",
         {{"cmd", "tamrino.login.mobileLogin"}, {"drop", true}},
         true,
         21,
         "请求超时，请稍后重试"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualTimeScope time;
        // A failed pre-login leads straight to the phone login, which keeps the carrier page out
        // of these cases.
        scriptCarrier([](auto& script) { script.preLoginCode = 7001; });
        launch();
        ASSERT_TRUE(advanceUntil([&] { return phoneLogin() != nullptr; }));
        settle();
        RVLoginAccountController* screen = phoneLogin();
        ASSERT_TRUE(requestSmsCode(screen, c.phone));
        // The fault names the login command, so the SMS code requested above is issued normally
        // and the login is what fails.
        if (!c.fault.isEmpty()) {
            harness.post("fail", c.fault);
        }
        QTest::mouseClick(screen->agreeBtn(), Qt::LeftButton);
        const QString code = issuedCode(c.phone);
        // The wrong code is the right one plus one, kept to four digits: "0041" gives "0042" and
        // "9999" wraps to "0000", so it can never equal the issued code.
        typeCode(screen,
                 c.rightCode ? code : QString::number((code.toInt() + 1) % 10000).rightJustified(4, '0'));
        // The last digit has already started the login, before the clock moves. Without this
        // check, the false expected afterwards could also mean that no login ever ran.
        ASSERT_TRUE(screen->isLogining());
        QWidget* hudHost = screen->navigationController()->view();
        ASSERT_TRUE(advanceUntil([&] { return hudText(hudHost).contains(c.shown); }, c.waitSeconds + 5));
        EXPECT_FALSE(screen->isLogining());
        // A failure ends the countdown early, so a new code can be asked for at once instead of
        // after the rest of the 60 s.
        EXPECT_FALSE(screen->countBtn()->isCounting());
        EXPECT_TRUE(screen->countBtn()->isEnabled());
        EXPECT_EQ(RVAccountManager::currentUid(), 0);
        EXPECT_NE(autoLogin(), nullptr);
        // Each case gets a client of its own: this one ends here and the next round launches
        // again.
        endProcess();
        Clock::advance(5);
    }
}

TEST_F(LoginFlow, ARefusedTokenShowsTheServersMessageThenTheCarrierPageStartsOver) {
    VirtualTimeScope time;
    // The carrier reports success but hands over a token the server refuses, so the failure comes
    // from the server's answer.
    scriptCarrier([](auto& script) { script.tokenOverride = QStringLiteral("not-a-token"); });
    launch();
    ASSERT_TRUE(advanceUntil([&] { return carrierPage() != nullptr; }));
    settle();
    auto* first = carrierPage();
    // The message appears on the page's own view, so that view is the host to search.
    QWidget* container = first->view();
    QTest::mouseClick(first->loginButton(), Qt::LeftButton);
    ASSERT_TRUE(advanceUntil([&] { return hudText(container).contains("一键登录凭证无效"); }));
    // The page closes after the message, and the next pre-login shows a new one.
    ASSERT_TRUE(advanceUntil([&] { return carrier().preLoginCount() == 2 && carrierPage() != nullptr; }, 8));
    // The count of 2 above is the pre-login at launch plus the one that starts over; neither may
    // have signed anybody in.
    EXPECT_EQ(RVAccountManager::currentUid(), 0);
}

TEST_F(LoginFlow, AuthorisationWithoutTokenShowsAFailureOrStartsOverOnAStalePreLogin) {
    VirtualTimeScope time;
    scriptCarrier([](auto& script) { script.authCode = CarrierLoginService::kAuthCancelled; });
    launch();
    ASSERT_TRUE(advanceUntil([&] { return carrierPage() != nullptr; }));
    settle();
    auto* page = carrierPage();
    QTest::mouseClick(page->loginButton(), Qt::LeftButton);
    ASSERT_TRUE(advanceUntil([&] { return hudText(page->view()).contains("一键登录失败"); }));
    // The same object, not merely some carrier page: the failure must not close and reopen it.
    EXPECT_EQ(carrierPage(), page); // the page stays for another try
    // The first message has to be gone before the second tap, which is then judged by what it
    // causes itself.
    ASSERT_TRUE(advanceUntil([&] { return hudText(page->view()).isEmpty(); }));

    // Changed while the page is open: the next tap gets this answer although the page came from
    // the earlier script.
    scriptCarrier([](auto& script) { script.authCode = CarrierLoginService::kAuthPreLoginInvalid; });
    // Taken before the tap, so that only a pre-login caused by it can raise the count.
    const int preLogins = carrier().preLoginCount();
    QTest::mouseClick(page->loginButton(), Qt::LeftButton);
    // The page closes first; only then does the next pre-login run.
    ASSERT_TRUE(advanceUntil([&] { return carrierPage() == nullptr; }));
    ASSERT_TRUE(advanceUntil([&] { return carrier().preLoginCount() > preLogins; }));
    // Starting over is complete only when a carrier page is showing again, not merely when the
    // pre-login has been counted.
    ASSERT_TRUE(advanceUntil([&] { return carrierPage() != nullptr; }));
    settle();
}
