// The newest messages of a long chat stay drawn and clear of the input bar while the keyboard
// opens and closes, on both device profiles; and the chat is usable from the keyboard alone.
#include "ProfiledShellFixture.h"

#include "AppDelegate.h"
#include "ChatConversation.h"
#include "Clock.h"
#include "DeviceProfile.h"
#include "ListTestSupport.h"
#include "RVButton.h"
#include "RVChatListController.h"
#include "RVMessageItem.h"
#include "ScreenChecks.h"
#include "SoftKeyboard.h"
#include "SoftKeyboardView.h"
#include "TypedText.h"
#include "UIAccessibilityAudit.h"
#include "UIActivityIndicatorView.h"
#include "UIEditMenu.h"
#include "UIFocusRing.h"
#include "UIKeyboardNavigation.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "UIWindow.h"
#include "WQAttributedTextView.h"
#include "WQBaseMessageCell.h"
#include "WQChatNavigationBar.h"
#include "WQMT_BaseChatController.h"
#include "WQMessageInputView.h"
#include "WQStretchableImageView.h"

#include <QAccessible>
#include <QAction>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace testing_support;

class ChatKeyboardEndToEnd : public ProfiledShellFixture {
protected:
    void TearDown() override {
        if (m_chat && m_chat->inputBar()->inputView()) {
            m_chat->inputBar()->inputView()->inputTextView()->clearFocus();
        }
        settle(1);
        ProfiledShellFixture::TearDown();
    }
    void openLongChat(int messages = 30) {
        for (int i = 0; i < messages; ++i) {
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
            [&] {
                return !m_chat->messageArray().isEmpty() &&
                       newestText() == QStringLiteral("第%1条").arg(messages);
            },
            20));
        settle(1);
        QApplication::setActiveWindow(delegate->window());
    }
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

    [[nodiscard]] static QString focusedLabel() {
        return UIAccessibilityAudit::label(
            UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current()));
    }
    // The number of the message the focus is on, 0 on a row that is no message (a time row).
    [[nodiscard]] static int focusedMessage() {
        const QString label = focusedLabel();
        const QRegularExpressionMatch number = QRegularExpression(QStringLiteral("第(\\d+)条")).match(label);
        return label.startsWith(QStringLiteral("ListItem '")) && number.hasMatch()
                   ? number.captured(1).toInt()
                   : 0;
    }
    [[nodiscard]] static bool isOnMessage(int number) {
        return focusedLabel().startsWith(QStringLiteral("ListItem '")) &&
               focusedLabel().contains(QStringLiteral("第%1条").arg(number));
    }
    // The numbers of the pushed messages the chat holds, oldest first.
    [[nodiscard]] QList<int> messagesShown() const {
        QList<int> numbers;
        static const QRegularExpression pushed(QStringLiteral("^第(\\d+)条$"));
        for (const auto& row : m_chat->messageArray()) {
            if (const QRegularExpressionMatch number = pushed.match(row->content); number.hasMatch()) {
                numbers << number.captured(1).toInt();
            }
        }
        return numbers;
    }
    [[nodiscard]] bool historyLoading() const { return m_chat->container()->isLoading(); }
    // The chat says it holds the whole history.
    [[nodiscard]] bool historyAtItsBeginning() const {
        auto* label = qobject_cast<QLabel*>(m_chat->messageTableView()->tableHeaderView());
        return m_chat->container()->isNoMoreChatMsg() && label && label->isVisible() &&
               label->text() == QStringLiteral("没有更多消息了");
    }
    // All of the widget shows inside the message table.
    [[nodiscard]] bool showsInTheChat(const QWidget* row) const {
        UITableView* table = m_chat->messageTableView();
        return row && row->isVisible() &&
               table->rect().contains(QRect(row->mapTo(table, QPoint(0, 0)), row->size()));
    }
    [[nodiscard]] bool messageShows(int number) const {
        const auto& rows = m_chat->messageArray();
        for (int row = 0; row < rows.size(); ++row) {
            if (rows.at(row)->content == QStringLiteral("第%1条").arg(number)) {
                return showsInTheChat(m_chat->messageTableView()->cellForRowAtIndexPath(IndexPath(0, row)));
            }
        }
        return false;
    }
    void focusNewestMessage() {
        UITableView* table = m_chat->messageTableView();
        auto* cell = table->cellForRowAtIndexPath(IndexPath(0, table->numberOfRowsInSection(0) - 1));
        ASSERT_NE(cell, nullptr);
        UIKeyboardNavigation::shared().focus({cell, -1});
    }
    [[nodiscard]] qsizetype historyRequests() {
        return requests(QStringLiteral("msg.member.msg.record")).size();
    }
    // At the beginning of the history, Up and the wheel ask for nothing more.
    void expectNothingMoreLoads(const std::function<void()>& ask) {
        const qsizetype rows = m_chat->messageArray().size();
        const qsizetype asked = historyRequests();
        for (int i = 0; i < 3; ++i) {
            ask();
            EXPECT_FALSE(historyLoading()) << "a load began at the beginning of the history";
        }
        settle(1);
        EXPECT_EQ(m_chat->messageArray().size(), rows);
        EXPECT_EQ(historyRequests(), asked) << "the server was asked for more";
        EXPECT_TRUE(historyAtItsBeginning());
    }

    QPointer<WQMT_BaseChatController> m_chat;
};

INSTANTIATE_TEST_SUITE_P(Devices, ChatKeyboardEndToEnd,
                         ::testing::Values(DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()),
                         profileCaseName);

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
    UIKeyboardNavigation::shared().focus({cell, -1});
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

