/*
 * Gives the login tests a signed-out client and the means to drive it: finders for the screens now
 * showing, and helpers that enter numbers and codes as real key and mouse events. The finders look
 * at the live controllers on each call and return null while their screen is absent, so tests can
 * poll them in advanceUntil. SetUp and TearDown both reset the shared carrier service, so no
 * script passes from one test to the next.
 */
#include "LoginFixture.h"

#include "CarrierLoginService.h"
#include "Clock.h"
#include "KTCodeSplitInputView.h"
#include "MessagingAppApi.h"
#include "ProgressHUD.h"
#include "RVAutoLoginController.h"
#include "RVCountDownButton.h"
#include "RVLoginAccountController.h"
#include "RVShareManager.h"
#include "UINavigationController.h"
#include "UIWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace testing_support;

void LoginFixture::SetUp() {
    ShellFixture::SetUp();
    CarrierLoginService::shared().reset();
    agreeToPrivacyPolicy();
    // The system opens the client with the messaging app's answer, as the app delegate passes it on.
    MessagingAppApi::setOpenURLInApplication([](const QUrl& url) {
        RVShareManager::shareManagerHandleOpenURL(url, QStringLiteral("messagingApp"));
    });
}

void LoginFixture::TearDown() {
    ShellFixture::TearDown();
    CarrierLoginService::shared().reset();
    MessagingAppApi::setOpenURLInApplication({});
}

// Null once the root is no longer a navigation controller, as after sign-in; value(0) also copes
// with an empty stack.
RVAutoLoginController* LoginFixture::autoLogin() const {
    auto* navigation = qobject_cast<UINavigationController*>(root());
    return navigation ? qobject_cast<RVAutoLoginController*>(navigation->viewControllers().value(0))
                      : nullptr;
}

// The service may still hold a page that is not on screen, so it counts only while its navigation
// controller is presented.
CarrierAuthPageController* LoginFixture::carrierPage() const {
    auto* page = CarrierLoginService::shared().authorizationPage();
    return page && page->navigationController() && page->navigationController()->presentingViewController()
               ? page
               : nullptr;
}

// Follows the chain of presented controllers to its end, which finds the screen both when
// presented by itself and when pushed over the carrier page.
RVLoginAccountController* LoginFixture::phoneLogin() const {
    UIViewController* top = presented();
    while (top && top->presentedViewController()) {
        top = top->presentedViewController();
    }
    auto* navigation = qobject_cast<UINavigationController*>(top);
    return navigation ? qobject_cast<RVLoginAccountController*>(navigation->topViewController()) : nullptr;
}

// False when the typed number leaves the button disabled, or when the countdown does not start in
// time.
bool LoginFixture::requestSmsCode(RVLoginAccountController* screen, const QString& phone) {
    screen->phoneField()->clear();
    QTest::keyClicks(screen->phoneField(), phone);
    if (!screen->countBtn()->isEnabled()) {
        return false;
    }
    QTest::mouseClick(screen->countBtn(), Qt::LeftButton);
    return advanceUntil([screen] { return screen->countBtn()->isCounting(); });
}

void LoginFixture::typeCode(RVLoginAccountController* screen, const QString& code) {
    screen->codeView()->becomeResponder();
    QTest::keyClicks(screen->codeView()->findChild<QLineEdit*>(), code);
}

QString LoginFixture::issuedCode(const QString& phone) {
    return harness.get(QStringLiteral("verification?phone=") + phone)
        .value(QStringLiteral("code"))
        .toString();
}

void LoginFixture::settle() {
    Clock::advance(1.0);
    processEvents();
}

QString LoginFixture::hudText(QWidget* host) {
    ProgressHUD* hud = host ? ProgressHUD::HUDForView(host) : nullptr;
    if (!hud) {
        return {};
    }
    // Trimming drops the joining space when either label is empty.
    return (hud->label()->text() + QLatin1Char(' ') + hud->detailsLabel()->text()).trimmed();
}
