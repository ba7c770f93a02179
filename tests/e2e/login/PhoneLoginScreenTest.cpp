// The phone number and code login screen as a person uses it.
#include "AppDelegate.h"
#include "LoginFixture.h"

#include "CarrierLoginService.h"
#include "Clock.h"
#include "DesktopNotifications.h"
#include "DeviceProfile.h"
#include "KTCodeSplitInputView.h"
#include "ProgressHUD.h"
#include "RVCountDownButton.h"
#include "RVGradientButton.h"
#include "RVLoginAccountController.h"
#include "RVWebViewController.h"
#include "ScreenChecks.h"
#include "SoftKeyboard.h"
#include "UIAccessibilityAudit.h"
#include "UIKeyboardNavigation.h"
#include "UINavigationController.h"
#include "UIWindow.h"
#include "UrlOpener.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace testing_support;

// Drives the phone login screen with Qt key and mouse events sent inside the test process, and
// checks what the widgets show and which requests were made. Each test starts a VirtualTimeScope
// and then calls open(), which launches the app under the carrier script from SetUp() and waits
// for the screen; countdowns then pass by moving the clock. Codes the server issued are read back
// with issuedCode(), to be typed in or compared with what is shown. The keyboard suites choose a
// phone before this setup runs and repeat their test on two phones.
class PhoneLoginScreen : public LoginFixture {
protected:
    void SetUp() override {
        LoginFixture::SetUp();
        CarrierLoginService::Script script;
        script.preLoginCode = 7001; // no carrier path: the phone login comes at once
        CarrierLoginService::shared().setScript(script);
    }
    // Gives null when the screen does not appear in time, so callers assert on the result before
    // using it. The screen is looked up again after settling, not kept from the wait.
    RVLoginAccountController* open() {
        launch();
        if (!advanceUntil([&] { return phoneLogin() != nullptr; })) {
            return nullptr;
        }
        settle();
        return phoneLogin();
    }
    int loginRequests() { return requests(RVLoginAccountController::kLoginInterface).size(); }
};

TEST_F(PhoneLoginScreen, TheNumberIsGroupedAsTypedOrPastedAndATwelfthDigitIsRefused) {
    VirtualTimeScope time;
    RVLoginAccountController* screen = open();
    ASSERT_NE(screen, nullptr);
    QLineEdit* field = screen->phoneField();
    field->setFocus();
    // Ten digits group as 3-4-3 and leave the code button off; the eleventh completes 3-4-4 and
    // turns it on.
    QTest::keyClicks(field, "1380000000");
    EXPECT_EQ(field->text(), "138 0000 000");
    EXPECT_FALSE(screen->countBtn()->isEnabled());
    QTest::keyClicks(field, "1");
    EXPECT_EQ(field->text(), "138 0000 0001");
    EXPECT_TRUE(screen->countBtn()->isEnabled());
    EXPECT_TRUE(field->hasFocus()) << "the full number gives up the keyboard, not the focus";
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), "138 0000 000");
    EXPECT_FALSE(screen->countBtn()->isEnabled());

    field->clear();
    // The pasted dashes give way to the field's own spaces. Eleven digits and two spaces make 13
    // characters, so the cursor at 13 is at the end.
    Clipboard::setString("138-0000-0001");
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "138 0000 0001");
    EXPECT_EQ(field->cursorPosition(), 13);

    // A refused digit must leave the cursor alone as well as the text.
    QTest::keyClicks(field, "9");
    EXPECT_EQ(field->text(), "138 0000 0001");
    EXPECT_EQ(field->cursorPosition(), 13);
}

TEST_F(PhoneLoginScreen, EditingTheNumberDuringTheCountdownKeepsTheCodeButtonOff) {
    VirtualTimeScope time;
    RVLoginAccountController* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(requestSmsCode(screen, "13800000002"));
    QLineEdit* field = screen->phoneField();
    field->setFocus();
    // Moves to the end without selecting, so BackSpace removes just the 2 and the 3 completes a
    // different full number.
    field->end(false);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, "3");
    EXPECT_EQ(field->text(), "138 0000 0003");
    // The number is complete again, so it is the running countdown that holds the button off. The
    // narrower width belongs to the countdown, and 105 to the longer title that follows it.
    EXPECT_FALSE(screen->countBtn()->isEnabled());
    EXPECT_EQ(screen->countBtn()->width(), 75);

    Clock::advance(RVLoginAccountController::kCountDownSeconds);
    EXPECT_EQ(screen->countBtn()->currentTitle(), "点击重新获取");
    EXPECT_TRUE(screen->countBtn()->isEnabled());
    EXPECT_EQ(screen->countBtn()->width(), 105);
    // Still the one request from the start: neither the edit nor the end of the countdown asked
    // for another code.
    EXPECT_EQ(requests(RVLoginAccountController::kCodeInterface).size(), 1);
}

