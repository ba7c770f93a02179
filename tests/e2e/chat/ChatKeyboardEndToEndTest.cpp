// The newest messages of a long chat stay drawn and clear of the input bar while the keyboard
// opens and closes, on both device profiles; and the chat is usable from the keyboard alone.
#include "ShellFixture.h"

#include "AppDelegate.h"
#include "Clock.h"
#include "DeviceProfile.h"
#include "RVMessageItem.h"
#include "SoftKeyboard.h"
#include "UIAccessibilityAudit.h"
#include "UIKeyboardNavigation.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "UIWindow.h"
#include "WQBaseMessageCell.h"
#include "WQMT_BaseChatController.h"
#include "WQMessageInputView.h"
#include "WQStretchableImageView.h"

#include <QInputMethodEvent>
#include <QTest>

using namespace testing_support;

// Test names and failures show the phone, not the profile's bytes.
void PrintTo(const DeviceProfile& profile, std::ostream* out) {
    *out << (profile.screenHeight == 812 ? "iPhoneX" : "iPhone8");
}

class ChatKeyboardEndToEnd : public ShellFixture, public ::testing::WithParamInterface<DeviceProfile> {
protected:
    void SetUp() override {
        DeviceProfile::setCurrent(GetParam());
        ShellFixture::SetUp();
    }
    void TearDown() override {
        if (m_chat && m_chat->inputBar()->inputView()) {
            m_chat->inputBar()->inputView()->inputTextView()->clearFocus();
        }
        settle(1);
        ShellFixture::TearDown();
        DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
    }
    [[nodiscard]] QString device() const { return GetParam().screenHeight == 812 ? "x" : "8"; }
    void openLongChat() {
        for (int i = 0; i < 30; ++i) {
            harness.post("push", {{"uid", kUid},
                                  {"from", kService},
                                  {"type", 0},
                                  {"content", QStringLiteral("第%1条").arg(i + 1)}});
        }
        launchOnMessagesTab(0.6);
        m_chat = openChatWith(kService);
        ASSERT_NE(m_chat, nullptr);
        // The first page ends with the newest message.
        ASSERT_TRUE(advanceUntil(
            [&] { return !m_chat->messageArray().isEmpty() && newestText() == QStringLiteral("第30条"); },
            20));
        settle(1);
        QApplication::setActiveWindow(delegate->window());
    }
    [[nodiscard]] QWidget* window() const { return delegate->window(); }
    [[nodiscard]] WQMessageInputView* bar() const { return m_chat->inputBar()->inputView(); }
    // Where the newest row is drawn in the window, or an empty rectangle when it has no widget
    // on screen.
    [[nodiscard]] QRect newestRowInWindow() const {
        UITableView* table = m_chat->messageTableView();
        const int rows = table->numberOfRowsInSection(0);
        UITableViewCell* cell = rows > 0 ? table->cellForRowAtIndexPath(IndexPath(0, rows - 1)) : nullptr;
        if (!cell || !cell->isVisible()) {
            return {};
        }
        return QRect(cell->mapTo(window(), QPoint(0, 0)), cell->size());
    }
    [[nodiscard]] QString newestText() const { return m_chat->messageArray().last()->content; }
    [[nodiscard]] int barTop() const { return bar()->mapTo(window(), QPoint(0, 0)).y(); }
    // The newest row is drawn whole between the navigation bar and the input bar.
    void expectNewestShown(const char* when) {
        const QRect row = newestRowInWindow();
        ASSERT_FALSE(row.isEmpty()) << when << ": the newest row is not drawn";
        EXPECT_LE(row.bottom() + 1, barTop()) << when << ": the newest row lies under the input bar";
        EXPECT_GE(row.top(), GetParam().statusBarHeight + 44) << when;
        // Drawn: the window's picture is not the chat's plain background across the row.
        const QImage picture = window()->grab().toImage();
        const QColor background = picture.pixelColor(row.left() + 2, row.top() + 1);
        bool drawn = false;
        for (int y = row.top(); y <= row.bottom() && !drawn; y += 2) {
            for (int x = row.left(); x <= row.right() && !drawn; x += 4) {
                drawn = picture.pixelColor(x, y) != background;
            }
        }
        EXPECT_TRUE(drawn) << when << ": the newest row is blank";
    }
    void type(const QString& text) {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(bar()->inputTextView(), &commit);
        processEvents();
    }

    QPointer<WQMT_BaseChatController> m_chat;
};