// With the on-screen keyboard up, one tap on 表情 or 更多 opens its panel, as on the phone: the
// press does not only close the keyboard. The tap is a press and, a moment later, a release at
// the same place in the window.
TEST_P(ChatKeyboardEndToEnd, OneTapOnAPanelButtonActsWhileTheKeyboardIsUp) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    openLongChat();
    // The panels are made by the tap that first opens them.
    const struct {
        const char* name;
        RVButton* button;
        std::function<QWidget*()> panel;
        unsigned type;
    } cases[] = {
        {"表情", bar()->faceBtn(), [this] { return m_chat->container()->emojiMenuViewIfMade(); },
         WQMT_InputBarController::kEmoji},
        {"更多", bar()->moreBtn(), [this] { return m_chat->container()->moreMenuViewIfMade(); },
         WQMT_InputBarController::kMore},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.button, nullptr) << c.name;
        QTest::mouseClick(bar()->inputTextView()->viewport(), Qt::LeftButton);
        settle(1);
        ASSERT_TRUE(SoftKeyboard::shared().isVisible()) << c.name;
        const QPoint at = c.button->mapTo(window(), c.button->rect().center());
        QTest::mousePress(window()->windowHandle(), Qt::LeftButton, {}, at);
        settle(0.1);
        QTest::mouseRelease(window()->windowHandle(), Qt::LeftButton, {}, at);
        settle(1);
        EXPECT_EQ(m_chat->container()->textViewInputViewType(), c.type)
            << c.name << ": one tap opens the panel";
        EXPECT_FALSE(SoftKeyboard::shared().isVisible()) << c.name;
        QWidget* panel = c.panel();
        ASSERT_NE(panel, nullptr) << c.name;
        EXPECT_TRUE(panel->isVisible()) << c.name;
        EXPECT_LE(panel->mapTo(window(), QPoint(0, panel->height())).y(), window()->height()) << c.name;
        EXPECT_GE(panel->mapTo(window(), QPoint(0, 0)).y(), barTop())
            << c.name << ": the panel sits under the bar";
        saveScreenshot(window(),
                       QStringLiteral("e2e-chat-keyboard-one-tap-%1-%2")
                           .arg(c.type == WQMT_InputBarController::kEmoji ? "face" : "more", device()));
        m_chat->inputBar()->resetInputView();
        settle(1);
    }
}

// From the keyboard alone: Return on 表情 opens the emoji panel, which a screen reader then
// finds, and reads its page in screen order also when it opens again; once closed, the panel
// leaves the tree. A message is read once, in its row.
TEST_P(ChatKeyboardEndToEnd, TheTreeHoldsTheOpenPanelOnlyAndEachMessageOnce) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    openLongChat();
    QWidget* panel = nullptr; // made by the first Return on 表情
    const auto inTree = [](QWidget* view) {
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(view);
        return element && !element->state().invisible;
    };
    const auto pageSays = [&] {
        const QStringList pages = elementsSaying(panel, QStringLiteral("全部表情"));
        return pages.isEmpty() ? QString() : pages.first();
    };
    EXPECT_EQ(elementsSaying(window(), QStringLiteral("全部表情")), QStringList());
    EXPECT_EQ(elementsSaying(window(), QStringLiteral("第30条")).size(), 1)
        << elementsSaying(window(), QStringLiteral("第30条")).join(" | ").toStdString();

    QString firstOpen;
    for (int round = 0; round < 2; ++round) {
        UIKeyboardNavigation::shared().focus({bar()->faceBtn(), -1});
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settle(1);
        panel = m_chat->container()->emojiMenuViewIfMade();
        ASSERT_NE(panel, nullptr) << round;
        ASSERT_TRUE(inTree(panel)) << round;
        const QString page = pageSays();
        EXPECT_TRUE(page.startsWith(QStringLiteral("ListItem '常用表情, 微笑"))) << page.toStdString();
        if (round == 0) {
            firstOpen = page;
            saveScreenshot(window(), QStringLiteral("e2e-chat-keyboard-emoji-panel-%1").arg(device()));
        } else {
            EXPECT_EQ(page, firstOpen) << "the page reads the same when the panel opens again";
        }
        UIKeyboardNavigation::shared().focus({bar()->faceBtn(), -1});
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settle(1);
        EXPECT_FALSE(inTree(panel)) << round << ": the panel closed for the keyboard";
        m_chat->inputBar()->resetInputView();
        settle(1);
    }
}

// An open panel lies over the chat: Escape closes it and gives the focus back to the button that
// opened it; the next Escape leaves the chat.
TEST_P(ChatKeyboardEndToEnd, EscapeClosesAnOpenPanelBeforeLeavingTheChat) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    openLongChat();
    UIKeyboardNavigation::shared().focus({bar()->moreBtn(), -1});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle(1);
    QWidget* panel = m_chat->container()->moreMenuViewIfMade();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settle(0.5);
    EXPECT_TRUE(panel->isAncestorOf(UIKeyboardNavigation::shared().current().widget))
        << "Tab goes on into the open panel";

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle(1);
    ASSERT_NE(m_chat->navigationController(), nullptr);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(m_chat->container()->textViewInputViewType(), WQMT_InputBarController::kNone);
    EXPECT_EQ(m_chat->navigationController()->topViewController(), m_chat.data()) << "the chat stays";
    EXPECT_EQ(UIKeyboardNavigation::shared().current().widget, bar()->moreBtn());
    saveScreenshot(window(), QStringLiteral("e2e-chat-keyboard-escape-panel-%1").arg(device()));

    UINavigationController* navigation = m_chat->navigationController();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle(1);
    EXPECT_NE(navigation->topViewController(), m_chat.data()) << "the next Escape leaves the chat";
}

