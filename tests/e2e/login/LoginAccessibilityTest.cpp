// The sign-in screens as a screen reader user meets them: every control named, and its
// accessible actions doing what a tap does.
#include "AppDelegate.h"
#include "LoginFixture.h"

#include "CarrierAuthPageController.h"
#include "CarrierLoginService.h"
#include "Clock.h"
#include "DeviceProfile.h"
#include "KTCodeSplitInputView.h"
#include "RVCountDownButton.h"
#include "RVLoginAccountController.h"
#include "ScreenChecks.h"
#include "UIAccessibilityAudit.h"
#include "UIKeyboardNavigation.h"
#include "UIWindow.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace testing_support;

namespace {

QAccessibleInterface* accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

void perform(QObject* object, const QString& action) {
    QAccessibleInterface* element = accessible(object);
    ASSERT_TRUE(element && element->actionInterface());
    element->actionInterface()->doAction(action);
}

} // namespace

class LoginAccessibility : public LoginFixture {
protected:
    RVLoginAccountController* openPhoneLogin() {
        CarrierLoginService::Script script;
        script.preLoginCode = 7001; // no carrier path: the phone login comes at once
        CarrierLoginService::shared().setScript(script);
        launch();
        if (!advanceUntil([&] { return phoneLogin() != nullptr; })) {
            return nullptr;
        }
        settle();
        return phoneLogin();
    }
};

TEST_F(LoginAccessibility, TheOneTapPageIsNamedThroughout) {
    VirtualTimeScope time;
    launch();
    ASSERT_TRUE(advanceUntil([&] { return carrierPage() != nullptr; }));
    settle();
    EXPECT_EQ(UIAccessibilityAudit::report(delegate->window()), QString());
    QAbstractButton* tick = carrierPage()->agreementTick();
    EXPECT_EQ(accessible(tick)->role(), QAccessible::CheckBox);
    EXPECT_TRUE(accessible(tick)->text(QAccessible::Name).contains(QStringLiteral("运营商认证服务条款")));
    EXPECT_EQ(accessible(carrierPage()->loginButton())->role(), QAccessible::Button);
    EXPECT_FALSE(accessible(carrierPage()->loginButton())->text(QAccessible::Name).isEmpty());
}

TEST_F(LoginAccessibility, ThePhoneAndCodeFieldsAreNamedAndEditedAsTyping) {
    VirtualTimeScope time;
    RVLoginAccountController* screen = openPhoneLogin();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(UIAccessibilityAudit::report(delegate->window()), QString());

    QLineEdit* phone = screen->phoneField();
    EXPECT_EQ(accessible(phone)->role(), QAccessible::EditableText);
    EXPECT_EQ(accessible(phone)->text(QAccessible::Name), QStringLiteral("输入手机号"));
    // Found from the window: the walk reaches the screen's controls.
    QAccessibleInterface* code = UIAccessibilityAudit::find(delegate->window(), QAccessible::EditableText,
                                                            QStringLiteral("输入短信验证码"));
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(UIAccessibilityAudit::find(delegate->window(), QAccessible::CheckBox,
                                         QStringLiteral("同意《用户协议》与《隐私协议》")),
              accessible(screen->agreeBtn()));

    // The number the screen reader enters is grouped as typed digits are.
    accessible(phone)->editableTextInterface()->insertText(0, QStringLiteral("13800000001"));
    EXPECT_EQ(phone->text(), QStringLiteral("138 0000 0001"));
    EXPECT_TRUE(screen->countBtn()->isEnabled());

    // With text in it, the field shows its clear button, named and clearing as a tap does.
    auto* clear = phone->findChild<QToolButton*>();
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(UIAccessibilityAudit::report(delegate->window()), QString());
    EXPECT_EQ(accessible(clear)->text(QAccessible::Name), QStringLiteral("清除文本"));
    perform(clear, QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(phone->text().isEmpty());
    EXPECT_FALSE(screen->countBtn()->isEnabled());
}

TEST_F(LoginAccessibility, TheAgreementTickToggledByTheScreenReaderIsTickedOnScreen) {
    VirtualTimeScope time;
    RVLoginAccountController* screen = openPhoneLogin();
    ASSERT_NE(screen, nullptr);
    QAbstractButton* tick = screen->agreeBtn();
    QAccessibleInterface* element = accessible(tick);
    EXPECT_EQ(element->role(), QAccessible::CheckBox);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("同意《用户协议》与《隐私协议》"));
    const QImage unticked = tick->grab().toImage();

    perform(tick, QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(tick->isChecked());
    EXPECT_TRUE(element->state().checked);
    const QImage tickedByScreenReader = tick->grab().toImage();
    EXPECT_NE(tickedByScreenReader, unticked) << "the box shows the tick";
    saveScreenshot(delegate->window(), QStringLiteral("login-phone-ticked-by-screen-reader"));

    QTest::mouseClick(tick, Qt::LeftButton);
    EXPECT_FALSE(tick->isChecked());
    EXPECT_EQ(tick->grab().toImage(), unticked);
    QTest::mouseClick(tick, Qt::LeftButton);
    EXPECT_EQ(tick->grab().toImage(), tickedByScreenReader) << "a tap draws the same tick";
}

// By keyboard alone the one-tap page reads top down on both phones: the one-tap button before
// the other-number button under it, then the agreement, whose carrier terms are a link of
// their own that Return opens.
TEST_F(LoginAccessibility, TheOneTapPageIsWalkedTopDownAndItsTermsLinkOpensOnBothPhones) {
    const DeviceProfile before = DeviceProfile::current();
    for (const DeviceProfile& profile : {DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()}) {
        SCOPED_TRACE(profile.name.toStdString());
        DeviceProfile::setCurrent(profile);
        {
            VirtualTimeScope time;
            launch();
            ASSERT_TRUE(advanceUntil([&] { return carrierPage() != nullptr; }));
            settle();
            QApplication::setActiveWindow(delegate->window());
            processEvents();
            const QString first = QStringLiteral("Button '一键登录'");
            // The walk starts after the control with the focus, if one has it (a sign-in page shown
            // in place of another takes the focus on its first control): read it from that one on.
            QStringList order = UIAccessibilityAudit::tabWalk(delegate->window());
            if (const qsizetype at = order.indexOf(first); at > 0) {
                order = order.mid(at) + order.mid(0, at);
            }
            ASSERT_GE(order.size(), 3) << order.join(", ").toStdString();
            EXPECT_EQ(order.at(0), QStringLiteral("Button '一键登录'")) << order.join(", ").toStdString();
            EXPECT_EQ(order.at(1), QStringLiteral("Button '其他手机号码登录'"))
                << order.join(", ").toStdString();
            const QString terms = QStringLiteral("Link '《运营商认证服务条款》'");
            ASSERT_TRUE(order.contains(terms)) << order.join(", ").toStdString();

            UINavigationController* navigation = carrierPage()->navigationController();
            for (int i = 0; i < 20 && UIAccessibilityAudit::label(UIKeyboardNavigation::accessibleOf(
                                          UIKeyboardNavigation::shared().current())) != terms;
                 ++i) {
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                            : delegate->window(),
                                Qt::Key_Tab);
            }
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : delegate->window(),
                            Qt::Key_Return);
            ASSERT_TRUE(advanceUntil([&] { return navigation->viewControllers().size() == 2; }))
                << "Return on the terms opened nothing";
            settle();
            UIViewController* page = navigation->topViewController();
            EXPECT_EQ(page->title(), QStringLiteral("运营商认证服务条款"));
            saveScreenshot(delegate->window(),
                           QStringLiteral("login-carrier-terms-%1").arg(profile.hasNotch ? "x" : "8"));
            ASSERT_NE(
                UIAccessibilityAudit::find(navigation->view(), QAccessible::Button, QStringLiteral("返回")),
                nullptr);
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : delegate->window(),
                            Qt::Key_Escape);
            ASSERT_TRUE(advanceUntil([&] { return navigation->viewControllers().size() == 1; }));
            settle();
            EXPECT_EQ(UIAccessibilityAudit::label(
                          UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current())),
                      terms)
                << "Escape gives the focus back to the link";
            endProcess();
        }
        TearDown();
        SetUp();
    }
    DeviceProfile::setCurrent(before);
}

