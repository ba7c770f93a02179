// Two conversations open at once on the one send line: the chat screen's and a second model of
// another conversation. Each shows only its own messages and follows only their outcomes.
#include "ChatScreenTestFixture.h"

#include "../core/SendTestDoubles.h"

#include "ChatConversation.h"
#include "WQLinkSendMessageTransport.h"
#include "WQSendMessageManager.h"

using namespace chat_screen_test;

namespace {

// What a conversation announced, in order.
struct Announcements {
    explicit Announcements(ChatConversation& model) {
        QObject::connect(&model, &ChatConversation::rowsAppended, &context,
                         [this](int first, int count, bool) {
                             events << QStringLiteral("appended %1+%2").arg(first).arg(count);
                         });
        QObject::connect(&model, &ChatConversation::rowStateChanged, &context, [this, &model](int row, bool) {
            events << QStringLiteral("state %1 %2").arg(row).arg(model.rows().at(row)->status);
        });
        QObject::connect(&model, &ChatConversation::firstPageNeeded, &context,
                         [this] { events << QStringLiteral("first page"); });
    }
    QObject context;
    QStringList events;
};

} // namespace

TEST_F(ChatScreenTest, TwoOpenConversationsEachFollowOnlyTheirOwnSends) {
    auto transport = std::make_shared<ScriptedTransport>();
    WQSendMessageManager::shared().setTransport(transport);
    storeSent(2);
    open(peer);
    ChatConversation second;
    second.setChatUser(std::make_shared<RVContactItem>(other));
    second.setChatType(1);
    Announcements screenSide(*screen->conversation());
    Announcements secondSide(second);
    const int before = int(screen->messageArray().size());

    const Message toPeer = screen->conversation()->sendText(QStringLiteral("给客服"));
    const Message toOther = second.sendText(QStringLiteral("给王小二"));
    ASSERT_TRUE(toPeer && toOther);
    EXPECT_NE(toPeer->guid, toOther->guid);
    EXPECT_EQ(toPeer->chatId, kPeer);
    EXPECT_EQ(toOther->chatId, kOther);
    EXPECT_EQ(bubbles().last()->guid, toPeer->guid);
    EXPECT_EQ(screen->conversation()->indexOfGuid(toOther->guid), -1);
    ASSERT_EQ(second.rows().size(), 2); // its time row and its message
    EXPECT_EQ(second.rows().last()->guid, toOther->guid);

    // The line sends in order of arrival: the screen's message first, then the second's.
    transport->succeed(7001);
    transport->succeed(7002);
    settle();
    EXPECT_EQ(bubbles().last()->status, 0u);
    EXPECT_EQ(bubbles().last()->msgid, 7001);
    EXPECT_EQ(second.rows().last()->status, 0u);
    EXPECT_EQ(second.rows().last()->msgid, 7002);

    const int peerRow = screen->conversation()->indexOfGuid(toPeer->guid);
    const QStringList peerEvents{QStringLiteral("appended %1+%2").arg(before).arg(peerRow - before + 1),
                                 QStringLiteral("state %1 2").arg(peerRow),
                                 QStringLiteral("state %1 0").arg(peerRow)};
    EXPECT_EQ(screenSide.events, peerEvents);
    EXPECT_EQ(secondSide.events, (QStringList{"appended 0+2", "state 1 2", "state 1 0"}));
    // The screen's bubble shows the outcome it followed.
    auto* cell = qobject_cast<WQBaseMessageCell*>(
        screen->messageTableView()->cellForRowAtIndexPath(IndexPath(0, peerRow)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->message()->msgid, 7001);

    WQSendMessageManager::shared().setTransport(std::make_shared<WQLinkSendMessageTransport>());
}