// A bubble's menu opened from the keyboard takes the focus: arrows move between its items,
// Escape closes it and gives the focus back to the message, Return picks an item.
TEST_P(ChatKeyboardEndToEnd, TheBubblesMenuIsUsedFromTheKeyboardAlone) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    openLongChat();
    QTest::mouseClick(bar()->inputTextView()->viewport(), Qt::LeftButton);
    type(QStringLiteral("可撤回的"));
    QTest::keyClick(bar()->inputTextView(), Qt::Key_Return);
    ASSERT_TRUE(advanceUntil([&] { return newestText() == QStringLiteral("可撤回的"); }));
    m_chat->inputBar()->resetInputView();
    settle(1);
    UITableView* table = m_chat->messageTableView();
    const int last = table->numberOfRowsInSection(0) - 1;
    auto* cell = qobject_cast<WQBaseMessageCell*>(table->cellForRowAtIndexPath(IndexPath(0, last)));
    ASSERT_NE(cell, nullptr);

    const auto focusedLabel = [] {
        return UIAccessibilityAudit::label(
            UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current()));
    };
    const auto key = [](Qt::Key k) {
        QTest::keyClick(QApplication::focusWidget(), k);
        settle(0.5);
    };

    UIKeyboardNavigation::shared().focus({cell, -1});
    key(Qt::Key_Menu);
    EXPECT_EQ(focusedLabel(), QStringLiteral("Button '复制'")) << "the focus moves into the menu";
    saveScreenshot(window(), QStringLiteral("e2e-chat-keyboard-menu-focus-%1").arg(device()));
    key(Qt::Key_Right);
    EXPECT_EQ(focusedLabel(), QStringLiteral("Button '撤回'"));
    key(Qt::Key_Tab);
    EXPECT_EQ(focusedLabel(), QStringLiteral("Button '复制'")) << "Tab stays inside the open menu";
    key(Qt::Key_Escape);
    EXPECT_EQ(UIAccessibilityAudit::find(window(), QAccessible::Button, QStringLiteral("复制")), nullptr);
    EXPECT_EQ(UIKeyboardNavigation::shared().current().widget, cell) << "Escape gives the focus back";

    key(Qt::Key_Menu);
    key(Qt::Key_Right);
    ASSERT_EQ(focusedLabel(), QStringLiteral("Button '撤回'"));
    key(Qt::Key_Return);
    ASSERT_TRUE(advanceUntil([&] { return newestText() == QStringLiteral("你撤回了一条消息"); }))
        << "Return picks the item";
    EXPECT_EQ(UIAccessibilityAudit::find(window(), QAccessible::Button, QStringLiteral("撤回")), nullptr);
}

// The composer's edit menu also comes with a left button held still on the field (a finger's
// long press), not only with the right button. It opens just above the field's text, and a
// screen reader meets it in the window as a menu of named items whose press does what a tap does.
TEST_P(ChatKeyboardEndToEnd, AHeldPressOnTheComposerOpensItsEditMenuJustAboveTheTextAsAMenu) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    openLongChat();
    QTest::mouseClick(bar()->inputTextView()->viewport(), Qt::LeftButton);
    type(QStringLiteral("草稿"));
    QWidget* field = bar()->inputTextView();
    const QPoint at = bar()->inputTextView()->viewport()->mapTo(window(), QPoint(12, 12));
    QTest::mousePress(window()->windowHandle(), Qt::LeftButton, {}, at);
    settle(0.7);
    UIEditMenu* menu = bar()->inputTextView()->editMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    QStringList titles;
    for (QAction* action : menu->actions()) {
        titles << action->text();
    }
    EXPECT_TRUE(titles.contains(QStringLiteral("拷贝"))) << titles.join(' ').toStdString();
    EXPECT_TRUE(titles.contains(QStringLiteral("换行")));
    EXPECT_TRUE(titles.contains(QStringLiteral("全屏输入")));
    QTest::mouseRelease(window()->windowHandle(), Qt::LeftButton, {}, at);
    settle(0.2);
    ASSERT_TRUE(menu->isVisible()) << "the release ends the press, not the menu";

    // Just above the text, inside the window.
    const QRect shown(menu->mapTo(window(), QPoint(0, 0)), menu->size());
    const int fieldTop = field->mapTo(window(), QPoint(0, 0)).y();
    EXPECT_LE(shown.bottom(), fieldTop) << "over the text";
    EXPECT_LE(fieldTop - shown.bottom(), 12)
        << "far above the text: menu at " << shown.y() << ", field at " << fieldTop;
    EXPECT_TRUE(window()->rect().contains(shown));
    saveScreenshot(window(), QStringLiteral("e2e-chat-composer-edit-menu-%1").arg(device()));

    // In the window's tree: the menu, and its items by name.
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(menu);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::PopupMenu);
    QStringList items;
    for (int i = 0; i < element->childCount(); ++i) {
        QAccessibleInterface* item = element->child(i);
        EXPECT_EQ(item->role(), QAccessible::MenuItem);
        items << item->text(QAccessible::Name);
    }
    EXPECT_EQ(items, titles);
    QAccessibleInterface* lineFeed =
        UIAccessibilityAudit::find(window(), QAccessible::MenuItem, QStringLiteral("换行"));
    ASSERT_NE(lineFeed, nullptr) << "the menu is not in the window's tree";
    EXPECT_EQ(UIAccessibilityAudit::report(window()), QString());
    const QString before = bar()->inputTextView()->toPlainText();
    lineFeed->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle(0.2);
    const QString after = bar()->inputTextView()->toPlainText();
    EXPECT_EQ(after.size(), before.size() + 1) << after.toStdString();
    EXPECT_TRUE(after.contains(QLatin1Char('\n'))) << "the item broke the line";
    EXPECT_FALSE(menu->isVisible()) << "a picked item closes the menu";
}