// What a screen reader is told has the focus now, as "Role 'name'".
static QString focusedNow() {
    return UIAccessibilityAudit::label(
        UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current()));
}

// 获取验证码 by keyboard is heard once, on the code's field it goes on to as the button turns
// itself off to count down: not first where Qt passed the focus on, nor again once the code's
// message has been said.
TEST_F(LoginAccessibility, AskingForACodeByKeyboardIsHeardOnceOnTheCodeField) {
    VirtualTimeScope time;
    RVLoginAccountController* screen = openPhoneLogin();
    ASSERT_NE(screen, nullptr);
    QApplication::setActiveWindow(delegate->window());
    UIKeyboardNavigation::shared().focus({screen->phoneField(), -1});
    QTest::keyClicks(screen->phoneField(), "13800000002");
    settle();
    for (int i = 0; i < 10 && QApplication::focusWidget() != screen->countBtn(); ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : delegate->window(),
                        Qt::Key_Tab);
        processEvents();
    }
    ASSERT_EQ(QApplication::focusWidget(), screen->countBtn());
    testing_support::AccessibleEvents events;
    QTest::keyClick(screen->countBtn(), Qt::Key_Return);
    ASSERT_TRUE(advanceUntil([&] { return screen->countBtn()->isCounting(); }));
    advanceFor(8); // the code's message has come and gone
    EXPECT_EQ(focusedNow(), QStringLiteral("EditableText '输入短信验证码'"));
    EXPECT_EQ(events.focused(), QStringList{focusedNow()}) << events.focused().join(", ").toStdString();
}

// 一键登录 by keyboard is heard once, where the signed-in client puts the focus: not first on
// the page's other controls as the button turns itself off while the carrier answers.
TEST_F(LoginAccessibility, OneTapSignInByKeyboardIsHeardOnceWhereItLands) {
    VirtualTimeScope time;
    launch();
    ASSERT_TRUE(advanceUntil([&] { return carrierPage() != nullptr; }));
    settle();
    QApplication::setActiveWindow(delegate->window());
    processEvents();
    QAbstractButton* tick = carrierPage()->agreementTick();
    if (!tick->isChecked()) {
        tick->click();
    }
    UIKeyboardNavigation::shared().focus({carrierPage()->loginButton(), -1});
    testing_support::AccessibleEvents events;
    QTest::keyClick(carrierPage()->loginButton(), Qt::Key_Return);
    ASSERT_TRUE(advanceUntil([&] { return carrierPage() == nullptr && !focusedNow().isEmpty(); }));
    settle();
    const QString landed = focusedNow();
    EXPECT_TRUE(landed.startsWith(QStringLiteral("PageTab"))) << landed.toStdString();
    EXPECT_EQ(events.focused(), QStringList{landed}) << events.focused().join(", ").toStdString();
}
