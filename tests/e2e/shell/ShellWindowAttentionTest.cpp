// A message of the open conversation while the user cannot see the window, on a real window
// manager (openbox on a private X display) with the desktop's notification service on a private
// session bus: it is notified as any other, and reported read only once the window is active
// again with its row on screen.
#include "DesktopStandInsFixture.h"
#include "ShellFixture.h"

#include "AppDelegate.h"
#include "Clock.h"
#include "RVChatListDBHelper.h"
#include "RVChatListItem.h"
#include "RVContactItem.h"
#include "RVMessageDBHelper.h"
#include "RVMessageItem.h"
#include "RVTabBarController.h"
#include "UIBarItemYLBadge.h"
#include "UINavigationController.h"
#include "UITabBarItem.h"
#include "UIViewController.h"
#include "UIWindow.h"
#include "UserAttention.h"
#include "WQMT_BaseChatController.h"
#include "YLBadge.h"

#include <QDateTime>
#include <QProcess>

using namespace testing_support;

namespace {

const DesktopStandIns kStandIns(DesktopStandIns::Parts::DisplayAndNotificationBus);

class ShellWindowAttention : public OnDesktopStandIns<ShellFixture> {
protected:
    void TearDown() override {
        if (m_cover.state() != QProcess::NotRunning) {
            m_cover.kill();
            m_cover.waitForFinished(5000);
        }
        OnDesktopStandIns::TearDown();
    }
    static bool seen() { return UserAttention::shared().windowSeen(); }

    // The server's id of the pushed message.
    QString push(const QString& text, qint64 from = kService) {
        const QJsonValue id =
            harness.post("push", {{"uid", kUid}, {"from", from}, {"type", 0}, {"content", text}})
                .value("msgid");
        return id.isString() ? id.toString() : QString::number(id.toInteger());
    }
    // Every message id the client has reported read so far.
    QStringList readIds() {
        QStringList ids;
        for (const QJsonValue& request : requests("msg.member.msg.read")) {
            ids << request.toObject().value("params").toObject().value("msgid").toString().split(',');
        }
        return ids;
    }
    // The chat with the customer service open in an active window; the window's X id.
    QString openChatInFront() {
        launchOnMessagesTab(0.6);
        chat = openChatWith(kService);
        if (!chat) {
            return {};
        }
        const QString id = QString::number(delegate->window()->winId());
        PrivateDesktop::xdotool({"windowactivate", "--sync", id});
        return advanceUntil([] { return seen(); }) ? id : QString();
    }
    // The pushed message comes into the open chat unseen: notified, and not read in 3 s.
    void expectNotifiedAndUnread(const QString& msgid, const QString& text) {
        ASSERT_TRUE(advanceUntil([] { return bus().calls().size() == 1; })) << "notified";
        EXPECT_EQ(bus().calls().first().body, text);
        advanceFor(3.0);
        EXPECT_FALSE(readIds().contains(msgid)) << "reported read while the window was not seen";
        EXPECT_TRUE(std::any_of(chat->messageArray().begin(), chat->messageArray().end(),
                                [&](const auto& row) { return row->content == text && !row->isRead; }));
    }

    WQMT_BaseChatController* chat = nullptr;
    QProcess m_cover;
};

} // namespace

TEST_F(ShellWindowAttention, AMessageOfTheOpenChatWhileMinimisedIsNotifiedAndReadOnceTheWindowIsBack) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    const QString window = openChatInFront();
    ASSERT_FALSE(window.isEmpty()) << "the chat window never became active";
    settle(2.0); // what was there is read

    ASSERT_TRUE(PrivateDesktop::xdotool({"windowminimize", "--sync", window}));
    ASSERT_TRUE(advanceUntil([] { return !seen(); })) << "minimised";
    const QString text = QStringLiteral("最小化时来的消息");
    const QString msgid = push(text);
    expectNotifiedAndUnread(msgid, text);

    ASSERT_TRUE(PrivateDesktop::xdotool({"windowactivate", "--sync", window}));
    ASSERT_TRUE(advanceUntil([] { return seen(); })) << "active again";
    EXPECT_TRUE(advanceUntil([&] { return readIds().contains(msgid); })) << "read once seen";
    // Read in the window, it is no longer news on the desktop.
    EXPECT_TRUE(advanceUntil([] { return bus().closed().contains(bus().calls().first().id); }))
        << "the notification was not taken back";
    saveScreenshot(delegate->window(), "window-attention-back");
}