// The composer's edit menu takes the keys while it shows, however it was opened: the arrows and
// Tab move along its items, Return picks the highlighted one, Escape closes it and leaves the
// focus on the field, and Return never reaches the field (which would send its text).
TEST_P(ChatKeyboardEndToEnd, TheComposersEditMenuTakesTheKeysAndSendsNothing) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    openLongChat();
    WQAttributedTextView* field = bar()->inputTextView();
    QTest::mouseClick(field->viewport(), Qt::LeftButton);
    type(QStringLiteral("草稿"));
    const qsizetype messages = m_chat->messageArray().size();
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), k, modifiers);
        settle(0.3);
    };
    const auto highlighted = [&] {
        QAction* action = field->editMenu() ? field->editMenu()->highlightedAction() : nullptr;
        return action ? action->text() : QString();
    };

    // Held open by the left button, as a person with a mouse does.
    const QPoint at = field->viewport()->mapTo(window(), QPoint(12, 12));
    QTest::mousePress(window()->windowHandle(), Qt::LeftButton, {}, at);
    settle(0.7);
    QTest::mouseRelease(window()->windowHandle(), Qt::LeftButton, {}, at);
    settle(0.2);
    UIEditMenu* menu = field->editMenu();
    ASSERT_TRUE(menu && menu->isVisible());
    EXPECT_EQ(highlighted(), QString()) << "opened by the pointer, nothing is highlighted yet";
    key(Qt::Key_Return);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(field->toPlainText(), QStringLiteral("草稿")) << "Return went to the field";
    QStringList items;
    for (QAction* action : menu->actions()) {
        items << action->text();
    }
    ASSERT_GE(items.size(), 3) << items.join(' ').toStdString();
    ASSERT_TRUE(items.contains(QStringLiteral("换行")));
    key(Qt::Key_Down);
    EXPECT_EQ(highlighted(), items.at(0));
    key(Qt::Key_Right);
    EXPECT_EQ(highlighted(), items.at(1));
    key(Qt::Key_Tab);
    EXPECT_EQ(highlighted(), items.at(2)) << "Tab stays in the menu";
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(highlighted(), items.at(1));
    while (highlighted() != QStringLiteral("换行") && highlighted() != items.last()) {
        key(Qt::Key_Right);
    }
    ASSERT_EQ(highlighted(), QStringLiteral("换行"));
    EXPECT_EQ(QApplication::focusWidget(), field) << "the field keeps the focus and the soft keyboard";
    saveScreenshot(window(), QStringLiteral("e2e-chat-composer-edit-menu-keys-%1").arg(device()));
    key(Qt::Key_Return);
    EXPECT_FALSE(menu->isVisible()) << "Return picked the item";
    const QString broken = field->toPlainText();
    EXPECT_EQ(QString(broken).remove(QLatin1Char('\n')), QStringLiteral("草稿"))
        << "the line broke at the caret";
    EXPECT_EQ(broken.size(), 3);
    EXPECT_EQ(QApplication::focusWidget(), field);

    // From the keyboard alone: Shift+F10 and the menu key open it with its first item
    // highlighted; Escape closes it with the field as it was.
    for (const auto& [opening, modifiers] :
         {std::pair{Qt::Key_F10, Qt::ShiftModifier}, std::pair{Qt::Key_Menu, Qt::NoModifier}}) {
        key(opening, modifiers);
        if (opening == Qt::Key_Menu) {
            // On a desktop's window the key also comes as a context menu event.
            QContextMenuEvent fromTheKey(QContextMenuEvent::Keyboard, QPoint(4, 4),
                                         field->mapToGlobal(QPoint(4, 4)));
            QApplication::sendEvent(field, &fromTheKey);
            settle(0.3);
        }
        ASSERT_TRUE(menu->isVisible()) << "key " << opening << " opened nothing";
        EXPECT_EQ(highlighted(), items.at(0));
        key(Qt::Key_Left);
        EXPECT_EQ(highlighted(), items.at(0)) << "the arrows stop at the ends";
        key(Qt::Key_Escape);
        EXPECT_FALSE(menu->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), field) << "Escape gives the focus back to the field";
        EXPECT_EQ(field->toPlainText(), broken);
    }
    settle(1);
    EXPECT_EQ(m_chat->messageArray().size(), messages)
        << "something was sent: " << newestText().toStdString();

    // Nor did the server get anything: a message sent now is the first to reach it (the send
    // line keeps its order). A send whose answer came late is asked again with its guid, which
    // the server stores once.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    type(QStringLiteral("之后"));
    QTest::keyClick(field, Qt::Key_Return);
    const auto received = [&] {
        return harness.get(QStringLiteral("messages?uid=%1").arg(kService)).value("messages").toArray();
    };
    ASSERT_TRUE(advanceUntil([&] { return !received().isEmpty(); })) << "the message sent after never came";
    const QJsonArray stored = received();
    ASSERT_EQ(stored.size(), 1) << "stored once";
    EXPECT_TRUE(stored.first().toObject().value("content").toString().contains(QStringLiteral("之后")))
        << "the server got " << stored.first().toObject().value("content").toString().toStdString();
    QSet<QString> guids;
    for (const QJsonValue& request : requests(QStringLiteral("customer.visitor.msg.send"))) {
        const QJsonObject params = request.toObject().value("params").toObject();
        EXPECT_TRUE(params.value("content").toString().contains(QStringLiteral("之后")))
            << "the client sent " << params.value("content").toString().toStdString();
        guids.insert(params.value("pro_msg_id").toString());
    }
    EXPECT_EQ(guids.size(), 1) << "a send asked again is the same message";
    const auto shown =
        std::count_if(m_chat->messageArray().begin(), m_chat->messageArray().end(),
                      [](const auto& message) { return message->content == QStringLiteral("之后"); });
    EXPECT_EQ(shown, 1) << "and the chat shows it once";
}