INSTANTIATE_TEST_SUITE_P(Devices, ChatKeyboardEndToEnd,
                         ::testing::Values(DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()),
                         [](const ::testing::TestParamInfo<DeviceProfile>& info) {
                             return info.param.screenHeight == 812 ? std::string("iPhoneX")
                                                                   : std::string("iPhone8");
                         });

TEST_P(ChatKeyboardEndToEnd, TheNewestMessageStaysDrawnAboveTheBarAfterTheKeyboardCloses) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    openLongChat();
    expectNewestShown("at open");

    QTest::mouseClick(bar()->inputTextView()->viewport(), Qt::LeftButton);
    settle(1);
    ASSERT_TRUE(SoftKeyboard::shared().isVisible());
    type(QStringLiteral("刚发的"));
    QTest::keyClick(bar()->inputTextView(), Qt::Key_Return);
    ASSERT_TRUE(advanceUntil([&] { return newestText() == QStringLiteral("刚发的"); }));
    settle(1);
    expectNewestShown("with the keyboard up");
    saveScreenshot(window(), QStringLiteral("e2e-chat-keyboard-up-%1").arg(device()));

    // A tap on the messages closes the keyboard.
    UITableView* table = m_chat->messageTableView();
    QTest::mouseClick(table->contentView(), Qt::LeftButton, {},
                      table->contentView()->mapFrom(table, QPoint(table->width() / 2, 120)));
    settle(1);
    ASSERT_FALSE(SoftKeyboard::shared().isVisible());
    expectNewestShown("after the keyboard closed");
    saveScreenshot(window(), QStringLiteral("e2e-chat-keyboard-closed-%1").arg(device()));
}

TEST_P(ChatKeyboardEndToEnd, TheNewestBubblesMenuOpensFromTheKeyboard) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    openLongChat();
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
    UITableView* table = m_chat->messageTableView();
    const int last = table->numberOfRowsInSection(0) - 1;
    auto* cell = qobject_cast<WQBaseMessageCell*>(table->cellForRowAtIndexPath(IndexPath(0, last)));
    ASSERT_NE(cell, nullptr);
    UIKeyboardNavigation::shared().focus({cell->messageBackgroudView(), -1});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Menu);
    settle(0.5);
    EXPECT_EQ(m_chat->menuControllerSelectedIndexPath().row, last);
    EXPECT_NE(UIAccessibilityAudit::find(window(), QAccessible::Button, QStringLiteral("复制")), nullptr)
        << "the bubble's menu shows";
    saveScreenshot(window(), QStringLiteral("e2e-chat-keyboard-menu-%1").arg(device()));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window(), Qt::Key_Escape);
    settle(0.5);
    EXPECT_EQ(UIAccessibilityAudit::find(window(), QAccessible::Button, QStringLiteral("复制")), nullptr)
        << "Escape closes the menu";
    EXPECT_EQ(m_chat->navigationController()->topViewController(), m_chat.data());
}

// Tab from the chat's last control wraps to the back button and leaves the chat at its newest
// message; Shift+Tab wraps back without moving it either.
TEST_P(ChatKeyboardEndToEnd, WrappingTabToTheBackButtonLeavesTheChatWhereItWas) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    openLongChat();
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
    UITableView* table = m_chat->messageTableView();
    const double newest = table->contentOffset().y();
    EXPECT_EQ(UIAccessibilityAudit::listOrderReport(window()).toStdString(), "")
        << "the messages are in the tree as they show";
    const QList<UIKeyboardNavigation::Target> order = UIKeyboardNavigation::focusOrder(window());
    ASSERT_FALSE(order.isEmpty());
    UIKeyboardNavigation::shared().focus(order.last());
    ASSERT_EQ(table->contentOffset().y(), newest) << "the last control lies outside the chat";

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settle(0.5);
    EXPECT_EQ(UIAccessibilityAudit::label(
                  UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current())),
              QStringLiteral("Button '返回'"));
    EXPECT_EQ(table->contentOffset().y(), newest) << "the chat jumped on the wrap";
    expectNewestShown("after Tab wrapped");
    saveScreenshot(window(), QStringLiteral("e2e-chat-keyboard-wrap-%1").arg(device()));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    settle(0.5);
    EXPECT_EQ(table->contentOffset().y(), newest) << "the chat jumped on the wrap back";
    expectNewestShown("after Shift+Tab wrapped back");
}
