// The chat bar's 拨打电话 and 联系人详情 from the keyboard, on both phones: the dialler is handed
// the partner's number, the partner's details show and can dial it, a partner without a number
// is said to have none, and the focus stays on a named control through the bar's rebuilds. The
// numbers the platform server holds (a user's, the customer service's) reach a chat opened from
// its row.
#include "ProfiledShellFixture.h"

#include "Clock.h"
#include "RVChatListController.h"
#include "RVContactItem.h"
#include "RVContactListDBHelper.h"
#include "RVControllerPushHelper.h"
#include "ScreenChecks.h"
#include "UIAccessibilityAudit.h"
#include "UIAlertController.h"
#include "UIKeyboardNavigation.h"
#include "UINavigationController.h"
#include "UITableView.h"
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

    // The chat of the conversation row, opened by a click on the row as a person opens it.
    void openChatFromItsRow(qint64 groupId) {
        auto* list = qobject_cast<RVChatListController*>(messagesStack()->viewControllers().value(0));
        ASSERT_NE(list, nullptr);
        int row = -1;
        ASSERT_TRUE(advanceUntil([&] {
            const auto& rows = list->dataList();
            for (size_t i = 0; i < rows.size(); ++i) {
                row = rows[i]->groupId == groupId && rows[i]->categoryType == 0 ? int(i) : row;
            }
            return row >= 0;
        })) << "no row for "
            << groupId;
        const IndexPath path = IndexPath::forRow(row, 0);
        list->listTableView()->scrollToRowAtIndexPath(path, UITableViewScrollPosition::None, false);
        settle(0.3);
        UITableViewCell* cell = list->listTableView()->cellForRowAtIndexPath(path);
        ASSERT_NE(cell, nullptr);
        tap(cell);
        ASSERT_TRUE(advanceUntil([&] {
            m_chat = qobject_cast<WQMT_BaseChatController*>(messagesStack()->topViewController());
            return m_chat && m_chat->conversation()->chatUser() &&
                   m_chat->conversation()->chatUser()->groupId == groupId;
        })) << "the row opened no chat with "
            << groupId;
        settle(1);
        QApplication::setActiveWindow(window());
        UrlOpener::shared().reset();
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

// A user of the seller and the customer service, each in a chat opened from its row: the details
// name them with the number the server holds, and 拨打电话 dials it.
TEST_P(ChatPartnerButtons, TheNumberTheServerHoldsReachesTheDetailsAndTheDialler) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    launchOnMessagesTab(0.6);
    ASSERT_TRUE(advanceUntil(
        [] { return RVContactListDBHelper::selectContactWithGroupId(kPartner, kPartner) != nullptr; }, 30))
        << "the contacts were not synced";
    harness.post(QStringLiteral("push"),
                 {{"uid", kUid}, {"from", kPartner}, {"type", "0"}, {"content", QStringLiteral("在吗")}});
    const struct {
        qint64 groupId;
        const char* name;
        const char* number;
    } partners[] = {
        {kPartner, "陈思远", "13800000003"},
        {kService, "澜序通客服", "4008200000"},
    };
    for (const auto& partner : partners) {
        SCOPED_TRACE(partner.name);
        messagesStack()->popToRootViewController(false);
        settle(1);
        openChatFromItsRow(partner.groupId);
        pressByReturn(WQChatNavigationBar::kDetailName);
        UIAlertController* details = nullptr;
        ASSERT_TRUE(advanceUntil([&] { return (details = shownAlert()) != nullptr; })) << "no details";
        EXPECT_EQ(details->title().toStdString(), partner.name);
        EXPECT_EQ(details->message().toStdString(), std::string("电话：") + partner.number);
        if (partner.groupId == kPartner) {
            saveScreenshot(window(), QStringLiteral("e2e-chat-partner-server-number-%1").arg(device()));
        }
        key(Qt::Key_Escape);
        ASSERT_TRUE(advanceUntil([] { return shownAlert() == nullptr; }));
        pressByReturn(WQChatNavigationBar::kCallName);
        EXPECT_EQ(UrlOpener::shared().openedURLs(),
                  QList<QUrl>{QUrl(QStringLiteral("tel:%1").arg(QString::fromUtf8(partner.number)))});
    }
}