// The soft keyboard's return key in the composer reads 发送, as the composer's key is a send
// key: a tap sends what was typed, once, and nothing while the field is empty. No key on it says
// it would break the line.
TEST_P(ChatKeyboardEndToEnd, TheComposersReturnKeyReadsSendAndSendsWhatWasTyped) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    openLongChat();
    WQAttributedTextView* field = bar()->inputTextView();
    QTest::mouseClick(field->viewport(), Qt::LeftButton);
    settle(1);
    ASSERT_TRUE(SoftKeyboard::shared().isVisible());
    EXPECT_EQ(softReturnKeyCaption(), QStringLiteral("发送"));
    EXPECT_EQ(elementsSaying(SoftKeyboard::shared().view(), QStringLiteral("换行")), QStringList());
    EXPECT_EQ(elementsSaying(SoftKeyboard::shared().view(), QStringLiteral("发送")),
              QStringList{QStringLiteral("Button '发送'")});
    const qsizetype messages = m_chat->messageArray().size();
    ASSERT_TRUE(tapSoftKey(QStringLiteral("发送")));
    settle(1);
    EXPECT_EQ(m_chat->messageArray().size(), messages) << "the empty field sent something";

    for (const char* key : {"h", "i"}) {
        ASSERT_TRUE(tapSoftKey(QString::fromUtf8(key)));
    }
    ASSERT_EQ(field->toPlainText(), QStringLiteral("hi"));
    saveScreenshot(window(), QStringLiteral("e2e-chat-composer-send-key-%1").arg(device()));
    ASSERT_TRUE(tapSoftKey(QStringLiteral("发送")));
    ASSERT_TRUE(advanceUntil([&] { return newestText() == QStringLiteral("hi"); }));
    EXPECT_EQ(m_chat->messageArray().size(), messages + 1);
    EXPECT_TRUE(advanceUntil([&] {
        return requests(QStringLiteral("customer.visitor.msg.send")).size() == 1;
    })) << "the server did not get the one send";
    EXPECT_EQ(field->toPlainText(), QString()) << "the sent text stays in the field";
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_TRUE(SoftKeyboard::shared().isVisible());
}

// A chat opened by Return on its row starts on 返回, which a screen reader reads with the chat's
// title, so the person hears whose chat opened.
TEST_P(ChatKeyboardEndToEnd, AChatOpenedByReturnSaysWhoseChatItIs) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    harness.post("push",
                 {{"uid", kUid}, {"from", kService}, {"type", 0}, {"content", QStringLiteral("你好")}});
    launchOnMessagesTab(0.6);
    QApplication::setActiveWindow(window());
    const auto focused = [] {
        return UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current());
    };
    bool onRow = false;
    for (int i = 0; i < 60 && !onRow; ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window(), Qt::Key_Tab);
        processEvents();
        onRow = focused() && focused()->role() == QAccessible::ListItem;
    }
    ASSERT_TRUE(onRow);
    UINavigationController* stack = messagesStack();
    UIViewController* list = stack->topViewController();
    ScreenReaderFocus reader;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(
        advanceUntil([&] { return stack->topViewController() != list && !stack->isTransitioning(); }));
    auto* chat = qobject_cast<WQMT_BaseChatController*>(stack->topViewController());
    ASSERT_NE(chat, nullptr);
    settle(1);
    QAccessibleInterface* back = focused();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->text(QAccessible::Name).left(2), QStringLiteral("返回"));
    const QString title = chat->navigationBar()->titleLabel()->accessibleName();
    EXPECT_FALSE(title.isEmpty());
    EXPECT_EQ(back->text(QAccessible::Description), title);
    EXPECT_FALSE(reader.visits().isEmpty());
    EXPECT_EQ(UIAccessibilityAudit::problems(window()).size(), 0)
        << qPrintable(UIAccessibilityAudit::report(window()));
    saveScreenshot(window(), QStringLiteral("e2e-chat-opened-by-return-%1").arg(device()));
}

