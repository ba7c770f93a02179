// A message pushed while the window is in the background reaches the desktop's notification
// service (a recording one on a private session bus); clicking it opens the conversation, and
// clearing the unread counts takes it back.
#include "DesktopStandInsFixture.h"
#include "ShellFixture.h"

#include "AppDelegate.h"
#include "Clock.h"
#include "DesktopNotifications.h"
#include "RVBigTitleNavigationView.h"
#include "RVButton.h"
#include "RVChatListController.h"
#include "RVChatListDBHelper.h"
#include "RVChatListItem.h"
#include "RVContactItem.h"
#include "RVTabBarController.h"
#include "UINavigationController.h"
#include "UIWindow.h"
#include "WQMT_BaseChatController.h"

#include <QTest>

#include <algorithm>

using namespace testing_support;

namespace {

const DesktopStandIns kStandIns(DesktopStandIns::Parts::NotificationBus);

} // namespace

class ShellDesktopNotification : public OnDesktopStandIns<ShellFixture> {
protected:
    void push(const QString& text, qint64 from = kService) {
        harness.post("push", {{"uid", kUid}, {"from", from}, {"type", 0}, {"content", text}});
    }
    [[nodiscard]] WQMT_BaseChatController* chatOnTop() const {
        return qobject_cast<WQMT_BaseChatController*>(messagesStack()->topViewController());
    }
};

TEST_F(ShellDesktopNotification, AMessageInTheBackgroundIsNotifiedAndItsClickOpensTheChat) {
    VirtualTimeScope time;
    launchOnMessagesTab();
    ASSERT_TRUE(waitForSignedInLink());
    UIWindow* window = delegate->window();

    // In front, the conversation list shows it: no notification.
    window->activateWindow();
    processEvents();
    if (window->isActiveWindow()) {
        push("在前台");
        advanceFor(1.0);
        EXPECT_TRUE(bus().calls().isEmpty());
    }

    window->showMinimized();
    processEvents();
    push("你好，在吗？");
    ASSERT_TRUE(advanceUntil([] { return bus().calls().size() == 1; }));
    const auto call = bus().calls().first();
    EXPECT_EQ(call.body, "你好，在吗？");
    EXPECT_FALSE(call.summary.isEmpty());
    EXPECT_EQ(chatOnTop(), nullptr);

    bus().invokeAction(call.id, "default");
    ASSERT_TRUE(advanceUntil([&] { return chatOnTop() != nullptr; }));
    EXPECT_EQ(chatOnTop()->currentChatUser()->groupId, kService);
    EXPECT_FALSE(window->isMinimized());
    advanceFor(1.0);
    saveScreenshot(window, "desktop-notification-chat-x");

    // The open conversation's message is notified too while the window is minimised: the user
    // cannot see it there.
    window->showMinimized();
    processEvents();
    push("第二条");
    ASSERT_TRUE(advanceUntil([] { return bus().calls().size() == 2; }));
    EXPECT_EQ(bus().calls().last().body, "第二条");

    // In front with the conversation on screen, nothing goes to the desktop.
    window->showNormal();
    window->activateWindow();
    processEvents();
    if (window->isActiveWindow()) {
        push("第三条");
        advanceFor(2.0);
        EXPECT_EQ(bus().calls().size(), 2);
    }
}

TEST_F(ShellDesktopNotification, ClearingTheUnreadCountsTakesBackTheChatsNotifications) {
    constexpr qint64 kColleague = 10002;
    VirtualTimeScope time;
    launchOnMessagesTab();
    ASSERT_TRUE(waitForSignedInLink());
    UIWindow* window = delegate->window();
    window->showMinimized();
    processEvents();
    push("客服的消息");
    push("同事的消息", kColleague);
    ASSERT_TRUE(advanceUntil([] { return bus().calls().size() == 2; }));

    // Back in the window, the chat list shows both counts; its clear button takes them away.
    window->showNormal();
    processEvents();
    auto* list = qobject_cast<RVChatListController*>(messagesStack()->topViewController());
    ASSERT_NE(list, nullptr);
    const auto unread = [](qint64 chat) {
        const auto row = RVChatListDBHelper::selectChatListItemWithContactId(chat);
        return row ? row->unReadCount : 0;
    };
    ASSERT_TRUE(advanceUntil([&] { return unread(kService) > 0 && unread(kColleague) > 0; }));
    EXPECT_TRUE(bus().closed().isEmpty());
    QTest::mouseClick(list->titleNavView()->clearButton(), Qt::LeftButton);
    ASSERT_TRUE(advanceUntil([] { return bus().closed().size() == 2; }));
    QList<uint> closed = bus().closed();
    std::sort(closed.begin(), closed.end());
    EXPECT_EQ(closed, QList<uint>({bus().calls().at(0).id, bus().calls().at(1).id}));
    EXPECT_EQ(unread(kService), 0);
    EXPECT_EQ(unread(kColleague), 0);
    // The clear is the user's own mark: it tells the senders nothing.
    advanceFor(2.0);
    EXPECT_TRUE(requests("msg.member.msg.read").isEmpty());
}

// A text with a face is notified with the words a person reads, not its stored segments.
TEST_F(ShellDesktopNotification, AFaceIsNotifiedAsItsName) {
    VirtualTimeScope time;
    launchOnMessagesTab();
    ASSERT_TRUE(waitForSignedInLink());
    delegate->window()->showMinimized();
    processEvents();
    push(QStringLiteral(R"({"msg":"大笑","type":"2"}.^|{"msg":"好的","type":"0"}.^|)"));
    ASSERT_TRUE(advanceUntil([] { return bus().calls().size() == 1; }));
    EXPECT_EQ(bus().calls().first().body.toStdString(), "[大笑]好的");
}
