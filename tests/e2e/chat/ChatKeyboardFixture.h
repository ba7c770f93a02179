#pragma once

// A long chat opened in the whole client on each phone, with what its keyboard tests read of it:
// the newest row, the focus, the history's loading.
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