// The count of unread messages beside 返回 is part of it, as a tap on it goes back: Tab goes from
// 返回 straight to the call button and Shift+Tab straight back, 返回 says the count, the count is
// still read as text of its own, and no focus ring hides its digits.
TEST_P(ChatKeyboardEndToEnd, TheUnreadCountBesideTheBackButtonIsReadWithItAndIsNoStopOfItsOwn) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    launchOnMessagesTab(0.6);
    auto* rows = qobject_cast<RVChatListController*>(messagesStack()->viewControllers().value(0));
    ASSERT_NE(rows, nullptr);
    // Unread notices elsewhere give the chat's bar a count.
    for (const char* notice : {"1", "2", "3", "5", "8"}) {
        harness.post("notice/template", {{"uid", kUid}, {"template", notice}});
    }
    ASSERT_TRUE(advanceUntil([&] { return rows->dataList().size() == 6; }));
    settle(0.5);
    QApplication::setActiveWindow(window());
    const auto focusedLabel = [] {
        return UIAccessibilityAudit::label(
            UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current()));
    };
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                    : QApplication::activeWindow(),
                        k, modifiers);
        settle(0.3);
    };
    // Where the focus ring is drawn, in the window.
    const auto ringParts = [this] {
        QList<QRect> parts;
        if (QWidget* ring = UIKeyboardNavigation::shared().focusRing(); ring && ring->isVisible()) {
            for (const QRect& part : qobject_cast<UIFocusRing*>(ring)->parts()) {
                parts << QRect(ring->mapTo(window(), part.topLeft()), part.size());
            }
        }
        return parts;
    };
    bool onRow = false;
    QStringList walked;
    for (int i = 0; i < 60 && !onRow; ++i) {
        key(Qt::Key_Tab);
        walked << focusedLabel();
        onRow = focusedLabel().startsWith(QStringLiteral("ListItem '澜序通客服"));
    }
    ASSERT_TRUE(onRow) << "Tab never reached the chat's row: " << walked.join(", ").toStdString();
    UINavigationController* stack = messagesStack();
    UIViewController* list = stack->topViewController();
    key(Qt::Key_Return);
    ASSERT_TRUE(
        advanceUntil([&] { return stack->topViewController() != list && !stack->isTransitioning(); }));
    auto* chat = qobject_cast<WQMT_BaseChatController*>(stack->topViewController());
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(advanceUntil([&] { return chat->navigationBar()->unreadBadgeLabel() != nullptr; }))
        << "no count of unread messages showed beside 返回";
    settle(WQChatNavigationBar::kNavigationDelay + 0.6);
    RVButton* badge = chat->navigationBar()->unreadBadgeLabel();
    ASSERT_NE(badge, nullptr);
    const QString count = QStringLiteral("%1条未读").arg(badge->title());
    const QString back = QStringLiteral("Button '返回，%1'").arg(count);
    ASSERT_TRUE(focusedLabel().startsWith(QStringLiteral("Button '返回"))) << focusedLabel().toStdString();
    EXPECT_EQ(focusedLabel().toStdString(), back.toStdString()) << "返回 does not say the count";
    const QRect digits(badge->mapTo(window(), badge->titleRect().toAlignedRect().topLeft()),
                       badge->titleRect().toAlignedRect().size());
    const auto expectDigitsInSight = [&](const char* when) {
        for (const QRect& part : ringParts()) {
            EXPECT_FALSE(part.intersects(digits)) << when << ": the focus ring covers the count";
        }
    };
    expectDigitsInSight("on 返回");
    saveScreenshot(window(), QStringLiteral("e2e-chat-keyboard-back-with-count-%1").arg(device()));

    ScreenReaderFocus reader;
    key(Qt::Key_Tab);
    EXPECT_EQ(focusedLabel().toStdString(), "Button '拨打电话'");
    EXPECT_EQ(reader.visits().join(", ").toStdString(), "Button '拨打电话'");
    expectDigitsInSight("after Tab");
    saveScreenshot(window(), QStringLiteral("e2e-chat-keyboard-after-back-%1").arg(device()));
    key(Qt::Key_Backtab);
    EXPECT_EQ(focusedLabel().toStdString(), back.toStdString()) << "Shift+Tab stopped on the way back";

    EXPECT_EQ(elementsSaying(window(), count).join(", ").toStdString(),
              QStringLiteral("%1, StaticText '%2'").arg(back, count).toStdString())
        << "the count is read with 返回, and as text beside it";
    EXPECT_EQ(UIAccessibilityAudit::keyboardReport(window()).toStdString(), "");
    EXPECT_EQ(UIAccessibilityAudit::report(window()).toStdString(), "");

    // A tap on the count still does what 返回 does.
    tap(badge);
    EXPECT_TRUE(advanceUntil([&] { return stack->topViewController() == list && !stack->isTransitioning(); }))
        << "a tap on the count did not go back";
}

// The messages are one stop between 返回 and the composer, however many the chat holds: Tab goes
// into the chat at one message (the newest shown) and its avatar, and on to the composer's field
// in a few presses. The arrows move between the messages; Tab from the bar comes back to the
// message the arrows left the focus at, whose menu then opens for that message; the focus stays
// with that message while older ones come in above it, and Escape leaves the chat as before.
TEST_P(ChatKeyboardEndToEnd, TheMessagesAreOneStopBetweenTheBackButtonAndTheComposer) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    openLongChat();
    WQAttributedTextView* field = bar()->inputTextView();
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                    : QApplication::activeWindow(),
                        k, modifiers);
        settle(0.3);
    };
    const auto focusBack = [&] {
        for (const UIKeyboardNavigation::Target& stop : UIKeyboardNavigation::focusOrder(window())) {
            if (UIAccessibilityAudit::label(UIKeyboardNavigation::accessibleOf(stop)) ==
                QStringLiteral("Button '返回'")) {
                UIKeyboardNavigation::shared().focus(stop);
            }
        }
    };

    int messages = 30;
    for (const int arriving : {0, 50}) {
        for (int i = 0; i < arriving; ++i) {
            harness.post("push", {{"uid", kUid},
                                  {"from", kService},
                                  {"type", 0},
                                  {"content", QStringLiteral("第%1条").arg(messages + i + 1)}});
        }
        messages += arriving;
        ASSERT_TRUE(advanceUntil([&] { return newestText() == QStringLiteral("第%1条").arg(messages); }, 20));
        settle(1);
        focusBack();
        ASSERT_EQ(focusedLabel(), QStringLiteral("Button '返回'"));
        QStringList walked;
        for (int i = 0; i < 20 && QApplication::focusWidget() != field; ++i) {
            key(Qt::Key_Tab);
            walked << focusedLabel();
        }
        ASSERT_EQ(QApplication::focusWidget(), field)
            << messages << " messages: " << walked.join(", ").toStdString();
        EXPECT_LE(walked.size(), 6) << messages << " messages: " << walked.join(", ").toStdString();
        ASSERT_EQ(walked.filter(QStringLiteral("ListItem '")).size(), 1) << walked.join(", ").toStdString();
        EXPECT_TRUE(walked.filter(QStringLiteral("ListItem '"))
                        .first()
                        .contains(QStringLiteral("第%1条").arg(messages)))
            << "Tab entered the chat at "
            << walked.filter(QStringLiteral("ListItem '")).first().toStdString();
        EXPECT_EQ(UIAccessibilityAudit::keyboardReport(window()).toStdString(), "");
    }

    // Back into the chat at the newest message; the arrows go through the messages.
    for (int i = 0; i < 4 && !focusedLabel().startsWith(QStringLiteral("ListItem '")); ++i) {
        key(Qt::Key_Tab, Qt::ShiftModifier);
    }
    ASSERT_TRUE(isOnMessage(messages)) << focusedLabel().toStdString();
    UITableView* table = m_chat->messageTableView();
    const double newest = table->contentOffset().y();
    for (int i = 1; i <= 12; ++i) {
        key(Qt::Key_Up);
        ASSERT_TRUE(isOnMessage(messages - i)) << "Up " << i << ": " << focusedLabel().toStdString();
    }
    EXPECT_LT(table->contentOffset().y(), newest) << "the chat did not follow the focus up";
    key(Qt::Key_Down);
    const int left = messages - 11;
    ASSERT_TRUE(isOnMessage(left)) << focusedLabel().toStdString();
    saveScreenshot(window(), QStringLiteral("e2e-chat-keyboard-messages-by-arrows-%1").arg(device()));

    // Out to the bar and back: the chat is entered again at the message left.
    key(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(focusedLabel(), QStringLiteral("Button '联系人详情'"));
    key(Qt::Key_Tab);
    ASSERT_TRUE(isOnMessage(left)) << focusedLabel().toStdString();
    key(Qt::Key_Menu);
    EXPECT_EQ(m_chat->menuControllerSelectedIndexPath().row, int(m_chat->messageArray().size()) - 1 - 11)
        << "the menu opened for another message";
    key(Qt::Key_Escape);
    ASSERT_TRUE(isOnMessage(left)) << "Escape gave the focus to " << focusedLabel().toStdString();

    // Older messages come in above it: the focus stays with the message, not with its place.
    const qsizetype shown = m_chat->messageArray().size();
    m_chat->freshMoreMessages();
    ASSERT_TRUE(advanceUntil([&] { return m_chat->messageArray().size() > shown; })) << "no older page came";
    settle(0.5);
    EXPECT_TRUE(isOnMessage(left)) << "the focus went to " << focusedLabel().toStdString();

    UINavigationController* navigation = m_chat->navigationController();
    key(Qt::Key_Escape);
    EXPECT_TRUE(advanceUntil([&] { return navigation->topViewController() != m_chat.data(); }))
        << "Escape on a message no longer leaves the chat";
}

