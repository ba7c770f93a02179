// The phone login through a real window (a private X display with a window manager), with the
// mouse and keys a person uses, on both phones: the X server decides which widget a press lands
// on and what it goes on to, as offscreen events placed on a widget do not.
#include "LoginFixture.h"
#include "PrivateDesktop.h"

#include "AppDelegate.h"
#include "CarrierAuthPageController.h"
#include "Clock.h"
#include "DeviceProfile.h"
#include "KTCodeSplitInputView.h"
#include "ProgressHUD.h"
#include "RVAccountManager.h"
#include "RVCountDownButton.h"
#include "RVLoginAccountController.h"
#include "ScreenChecks.h"
#include "SoftKeyboard.h"
#include "UIWindow.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QLineEdit>

using namespace testing_support;

namespace {

// Before anything opens the display.
const QString kDesktopError = PrivateDesktop::start();

QPoint centreOf(const QWidget* widget) {
    return widget->rect().center();
}

// The middle of one of the code view's boxes.
QPoint boxCentre(const KTCodeSplitInputView* view, int box) {
    return QPoint(int(view->boxX(box) + view->boxWidth() / 2), view->height() / 2);
}

class PhoneLoginThroughTheWindow : public LoginFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        if (!kDesktopError.isEmpty()) {
            GTEST_SKIP() << "no private desktop: " << kDesktopError.toStdString();
        }
        m_before = DeviceProfile::current();
        DeviceProfile::setCurrent(DeviceProfile::named(QString::fromUtf8(GetParam())));
        LoginFixture::SetUp();
    }
    void TearDown() override {
        if (kDesktopError.isEmpty()) {
            LoginFixture::TearDown();
            DeviceProfile::setCurrent(m_before);
        }
    }

    // The page of 其他手机号码登录, opened with the mouse from the carrier page in an active window.
    RVLoginAccountController* openOtherNumberPage() {
        launch();
        if (!advanceUntil([&] { return carrierPage() != nullptr; })) {
            return nullptr;
        }
        settle();
        PrivateDesktop::xdotool({"windowactivate", "--sync", QString::number(delegate->window()->winId())});
        auto* other = carrierPage()->view()->findChild<QAbstractButton*>("otherNumberButton");
        if (!other || !PrivateDesktop::click(other, centreOf(other)) ||
            !advanceUntil([&] { return phoneLogin() != nullptr; })) {
            return nullptr;
        }
        settle();
        return phoneLogin();
    }
    // Whether the code view edits with the number pad up once what the tap started has run.
    static bool codeViewTakesTyping(RVLoginAccountController* screen) {
        settle();
        return screen->codeView()->isEditing() && SoftKeyboard::shared().isVisible();
    }

private:
    DeviceProfile m_before;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Phones, PhoneLoginThroughTheWindow, ::testing::Values("x", "8"));

// A person who reads the code and taps the boxes to type it signs in, whether the boxes had the
// keyboard already or not.
TEST_P(PhoneLoginThroughTheWindow, ATapOnTheCodeBoxesTakesTheTypedCodeAndSignsIn) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    RVLoginAccountController* screen = openOtherNumberPage();
    ASSERT_NE(screen, nullptr);
    KTCodeSplitInputView* boxes = screen->codeView();

    // A fresh page, before any code was asked for: the number field gives way to the boxes.
    ASSERT_TRUE(PrivateDesktop::click(boxes, boxCentre(boxes, 2)));
    EXPECT_TRUE(codeViewTakesTyping(screen)) << "the tap on a fresh page left the boxes without the keyboard";
    ASSERT_TRUE(PrivateDesktop::type("12"));
    EXPECT_TRUE(advanceUntil([&] { return boxes->text() == "12"; }))
        << "typed: " << boxes->text().toStdString();

    ASSERT_TRUE(PrivateDesktop::click(screen->phoneField(), centreOf(screen->phoneField())));
    ASSERT_TRUE(PrivateDesktop::type("13800000004"));
    ASSERT_TRUE(advanceUntil([&] { return screen->countBtn()->isEnabled(); }))
        << "number: " << screen->phoneField()->text().toStdString();
    ASSERT_TRUE(PrivateDesktop::click(screen->agreeBtn(), centreOf(screen->agreeBtn())));
    ASSERT_TRUE(PrivateDesktop::click(screen->countBtn(), centreOf(screen->countBtn())));
    ASSERT_TRUE(advanceUntil([&] { return screen->countBtn()->isCounting(); }));
    const QString code = issuedCode("13800000004");
    ASSERT_EQ(code.size(), RVLoginAccountController::kCodeLength);
    ASSERT_TRUE(codeViewTakesTyping(screen)) << "the code asked for gives the boxes the keyboard";

    // The boxes have the keyboard; the tap to type the code keeps it there.
    ASSERT_TRUE(PrivateDesktop::click(boxes, boxCentre(boxes, 0)));
    EXPECT_TRUE(codeViewTakesTyping(screen)) << "the tap on the boxes took their keyboard away";
    ASSERT_TRUE(PrivateDesktop::type(code));
    ASSERT_TRUE(advanceUntil([&] { return tabBar() != nullptr; }))
        << "not signed in; the boxes hold '" << boxes->text().toStdString() << "'";
    EXPECT_EQ(RVAccountManager::currentUid(), 10004);
}