TEST_F(PhoneLoginScreen, TheLoginWaitsForARequestedCodeAndTheTickAndAVoiceCodeStartsNoCountdown) {
    VirtualTimeScope time;
    RVLoginAccountController* screen = open();
    ASSERT_NE(screen, nullptr);
    QTest::keyClicks(screen->phoneField(), "13800000005");
    // Four digits are not enough by themselves; without a requested code the login button stays
    // off.
    typeCode(screen, "1234");
    EXPECT_FALSE(screen->loginBtn()->isEnabled());
    EXPECT_FALSE(screen->codeRequested());

    QTest::mouseClick(screen->voiceCodeBtn(), Qt::LeftButton);
    EXPECT_TRUE(screen->codeRequested()); // before the answer
    ASSERT_TRUE(advanceUntil([&] { return hudText(screen->view()).contains("请注意来电"); }));
    EXPECT_FALSE(screen->countBtn()->isCounting());
    // Asking for a code empties the boxes, so the 1234 typed earlier is gone and the issued code
    // starts from the first box.
    EXPECT_TRUE(screen->codeView()->text().isEmpty());
    const QJsonObject sent = requests(RVLoginAccountController::kCodeInterface).at(0).toObject();
    EXPECT_EQ(sent.value("params").toObject().value("type").toString(), "1");

    typeCode(screen, issuedCode("13800000005")); // no tick yet
    EXPECT_FALSE(screen->loginBtn()->isEnabled());
    EXPECT_EQ(loginRequests(), 0);
    // The tick is the last condition to be met, after the code request and the full code, so the
    // button turns on here.
    QTest::mouseClick(screen->agreeBtn(), Qt::LeftButton);
    EXPECT_TRUE(screen->loginBtn()->isEnabled());

    // The two-second delay keeps the first login unanswered while the second press arrives. A
    // single recorded request then shows that the second press sent nothing.
    harness.post("delay", {{"cmd", RVLoginAccountController::kLoginInterface}, {"seconds", 2}});
    QTest::mouseClick(screen->loginBtn(), Qt::LeftButton);
    QTest::mouseClick(screen->loginBtn(), Qt::LeftButton);
    ASSERT_TRUE(advanceUntil([&] { return tabBar() != nullptr; }));
    EXPECT_EQ(loginRequests(), 1);
}

TEST_F(PhoneLoginScreen, TheAgreementLinksOpenThePlatformsPages) {
    VirtualTimeScope time;
    RVLoginAccountController* screen = open();
    ASSERT_NE(screen, nullptr);
    // True leaves the link to the caller; false means the screen dealt with it itself, here by
    // putting a web page on the navigation stack.
    EXPECT_TRUE(screen->shouldInteractWithURL(QUrl("https://example.test/")));
    EXPECT_FALSE(screen->shouldInteractWithURL(QUrl("userProtocol")));
    settle();
    auto* web = qobject_cast<RVWebViewController*>(screen->navigationController()->topViewController());
    ASSERT_NE(web, nullptr);
    EXPECT_TRUE(web->url().endsWith("/mobile/H5/index.html#/pages/other/agreement"));
}

// The screen on the phone the parameter names ("x" or "8").
class PhoneLoginOnPhone : public PhoneLoginScreen, public ::testing::WithParamInterface<const char*> {
protected:
    // The phone is switched before the base setup, so everything set up and launched afterwards
    // sees the chosen profile. The previous one is kept because the current profile is shared by
    // the whole test process.
    void SetUp() override {
        m_before = DeviceProfile::current();
        DeviceProfile::setCurrent(DeviceProfile::named(QString::fromUtf8(GetParam())));
        PhoneLoginScreen::SetUp();
    }
    // The reverse order of SetUp(): the base fixture is taken down while the chosen phone is still
    // current, and the old profile comes back last.
    void TearDown() override {
        PhoneLoginScreen::TearDown();
        DeviceProfile::setCurrent(m_before);
    }
    // The accessible label of the element keyboard navigation is on, used in failure messages to
    // tell where the focus went instead.
    static QString focused() {
        return UIAccessibilityAudit::label(
            UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current()));
    }

private:
    DeviceProfile m_before;
};

// By keyboard alone, on both phones: the 11th digit and the 4th code digit give up the soft
// keyboard but not the focus, so BackSpace mends the last digit and Tab goes on from the field.
class PhoneLoginByKeyboard : public PhoneLoginOnPhone {};

INSTANTIATE_TEST_SUITE_P(Phones, PhoneLoginByKeyboard, ::testing::Values("x", "8"));

