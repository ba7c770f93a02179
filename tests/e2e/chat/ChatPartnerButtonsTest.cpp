// The chat bar's 拨打电话 and 联系人详情 from the keyboard, on both phones: the dialler is handed
// the partner's number, the partner's details show and can dial it, a partner without a number
// is said to have none, and the focus stays on a named control through the bar's rebuilds.
#include "ProfiledShellFixture.h"

#include "Clock.h"
#include "RVContactItem.h"
#include "RVControllerPushHelper.h"
#include "ScreenChecks.h"
#include "UIAccessibilityAudit.h"
#include "UIAlertController.h"
#include "UIKeyboardNavigation.h"
#include "UINavigationController.h"
#include "UrlOpener.h"
#include "WQChatNavigationBar.h"
#include "WQChatPartnerActions.h"
#include "WQMT_BaseChatController.h"

#include <QDateTime>
#include <QTest>

using namespace testing_support;

namespace {

constexpr qint64 kPartner = 10003;

class ChatPartnerButtons : public ProfiledShellFixture {
protected:
    void TearDown() override {
        UrlOpener::shared().reset();
        settle(1);
        ProfiledShellFixture::TearDown();
    }
    // The chat with the partner, whose contact carries the phone number as stored.
    void openChat(const QString& phone) {
        launchOnMessagesTab(0.6);
        RVContactItem contact;
        contact.contactId = kPartner;
        contact.groupId = kPartner;
        contact.phone = phone;
        contact.setNickname(QStringLiteral("陈思远"));
        RVControllerPushHelper::chatViewCtlWithContactItem(contact, messagesStack(), false);
        settle(1);
        m_chat = qobject_cast<WQMT_BaseChatController*>(messagesStack()->topViewController());
        ASSERT_NE(m_chat, nullptr);
        QApplication::setActiveWindow(window());
        UrlOpener::shared().reset();
    }
    static QString focusedLabel() {
        return UIAccessibilityAudit::label(
            UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current()));
    }
    // Return on the bar's button of that name, reached as Tab reaches it.
    void pressByReturn(const QString& name) {
        QWidget* button = control(QAccessible::Button, name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        UIKeyboardNavigation::shared().focus({button, -1});
        ASSERT_EQ(focusedLabel(), QStringLiteral("Button '%1'").arg(name));
        key(Qt::Key_Return);
    }
    static void key(Qt::Key k) {
        QTest::keyClick(
            QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow(), k);
        settle(0.5);
    }
    [[nodiscard]] static UIAlertController* shownAlert() {
        return qobject_cast<UIAlertController*>(RVControllerPushHelper::getTopPresentCtl());
    }
    // The read a press sets off rebuilds the bar 0.4 s later; the focus must outlive it.
    static void expectFocusStaysOn(const QString& label, const char* when) {
        advanceFor(3.0);
        EXPECT_EQ(focusedLabel().toStdString(), label.toStdString()) << when;
    }

    QPointer<WQMT_BaseChatController> m_chat;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Devices, ChatPartnerButtons,
                         ::testing::Values(DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()),
                         profileCaseName);

TEST_P(ChatPartnerButtons, CallByReturnHandsThePartnersNumberToTheDiallerAndKeepsTheFocus) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    openChat(QStringLiteral("138 0000-0003"));
    pressByReturn(WQChatNavigationBar::kCallName);
    EXPECT_EQ(UrlOpener::shared().openedURLs(), QList<QUrl>{QUrl(QStringLiteral("tel:13800000003"))});
    expectFocusStaysOn(QStringLiteral("Button '拨打电话'"), "after the call");
}

TEST_P(ChatPartnerButtons, APartnerWithoutANumberIsSaidToHaveNone) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    openChat(QString());
    ScreenReaderAlerts alerts;
    pressByReturn(WQChatNavigationBar::kCallName);
    EXPECT_TRUE(UrlOpener::shared().openedURLs().isEmpty());
    EXPECT_TRUE(alerts.said().join('\n').contains(WQChatPartnerActions::kNoPhoneText))
        << alerts.said().join(", ").toStdString();
    expectFocusStaysOn(QStringLiteral("Button '拨打电话'"), "after the notice");

    // The details say it too, and offer nothing to dial.
    pressByReturn(WQChatNavigationBar::kDetailName);
    UIAlertController* details = nullptr;
    ASSERT_TRUE(advanceUntil([&] { return (details = shownAlert()) != nullptr; })) << "no details";
    EXPECT_EQ(details->message(), WQChatPartnerActions::kNoPhoneText);
    ASSERT_EQ(details->actions().size(), 1);
    EXPECT_EQ(details->actions().first()->title(), WQChatPartnerActions::kCloseTitle);
}

// The details come as a dialog that takes the focus (on 关闭, which does no harm); closing it, or
// dialling from it, gives the focus back to 联系人详情, which the read's rebuild of the bar leaves
// in place.
TEST_P(ChatPartnerButtons, DetailsByReturnShowThePartnerAndGiveTheFocusBack) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    openChat(QStringLiteral("13800000003"));
    ScreenReaderFocus reader;
    pressByReturn(WQChatNavigationBar::kDetailName);
    UIAlertController* details = nullptr;
    ASSERT_TRUE(advanceUntil([&] { return (details = shownAlert()) != nullptr; })) << "no details opened";
    EXPECT_EQ(details->title(), QStringLiteral("陈思远"));
    EXPECT_TRUE(details->message().contains(QStringLiteral("13800000003")));
    expectFocusStaysOn(QStringLiteral("Button '关闭'"), "the dialog's button");
    EXPECT_TRUE(reader.visits().contains(QStringLiteral("Button '关闭'")))
        << reader.visits().join(", ").toStdString();

    key(Qt::Key_Escape);
    ASSERT_TRUE(advanceUntil([] { return shownAlert() == nullptr; })) << "Escape left the details open";
    expectFocusStaysOn(QStringLiteral("Button '联系人详情'"), "after Escape");
    EXPECT_TRUE(UrlOpener::shared().openedURLs().isEmpty());

    pressByReturn(WQChatNavigationBar::kDetailName);
    ASSERT_TRUE(advanceUntil([] { return shownAlert() != nullptr; }));
    advanceFor(1.0);
    for (int i = 0; i < 3 && focusedLabel() != QStringLiteral("Button '拨打电话'"); ++i) {
        key(Qt::Key_Tab);
    }
    ASSERT_EQ(focusedLabel(), QStringLiteral("Button '拨打电话'")) << "the dialog's 拨打电话 is no stop";
    key(Qt::Key_Return);
    ASSERT_TRUE(advanceUntil([] { return !UrlOpener::shared().openedURLs().isEmpty(); })) << "not dialled";
    EXPECT_EQ(UrlOpener::shared().openedURLs(), QList<QUrl>{QUrl(QStringLiteral("tel:13800000003"))});
    expectFocusStaysOn(QStringLiteral("Button '联系人详情'"), "after dialling from the details");
    saveScreenshot(window(), QStringLiteral("e2e-chat-partner-details-%1").arg(device()));
}