// A screen reader is alerted to the code that came, not to the request under way: the loading
// badge that says 获取验证码 meanwhile is a busy element it finds, not an alert.
TEST_P(PhoneLoginThroughTheWindow, TheCodeThatCameIsTheOnlyAlert) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    ScreenReaderAlerts alerts;
    RVLoginAccountController* screen = openOtherNumberPage();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(PrivateDesktop::click(screen->phoneField(), centreOf(screen->phoneField())));
    ASSERT_TRUE(PrivateDesktop::type("13800000005"));
    ASSERT_TRUE(advanceUntil([&] { return screen->countBtn()->isEnabled(); }));
    harness.post("delay", {{"cmd", RVLoginAccountController::kCodeInterface}, {"seconds", 1}});
    ASSERT_TRUE(PrivateDesktop::click(screen->countBtn(), centreOf(screen->countBtn())));

    ProgressHUD* loading = ProgressHUD::HUDForView(screen->view());
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->spokenText(), QStringLiteral("获取验证码"));
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(loading);
    ASSERT_NE(face, nullptr);
    EXPECT_NE(face->role(), QAccessible::AlertMessage);
    EXPECT_TRUE(face->state().busy);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("获取验证码"));

    ASSERT_TRUE(advanceUntil([&] { return screen->countBtn()->isCounting(); }));
    const QString code = issuedCode("13800000005");
    ASSERT_TRUE(advanceUntil([&] { return !alerts.said().isEmpty(); }));
    settle();
    EXPECT_EQ(alerts.said().join(" | "), QStringLiteral("AlertMessage '%1'").arg(code));
}

// The 11th digit and the 4th code digit close the keyboard and leave the focus where it is:
// BackSpace and typing still reach the field, and a tap on it brings the keyboard back. While the
// boxes are empty, their cursor stands before the placeholder, not in the middle of its words.
TEST_P(PhoneLoginThroughTheWindow, AFullFieldClosesTheKeyboardAndKeepsTheFocus) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    RVLoginAccountController* screen = openOtherNumberPage();
    ASSERT_NE(screen, nullptr);
    QLineEdit* phone = screen->phoneField();
    ASSERT_TRUE(PrivateDesktop::click(phone, centreOf(phone)));
    ASSERT_TRUE(PrivateDesktop::type("13800000003"));
    ASSERT_TRUE(advanceUntil([&] { return screen->countBtn()->isEnabled(); }))
        << "number: " << phone->text().toStdString();
    settle();
    EXPECT_FALSE(SoftKeyboard::shared().isVisible()) << "the 11th digit keeps the keyboard";
    EXPECT_TRUE(phone->hasFocus()) << "the 11th digit took the focus from the field";
    ASSERT_TRUE(PrivateDesktop::xdotool({"key", "BackSpace"}));
    EXPECT_TRUE(advanceUntil([&] { return phone->text() == "138 0000 000"; }))
        << "BackSpace after the 11th digit: " << phone->text().toStdString();
    ASSERT_TRUE(PrivateDesktop::type("3"));
    EXPECT_TRUE(advanceUntil([&] { return phone->text() == "138 0000 0003"; }));
    ASSERT_TRUE(PrivateDesktop::click(phone, centreOf(phone)));
    settle();
    EXPECT_TRUE(SoftKeyboard::shared().isVisible()) << "a tap on the field did not bring the keyboard back";
    EXPECT_TRUE(phone->hasFocus());

    ASSERT_TRUE(PrivateDesktop::click(screen->countBtn(), centreOf(screen->countBtn())));
    ASSERT_TRUE(advanceUntil([&] { return screen->countBtn()->isCounting(); }));
    const QString code = issuedCode("13800000003");
    ASSERT_EQ(code.size(), RVLoginAccountController::kCodeLength);
    KTCodeSplitInputView* boxes = screen->codeView();
    ASSERT_TRUE(codeViewTakesTyping(screen));
    EXPECT_TRUE(boxes->isCursorVisible());
    EXPECT_LE(boxes->cursorFrame().right(), 2.0) << "the cursor stands inside the placeholder";
    saveScreenshot(delegate->window(), QStringLiteral("login-window-code-cursor-%1").arg(GetParam()));

    // Without the agreement ticked the full code signs nobody in; it can be mended.
    ASSERT_TRUE(PrivateDesktop::type(code));
    ASSERT_TRUE(advanceUntil([&] { return boxes->text() == code; }));
    settle();
    EXPECT_FALSE(SoftKeyboard::shared().isVisible()) << "the 4th digit keeps the keyboard";
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus && boxes->isAncestorOf(focus)) << "the 4th digit took the focus from the boxes";
    ASSERT_TRUE(PrivateDesktop::xdotool({"key", "BackSpace"}));
    EXPECT_TRUE(advanceUntil([&] { return boxes->text() == code.left(3); }))
        << "BackSpace after the 4th digit: " << boxes->text().toStdString();
    ASSERT_TRUE(PrivateDesktop::click(boxes, boxCentre(boxes, 3)));
    EXPECT_TRUE(codeViewTakesTyping(screen)) << "a tap on the boxes did not bring the keyboard back";
    saveScreenshot(delegate->window(), QStringLiteral("login-window-full-fields-%1").arg(GetParam()));
}