// The history before the first page comes from the keyboard alone: Up from the oldest row loaded
// loads the page before it, as a pull does, the focus staying on that row, in view; further Up
// goes on through the older messages one by one down to the first. There Up loads nothing more.
TEST_P(ChatKeyboardEndToEnd, UpFromTheOldestLoadedRowLoadsTheOlderHistory) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    openLongChat(41);
    ASSERT_EQ(messagesShown().first(), 22) << "the first page holds the 20 newest";
    focusNewestMessage();
    ASSERT_TRUE(isOnMessage(41)) << focusedLabel().toStdString();
    const auto up = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up); };

    QList<int> visited{41};
    int pages = 0;
    for (int i = 0; i < 200 && !historyAtItsBeginning(); ++i) {
        const qsizetype rows = m_chat->messageArray().size();
        const QString before = focusedLabel();
        up();
        ASSERT_TRUE(advanceUntil([&] { return !historyLoading(); }, 20));
        settle(0.3);
        if (m_chat->messageArray().size() > rows) {
            ++pages;
            EXPECT_EQ(focusedLabel(), before) << "page " << pages << ": the focus left its row";
            EXPECT_TRUE(showsInTheChat(UIKeyboardNavigation::shared().current().widget))
                << "page " << pages << ": the row with the focus went out of view";
            if (pages == 1) {
                saveScreenshot(window(), QStringLiteral("e2e-chat-keyboard-older-page-%1").arg(device()));
            }
        }
        if (const int number = focusedMessage(); number != 0 && number != visited.last()) {
            visited << number;
        }
    }
    ASSERT_TRUE(historyAtItsBeginning()) << "the history never reached its beginning";
    EXPECT_GE(pages, 2);
    QList<int> everyOne;
    for (int number = 41; number >= 1; --number) {
        everyOne << number;
    }
    EXPECT_EQ(visited, everyOne) << "Up skipped or went back";
    EXPECT_EQ(messagesShown().size(), 41);
    saveScreenshot(window(), QStringLiteral("e2e-chat-keyboard-history-beginning-%1").arg(device()));
    expectNothingMoreLoads(up);
}

// A wheel turned up while the chat is at its top loads the page before, as a pull does, and the
// messages that were on screen stay there; at the beginning of the history it loads nothing more.
TEST_P(ChatKeyboardEndToEnd, AWheelTurnedUpAtTheTopLoadsTheOlderHistory) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    openLongChat(41);
    UITableView* table = m_chat->messageTableView();
    const auto wheelUp = [table] {
        list_tests::wheel(table, QPoint(table->width() / 2, table->height() / 2), 120);
    };
    for (int page = 1; page <= 10 && !historyAtItsBeginning(); ++page) {
        table->setContentOffset(table->minimumContentOffset());
        settle(0.5);
        ASSERT_FALSE(historyLoading()) << "page " << page << ": the chat loads by itself";
        const QList<int> before = messagesShown();
        ASSERT_TRUE(messageShows(before.first())) << "page " << page;
        wheelUp();
        ASSERT_TRUE(advanceUntil([&] { return !historyLoading(); }, 20));
        settle(0.5);
        if (historyAtItsBeginning()) {
            break;
        }
        ASSERT_GT(messagesShown().size(), before.size()) << "page " << page << ": nothing came";
        EXPECT_TRUE(messageShows(before.first())) << "page " << page << ": the chat jumped";
        if (page == 1) {
            saveScreenshot(window(), QStringLiteral("e2e-chat-wheel-older-page-%1").arg(device()));
        }
    }
    ASSERT_TRUE(historyAtItsBeginning()) << "the history never reached its beginning";
    EXPECT_EQ(messagesShown().size(), 41);
    saveScreenshot(window(), QStringLiteral("e2e-chat-wheel-history-beginning-%1").arg(device()));
    table->setContentOffset(table->minimumContentOffset());
    settle(0.5);
    expectNothingMoreLoads(wheelUp);
}

