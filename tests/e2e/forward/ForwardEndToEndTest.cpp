// Forwarding two messages to two contacts with a note, through the screen as a person uses it,
// against the in-process platform server: six copies stored in the targets' conversations and
// six sends in the order message by message, target by target, the note last.
#include "Clock.h"
#include "DeviceProfile.h"
#include "RVButton.h"
#include "RVChatListDBHelper.h"
#include "RVContactListDBHelper.h"
#include "RVForwardMessageController.h"
#include "RVMessageDBHelper.h"
#include "RVScreenRegistry.h"
#include "ServerHarness.h"
#include "SignedInChat.h"
#include "TestSupport.h"
#include "UIAccessibilityAudit.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "UIWindow.h"
#include "WQForwardAlertView.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

constexpr qint64 kService = SignedInChat::kService;

RVContactItem storedContact(qint64 id, const QString& name) {
    RVContactItem contact;
    contact.contactId = id;
    contact.groupId = id;
    contact.setNickname(name);
    EXPECT_TRUE(RVContactListDBHelper::insertOrReplaceContact(contact));
    RVChatListItem row;
    row.groupId = id;
    row.contactId = id;
    row.nickname = name;
    row.lastMsgTime = 1'700'000'000 + id;
    EXPECT_TRUE(RVChatListDBHelper::insertOrUpdateChatListItem(row));
    return contact;
}

std::shared_ptr<RVMessageItem> receivedText(const QString& text) {
    auto message = std::make_shared<RVMessageItem>();
    message->chatId = kService;
    message->fromId = kService;
    message->msgType = 0;
    message->content = text;
    return message;
}

} // namespace

class ForwardEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
        chat = std::make_unique<SignedInChat>(harness);
        ASSERT_TRUE(chat->signIn());
    }
    void TearDown() override {
        delete window;
        processEvents();
        chat.reset();
    }
    QJsonArray sendRequests() const { return chat->sendRequests(); }

    TempHome home;
    ServerHarness harness;
    std::unique_ptr<SignedInChat> chat;
    UIWindow* window = nullptr;
};

TEST_F(ForwardEndToEnd, TwoMessagesToTwoTargetsWithANoteGiveSixCopiesInOrder) {
    const RVContactItem a = storedContact(20001, QStringLiteral("张三"));
    const RVContactItem b = storedContact(20002, QStringLiteral("李四"));
    const auto m1 = receivedText(QStringLiteral("第一条"));
    const auto m2 = receivedText(QStringLiteral("第二条"));

    // Opened by name, as the chat screen's "转发" does.
    RVForwardMessageController::registerScreen();
    UIViewController* created = RVScreenRegistry::create(QStringLiteral("RVForwardMessageController"));
    auto* screen = dynamic_cast<RVForwardMessageScreen*>(created);
    ASSERT_NE(screen, nullptr);
    int finished = 0;
    screen->setMessageList({m1, m2});
    screen->setForwardMessageFinishBlock([&finished] { ++finished; });
    auto* forward = static_cast<RVForwardMessageController*>(created);

    window = new UIWindow();
    window->resize(375, 812);
    window->setRootViewController(new UINavigationController(forward));
    window->makeKeyAndVisible();
    processEvents();

    // The recent tab lists the two conversations, the newest (B) first: pick A, then B.
    UITableView* recent = forward->listView()->recentTableView();
    ASSERT_EQ(recent->numberOfRowsInSection(0), 2);
    const int rowOfA = forward->listView()->recentDataList().at(0)->contactId == a.contactId ? 0 : 1;
    recent->selectFromUser(IndexPath::forRow(rowOfA, 0));
    recent->selectFromUser(IndexPath::forRow(1 - rowOfA, 0));
    ASSERT_EQ(forward->selectDataList().size(), 2);
    EXPECT_EQ(forward->navRightBtn()->title(), QStringLiteral("确定(2)"));

    QTest::mouseClick(forward->navRightBtn(), Qt::LeftButton);
    processEvents();
    WQForwardAlertView* alert = forward->forwardAlertViewIfAny();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->bigTitleLabel()->text(), QStringLiteral("发送到 张三等2人"));
    // The alert lies over the picker: a screen reader finds the alert, not the tabs under it.
    const auto recentTab = [&] {
        return UIAccessibilityAudit::find(window, QAccessible::PageTab, QStringLiteral("最近"));
    };
    EXPECT_EQ(recentTab(), nullptr) << "the screen under the alert is in the tree";
    EXPECT_NE(UIAccessibilityAudit::find(window, QAccessible::Button, alert->deterBtn()->text()), nullptr);
    // The note comes from an input method, as Chinese text does.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("请查收"));
    QCoreApplication::sendEvent(alert->inputTextView()->textView(), &commit);
    QTest::mouseClick(alert->deterBtn(), Qt::LeftButton);

    ASSERT_TRUE(waitFor([&] { return sendRequests().size() == 6; })) << sendRequests().size();
    ASSERT_TRUE(waitFor([&] { return finished == 1; }));
    const QJsonArray requests = sendRequests();
    const QList<std::pair<qint64, QString>> expected{{a.groupId, m1->content},
                                                     {b.groupId, m1->content},
                                                     {a.groupId, m2->content},
                                                     {b.groupId, m2->content},
                                                     {a.groupId, QStringLiteral("请查收")},
                                                     {b.groupId, QStringLiteral("请查收")}};
    for (int i = 0; i < requests.size(); ++i) {
        const QString guid =
            requests.at(i).toObject().value("params").toObject().value("pro_msg_id").toString();
        const auto stored = RVMessageDBHelper::selectMessageWithGuid(guid);
        ASSERT_NE(stored, nullptr) << i;
        EXPECT_EQ(stored->chatId, expected.at(i).first) << i;
        EXPECT_EQ(stored->content, expected.at(i).second) << i;
    }
    // Three copies in each target's conversation, and none without a conversation.
    EXPECT_EQ(RVMessageDBHelper::selectMessageListWithChatId(a.groupId, 0).size(), 3u);
    EXPECT_EQ(RVMessageDBHelper::selectMessageListWithChatId(b.groupId, 0).size(), 3u);
    EXPECT_TRUE(RVMessageDBHelper::selectMessageListWithChatId(0, 0).empty());

    // Done: two targets give only "继续转发"; continuing drops the note from the next pass.
    RVForwardDoneAlertView* done = forward->successAlertViewIfAny();
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->chatButton(), nullptr);
    EXPECT_TRUE(forward->selectDataList().isEmpty());
    EXPECT_FALSE(forward->navRightBtn()->isVisible());
    EXPECT_EQ(recentTab(), nullptr) << "the screen under the done alert is in the tree";
    QTest::mouseClick(done->continueButton(), Qt::LeftButton);
    EXPECT_EQ(forward->sendMessageList().size(), 2);
    processEvents();
    EXPECT_NE(recentTab(), nullptr) << "the picker came back with the alerts gone";
}