TEST_P(PhoneLoginByKeyboard, TheFullNumberAndTheFullCodeGiveUpTheKeyboardButKeepTheFocus) {
    VirtualTimeScope time;
    RVLoginAccountController* screen = open();
    ASSERT_NE(screen, nullptr);
    // Qt reports a focus widget just for the active window, and the keys below are sent to
    // whichever widget has the focus.
    QApplication::setActiveWindow(delegate->window());
    UIKeyboardNavigation::shared().focus({screen->phoneField(), -1});
    QTest::keyClicks(screen->phoneField(), "13800000009");
    settle();
    EXPECT_FALSE(SoftKeyboard::shared().isVisible()) << "the full number gives up the keyboard";
    EXPECT_TRUE(screen->phoneField()->hasFocus()) << focused().toStdString();
    // Sent to the focused widget and not to the phone field by name, so the mended number, its 9
    // replaced by 1, also proves that the focus stayed.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_1);
    settle();
    EXPECT_EQ(screen->phoneField()->text(), "138 0000 0001");

    // On from the field: its clear button, then 获取验证码.
    for (int i = 0; i < 2 && QApplication::focusWidget() != screen->countBtn(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    ASSERT_EQ(QApplication::focusWidget(), screen->countBtn()) << focused().toStdString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(advanceUntil([screen] { return screen->countBtn()->isCounting(); }));
    settle();
    // The button is off while it counts down: the focus goes on to the code, ready to type.
    ASSERT_TRUE(screen->codeView()->isEditing()) << focused().toStdString();
    // Looked up under the mended number ending in 1, the one the request should have carried, not
    // the one typed first.
    const QString code = issuedCode("13800000001");
    QTest::keyClicks(QApplication::focusWidget(), code.left(4));
    settle();
    EXPECT_FALSE(SoftKeyboard::shared().isVisible()) << "the full code gives up the keyboard";
    // May be null when nothing has the focus, hence the test before the ancestor check.
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus && screen->codeView()->isAncestorOf(focus)) << focused().toStdString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    EXPECT_EQ(screen->codeView()->text(), code.left(3)) << "BackSpace after the last digit";
    saveScreenshot(delegate->window(), QStringLiteral("login-keyboard-code-%1").arg(GetParam()));
}

// On both phones, by keyboard with a screen reader listening: the code asked for shows whole, on
// one line, above the number pad; the reader is told it as an alert; and it stays on the
// desktop as a notification, since the demo has no text messages to send it by.
class PhoneLoginOnDevice : public PhoneLoginOnPhone {};

INSTANTIATE_TEST_SUITE_P(Phones, PhoneLoginOnDevice, ::testing::Values("x", "8"));

TEST_P(PhoneLoginOnDevice, TheCodeShowsWholeAboveTheNumberPadIsToldAndStaysOnTheDesktop) {
    VirtualTimeScope time;
    // The notifications are shared between tests. Clearing them before the screen opens lets the
    // count of one at the end speak for this test's code alone.
    DesktopNotifications::shared().reset();
    // Listening starts before the launch, so an alert raised at any point from there on is
    // recorded.
    testing_support::ScreenReaderAlerts alerts;
    RVLoginAccountController* screen = open();
    ASSERT_NE(screen, nullptr);
    QWidget* window = delegate->window();
    QApplication::setActiveWindow(window);
    screen->phoneField()->setFocus();
    QTest::keyClicks(screen->phoneField(), "13800000002");
    // Ten Tabs at most, so a broken focus order ends in the assertion below and not in an endless
    // loop. With no focused widget the key goes to the window, to get the navigation started.
    for (int i = 0; i < 10 && QApplication::focusWidget() != screen->countBtn(); ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Tab);
        processEvents();
    }
    ASSERT_EQ(QApplication::focusWidget(), screen->countBtn()) << "Tab never reached 获取验证码";
    QTest::keyClick(screen->countBtn(), Qt::Key_Return);
    ASSERT_TRUE(advanceUntil([&] { return screen->countBtn()->isCounting(); }));
    Clock::advance(0.3);
    processEvents();
    const QString code = issuedCode("13800000002");
    ASSERT_FALSE(code.isEmpty());
    ProgressHUD* hud = ProgressHUD::HUDForView(screen->view());
    ASSERT_NE(hud, nullptr);
    const QLabel* label = hud->detailsLabel();
    EXPECT_EQ(hud->spokenText(), code);
    // Whole and on one line: the label is at least as wide as the code's text and lower than two
    // lines. With a line spacing of 20, a height of 40 would fail.
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(code));
    EXPECT_LT(label->height(), 2 * label->fontMetrics().lineSpacing());
    // Checked first because comparing with the keyboard's frame says something only while the
    // keyboard is up.
    ASSERT_TRUE(SoftKeyboard::shared().isVisible()) << "the code view has the number pad";
    // The bezel's frame is in the HUD's own coordinates, so it is shifted by the HUD's position in
    // the window before its bottom is compared with the keyboard's top.
    EXPECT_LE(hud->bezelFrame().translated(hud->mapTo(window, QPoint(0, 0))).bottom(),
              SoftKeyboard::shared().frame().top());
    // Matches one whole entry of the list, so the code must be announced by itself as an alert;
    // other alerts beside it are allowed.
    EXPECT_TRUE(alerts.said().contains(QStringLiteral("AlertMessage '%1'").arg(code)))
        << alerts.said().join(" | ").toStdString();
    saveScreenshot(window, QStringLiteral("login-code-shown-%1").arg(GetParam()));

    const QList<DesktopNotifications::Shown> shown = DesktopNotifications::shared().shown();
    // Stops the test on an empty list, since first() below needs an element.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().body.contains(code)) << shown.first().body.toStdString();
    EXPECT_EQ(shown.first().lifetime, DesktopNotifications::Lifetime::UntilDismissed);
}
