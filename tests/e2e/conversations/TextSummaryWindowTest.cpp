// The one-line summary of a text with a face, through the window on both phones: the chat list's
// row (drawn and read), and the banner that tells of another conversation's message in a chat.
// A face reads as its name in brackets, never as the stored segments, which stay as they are.
#include "ProfiledShellFixture.h"

#include "AppDelegate.h"
#include "Clock.h"
#include "DeviceProfile.h"
#include "RVChatListCell.h"
#include "RVChatListController.h"
#include "RVChatListDBHelper.h"
#include "RVChatListItem.h"
#include "RVMessageItem.h"
#include "ScreenChecks.h"
#include "UIAccessibilityAudit.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "UIWindow.h"
#include "WQAttributedTextView.h"
#include "WQChatReminderBanner.h"
#include "WQMT_BaseChatController.h"
#include "WQMT_InputBarController.h"
#include "WQMessageInputView.h"

#include <QInputMethodEvent>
#include <QLabel>
#include <QTest>

using namespace testing_support;

namespace {

constexpr qint64 kFriend = 20001;
const QString kReceived = QStringLiteral(R"({"msg":"大笑","type":"2"}.^|{"msg":"好的","type":"0"}.^|)");
const QString kReceivedWords = QStringLiteral("[大笑]好的");

} // namespace

class TextSummaryWindow : public ProfiledShellFixture {
protected:
    void TearDown() override {
        settle(1);
        ProfiledShellFixture::TearDown();
    }
    [[nodiscard]] RVChatListController* chatList() const {
        return qobject_cast<RVChatListController*>(messagesStack()->viewControllers().value(0));
    }
    [[nodiscard]] int rowOf(qint64 groupId) const {
        const auto& rows = chatList()->dataList();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i]->groupId == groupId && rows[i]->categoryType == 0) {
                return int(i);
            }
        }
        return -1;
    }
    [[nodiscard]] RVChatListCell* cellOf(qint64 groupId) const {
        const int row = rowOf(groupId);
        return row < 0 ? nullptr
                       : qobject_cast<RVChatListCell*>(
                             chatList()->listTableView()->cellForRowAtIndexPath(IndexPath::forRow(row, 0)));
    }
    [[nodiscard]] QString storedLine(qint64 groupId) const {
        for (const auto& row : RVChatListDBHelper::selectChatList()) {
            if (row->groupId == groupId && row->categoryType == 0) {
                return row->content;
            }
        }
        return {};
    }
    [[nodiscard]] QString shownLine(qint64 groupId) const {
        RVChatListCell* cell = cellOf(groupId);
        return cell ? cell->contentText() : QString();
    }
    // The list shows a message a moment after the store has it: waits for the row's line to leave
    // what it showed, whatever it reads then.
    [[nodiscard]] bool rowMovesOn(qint64 groupId, const QString& shownBefore) const {
        return advanceUntil([&] { return cellOf(groupId) && shownLine(groupId) != shownBefore; });
    }
    void push(qint64 from, const QString& content) {
        harness.post("push", {{"uid", kUid}, {"from", from}, {"type", 0}, {"content", content}});
    }
    // The row's line reads the words: drawn, and as a screen reader hears the row.
    void expectRowReads(qint64 groupId, const QString& words, const char* when) {
        SCOPED_TRACE(when);
        RVChatListCell* cell = cellOf(groupId);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->contentText().toStdString(), words.toStdString());
        EXPECT_EQ(cell->contentLabel()->text().toStdString(), words.toStdString());
        QAccessibleInterface* row = QAccessible::queryAccessibleInterface(cell);
        ASSERT_NE(row, nullptr);
        const QString heard =
            row->text(QAccessible::Name) + QLatin1Char(' ') + row->text(QAccessible::Description);
        EXPECT_TRUE(heard.contains(words)) << heard.toStdString();
        EXPECT_TRUE(elementsCarrying(window(), QStringLiteral(".^|")).isEmpty())
            << elementsCarrying(window(), QStringLiteral(".^|")).join(" | ").toStdString();
    }
};