TEST_F(ShellWindowAttention, AMessageOfTheOpenChatWhileCoveredIsNotifiedAndReadOnceTheWindowIsBack) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    const QString window = openChatInFront();
    ASSERT_FALSE(window.isEmpty()) << "the chat window never became active";
    settle(2.0);

    // Another application's window comes up over it and takes the focus.
    m_cover.start(QStringLiteral("xmessage"), {QStringLiteral("-geometry"), QStringLiteral("1200x1000+0+0"),
                                               QStringLiteral("another application")});
    ASSERT_TRUE(m_cover.waitForStarted(kPatienceMs));
    ASSERT_TRUE(advanceUntil([] { return !seen(); })) << "covered";
    const QString text = QStringLiteral("被遮住时来的消息");
    const QString msgid = push(text);
    expectNotifiedAndUnread(msgid, text);

    m_cover.kill();
    m_cover.waitForFinished(5000);
    PrivateDesktop::xdotool({"windowactivate", "--sync", window});
    ASSERT_TRUE(advanceUntil([] { return seen(); })) << "in front again";
    EXPECT_TRUE(advanceUntil([&] { return readIds().contains(msgid); })) << "read once seen";
}

TEST_F(ShellWindowAttention, AMessageNeverOnScreenStaysUnreadWhenAnotherChatsNotificationIsClicked) {
    constexpr qint64 kOther = 10003;
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    const QString window = openChatInFront();
    ASSERT_FALSE(window.isEmpty()) << "the chat window never became active";
    settle(2.0);

    ASSERT_TRUE(PrivateDesktop::xdotool({"windowminimize", "--sync", window}));
    ASSERT_TRUE(advanceUntil([] { return !seen(); })) << "minimised";
    const QString unseen = push(QStringLiteral("没看到的消息"));
    ASSERT_TRUE(advanceUntil([] { return bus().calls().size() == 1; })) << "notified";
    push(QStringLiteral("另一个人的消息"), kOther);
    ASSERT_TRUE(advanceUntil([] { return bus().calls().size() == 2; })) << "notified";

    // The other sender's notification, clicked: its chat opens in the window, which comes back.
    bus().invokeAction(bus().calls().at(1).id, "default");
    ASSERT_TRUE(advanceUntil([&] {
        auto* top = qobject_cast<WQMT_BaseChatController*>(messagesStack()->topViewController());
        return top && top->currentChatUser() && top->currentChatUser()->groupId == kOther;
    })) << "the clicked notification's chat";
    ASSERT_TRUE(advanceUntil([] { return seen(); })) << "the window is back";
    advanceFor(3.0);

    // Back on the messages tab: the first chat's message is unread in the store, the list and
    // the tab badge, and the server was told nothing of it.
    messagesStack()->popToRootViewController(false);
    advanceFor(2.0);
    const auto row = RVChatListDBHelper::selectChatListItemWithContactId(kService);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->unReadCount, 1);
    EXPECT_GE(RVChatListDBHelper::selectUnReadMessageCount(), 1);
    const YLBadge* badge =
        yl_badge(tabBar()->viewControllers().at(RVTabBarController::kMessagesTabIndex)->tabBarItem());
    EXPECT_TRUE(badge && badge->isVisibleTo(badge->parentWidget()) && badge->text() == "1")
        << "tab badge: " << (badge ? badge->text().toStdString() : "none");
    const auto unviewed = RVMessageDBHelper::selectUnViewMessageListWithChatId(kService);
    EXPECT_TRUE(std::any_of(unviewed.begin(), unviewed.end(), [&](const auto& m) {
        return QString::number(m->msgid) == unseen;
    })) << "viewed in the store";
    EXPECT_FALSE(readIds().contains(unseen)) << "reported read";
    EXPECT_FALSE(bus().closed().contains(bus().calls().at(0).id)) << "its notification was taken back";
    for (const QJsonValue& message :
         harness.get("messages?uid=" + QString::number(kUid)).value("messages").toArray()) {
        const QJsonObject push = message.toObject();
        if (QString::number(push.value("msgid").toInteger()) == unseen) {
            EXPECT_NE(push.value("state").toInt(), 1) << "reported arrived as seen";
        }
    }
    saveScreenshot(delegate->window(), "window-attention-unseen-kept");
}