// A text that did not go is sent again from its red mark, by Return on the mark and by a click:
// the mark gives way to the spinner at once and the focus stays with the message, which says it is
// being sent; then the chat says whether it went. Refused again, the mark comes back; sent, the
// spinner goes, and the server holds the message once.
TEST_P(ChatKeyboardEndToEnd, AMessageResentFromItsMarkShowsAndSaysThatItGoes) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    openLongChat(3);
    // Every attempt of the send line is refused, for one message.
    const auto refuseOnce = [&] {
        harness.post("fail", {{"cmd", "customer.visitor.msg.send"},
                              {"code", 1},
                              {"msg", QStringLiteral("对方不是您的联系人，无法发送消息")},
                              {"times", 6}});
    };
    refuseOnce();
    QTest::mouseClick(bar()->inputTextView()->viewport(), Qt::LeftButton);
    type(QStringLiteral("重发的"));
    QTest::keyClick(bar()->inputTextView(), Qt::Key_Return);
    ASSERT_TRUE(advanceUntil([&] { return newestText() == QStringLiteral("重发的"); }));
    const QString guid = m_chat->messageArray().last()->guid;
    m_chat->inputBar()->resetInputView();
    const auto cell = [&] {
        const int row = m_chat->conversation()->indexOfGuid(guid);
        return qobject_cast<WQBaseMessageCell*>(
            m_chat->messageTableView()->cellForRowAtIndexPath(IndexPath(0, row)));
    };
    const auto marked = [&] { return cell() && cell()->messageResendBtn()->isVisible(); };
    const auto spinning = [&] {
        return cell() && cell()->activityIndicatorView() && cell()->activityIndicatorView()->isVisible();
    };
    ASSERT_TRUE(advanceUntil(marked, 30)) << "the refused text shows no mark";
    settle(3); // the refusal's overlay fades
    const auto onResent = [&] {
        return focusedLabel().startsWith(QStringLiteral("ListItem '")) &&
               focusedLabel().contains(QStringLiteral("重发的"));
    };
    const auto saidOfIt = [](const ScreenReaderAlerts& alerts, const QString& state) {
        return !alerts.said()
                    .filter(QStringLiteral("ListItem '"))
                    .filter(QStringLiteral("重发的"))
                    .filter(state)
                    .isEmpty();
    };

    // By the keyboard: Return on the mark; the server refuses it again.
    refuseOnce();
    UIKeyboardNavigation::shared().focus({cell(), -1});
    for (int i = 0; i < 4 && focusedLabel() != QStringLiteral("Button '重新发送'"); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        processEvents();
    }
    ASSERT_EQ(focusedLabel(), QStringLiteral("Button '重新发送'"));
    ScreenReaderAlerts alerts;
    ScreenReaderFocus reader;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    processEvents();
    ASSERT_FALSE(reader.visits().isEmpty()) << "the focus went nowhere";
    EXPECT_TRUE(reader.visits().first().startsWith(QStringLiteral("ListItem '")) &&
                reader.visits().first().contains(QStringLiteral("发送中")))
        << "the reader heard " << reader.visits().join(", ").toStdString();
    EXPECT_FALSE(marked()) << "the mark stays after Return";
    EXPECT_TRUE(spinning()) << "no spinner after Return";
    EXPECT_TRUE(onResent()) << "the focus went to " << focusedLabel().toStdString();
    EXPECT_TRUE(focusedLabel().contains(QStringLiteral("发送中"))) << focusedLabel().toStdString();
    saveScreenshot(window(), QStringLiteral("e2e-chat-resend-sending-%1").arg(device()));
    ASSERT_TRUE(advanceUntil(marked, 30)) << "the mark does not come back";
    EXPECT_FALSE(spinning());
    EXPECT_TRUE(saidOfIt(alerts, QStringLiteral("发送失败"))) << alerts.said().join(", ").toStdString();
    EXPECT_TRUE(onResent()) << "the focus went to " << focusedLabel().toStdString();
    settle(3);

    // By a click on the mark; now it goes.
    alerts.clear();
    QTest::mouseClick(cell()->messageResendBtn(), Qt::LeftButton);
    processEvents();
    EXPECT_FALSE(marked()) << "the mark stays after a click";
    EXPECT_TRUE(spinning()) << "no spinner after a click";
    ASSERT_TRUE(advanceUntil(
        [&] { return m_chat->messageArray().value(m_chat->conversation()->indexOfGuid(guid))->status == 0; },
        30));
    processEvents();
    EXPECT_FALSE(marked());
    EXPECT_FALSE(spinning());
    EXPECT_TRUE(saidOfIt(alerts, QStringLiteral("已发送"))) << alerts.said().join(", ").toStdString();
    saveScreenshot(window(), QStringLiteral("e2e-chat-resend-sent-%1").arg(device()));

    int onServer = 0;
    for (const QJsonValue& value :
         harness.get(QStringLiteral("messages?uid=%1").arg(kService)).value("messages").toArray()) {
        onServer += value.toObject().value("promsgid").toString() == guid ? 1 : 0;
    }
    EXPECT_EQ(onServer, 1);
}