INSTANTIATE_TEST_SUITE_P(Devices, TextSummaryWindow,
                         ::testing::Values(DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()),
                         profileCaseName);

TEST_P(TextSummaryWindow, AFaceReadsAsItsNameInTheChatListAndTheBanner) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    launchOnMessagesTab(0.6);
    QApplication::setActiveWindow(window());

    // Received: the row reads the words, while the store keeps the content as it came.
    // The service's welcome, from the first sync, is on its row before anything is pushed.
    ASSERT_TRUE(advanceUntil([&] { return !shownLine(kService).isEmpty(); }));
    const QString welcome = shownLine(kService);
    push(kService, kReceived);
    ASSERT_TRUE(advanceUntil([&] { return storedLine(kService) == kReceived && cellOf(kService); }));
    ASSERT_TRUE(rowMovesOn(kService, welcome));
    ASSERT_NO_FATAL_FAILURE(expectRowReads(kService, kReceivedWords, "received"));
    saveScreenshot(window(), QStringLiteral("e2e-summary-chatlist-received-%1").arg(device()));

    // Sent from the chat, opened by a tap on the row: a face typed as its code.
    RVChatListCell* serviceRow = cellOf(kService);
    QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {},
                      serviceRow->mapTo(window(), serviceRow->rect().center()));
    settle(1);
    QPointer<WQMT_BaseChatController> chat =
        qobject_cast<WQMT_BaseChatController*>(messagesStack()->topViewController());
    ASSERT_NE(chat, nullptr);
    QWidget* field = chat->inputBar()->inputView()->inputTextView();
    QTest::mouseClick(chat->inputBar()->inputView()->inputTextView()->viewport(), Qt::LeftButton);
    settle(0.5);
    QTest::keyClicks(field, QStringLiteral("["));
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("微笑"));
    QApplication::sendEvent(field, &commit);
    QTest::keyClicks(field, QStringLiteral("]"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(advanceUntil([&] {
        return storedLine(kService) == QStringLiteral(R"({"msg":"微笑","type":"2"}.^|)");
    })) << storedLine(kService).toStdString();

    // Another conversation's message, while the chat is open: the banner says its words.
    push(kFriend, kReceived);
    WQChatReminderBanner* banner = chat->reminderBanner();
    ASSERT_TRUE(advanceUntil(
        [&] { return banner->mChatReminderLabel() && banner->mChatReminderView()->isVisible(); }));
    settle(0.6);
    EXPECT_TRUE(banner->mChatReminderLabel()->text().endsWith(QStringLiteral(":") + kReceivedWords))
        << banner->mChatReminderLabel()->text().toStdString();
    EXPECT_TRUE(banner->mChatReminderView()->accessibleName().endsWith(QStringLiteral(":") + kReceivedWords));
    EXPECT_TRUE(elementsCarrying(window(), QStringLiteral(".^|")).isEmpty());
    saveScreenshot(window(), QStringLiteral("e2e-summary-banner-%1").arg(device()));

    // Back on the list, both rows read their words. 返回 says the other conversation's unread one.
    QAccessibleInterface* back =
        UIAccessibilityAudit::find(window(), QAccessible::Button, QStringLiteral("返回，1条未读"));
    ASSERT_NE(back, nullptr);
    auto* backButton = qobject_cast<QWidget*>(back->object());
    ASSERT_NE(backButton, nullptr);
    QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {},
                      backButton->mapTo(window(), backButton->rect().center()));
    settle(1);
    ASSERT_EQ(messagesStack()->topViewController(), chatList());
    ASSERT_TRUE(rowMovesOn(kService, kReceivedWords));
    ASSERT_TRUE(rowMovesOn(kFriend, QString()));
    ASSERT_NO_FATAL_FAILURE(expectRowReads(kService, QStringLiteral("[微笑]"), "sent"));
    ASSERT_NO_FATAL_FAILURE(expectRowReads(kFriend, kReceivedWords, "another's"));
    saveScreenshot(window(), QStringLiteral("e2e-summary-chatlist-%1").arg(device()));
}
