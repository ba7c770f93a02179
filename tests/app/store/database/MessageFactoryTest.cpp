/*
 * Sends messages through RVMessageFactory and reads them back from the message table and the chat
 * list. sendText() builds a plain text message for the contact from peer(), and the tests follow
 * the returned guid into RVMessageDBHelper and the chat id into RVChatListDBHelper. The tests run
 * on StoreTest, which opens a user store before the body and closes it afterwards, so the factory
 * has tables to write to. Voice placeholders, copies and date separators are the counter-cases:
 * they are built but must not appear in the store.
 */
#include "RVChatListDBHelper.h"
#include "RVMessageDBHelper.h"
#include "RVMessageFactory.h"
#include "StoreTestFixture.h"

#include "Clock.h"

#include <QRegularExpression>

namespace {

// The two ids differ on purpose: messages and chat rows are found under groupId 9, so a mix-up
// with contactId 90 would show at once.
RVContactItem peer() {
    RVContactItem contact;
    contact.contactId = 90;
    contact.groupId = 9;
    contact.setNickname(QStringLiteral("张三"));
    return contact;
}

// Accepts exactly 32 lower-case hex digits without dashes. The pattern is static, so it is
// compiled on the first call and reused.
bool isGuid(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{32}$"));
    return pattern.match(text).hasMatch();
}

std::shared_ptr<RVMessageItem> sendText(const QString& text) {
    return RVMessageFactory::factoryAndInsertMessageWithMsgType(0, peer(), text, {}, {}, 0, 0, 0, {}, false,
                                                                {});
}

} // namespace

using MessageFactoryTest = StoreTest;

TEST_F(MessageFactoryTest, SameTextInTheSameMillisecondGetsDistinctGuids) {
    // Both sends see the same clock value, so a guid derived from time and text alone would come
    // out equal.
    VirtualTimeScope frozen;
    const auto first = sendText(QStringLiteral("你好"));
    const auto second = sendText(QStringLiteral("你好"));
    EXPECT_TRUE(isGuid(first->guid));
    EXPECT_TRUE(isGuid(second->guid));
    EXPECT_NE(first->guid, second->guid);
    // Finding both guids shows that the second insert was neither refused nor written over the
    // first.
    EXPECT_NE(RVMessageDBHelper::selectMessageWithGuid(second->guid), nullptr) << "both stored";
    EXPECT_NE(RVMessageDBHelper::selectMessageWithGuid(first->guid), nullptr);
}

TEST_F(MessageFactoryTest, OutgoingMessagesAreQueuedStoredAndShownInTheChatList) {
    // The clock is in milliseconds and msgTime in whole seconds: 1700000123900 becomes 1700000123,
    // cut and not rounded up to 124.
    VirtualTimeScope time(1'700'000'123'900);
    const auto sent = sendText(QStringLiteral("在吗"));
    EXPECT_EQ(sent->chatId, 9);
    EXPECT_EQ(sent->fromId, kUid);
    EXPECT_TRUE(sent->isMyMsg);
    EXPECT_TRUE(sent->viewed);
    EXPECT_EQ(sent->status, 3u);
    EXPECT_EQ(sent->msgTime, 1'700'000'123);

    const auto row = RVChatListDBHelper::selectChatListItemWithContactId(9);
    // Stops the test here when there is no row, because the lines below dereference it.
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->content, "在吗");
    EXPECT_EQ(row->guid, sent->guid);
    EXPECT_EQ(row->msgStatus, 3u);
    EXPECT_EQ(row->nickname, "张三");
    // One's own message does not count as unread.
    EXPECT_EQ(row->unReadCount, 0);
}

// The message and its conversation row are written in one commit, yet the message does not
// depend on its row: a row the list refuses (no conversation id) leaves the message stored.
TEST_F(MessageFactoryTest, MessageAndConversationRowAreStoredEachOnTheirOwn) {
    // No id is set, so the message belongs to no conversation, and the chat list is searched under
    // 0 below.
    RVContactItem nobody;
    const auto orphan = RVMessageFactory::factoryAndInsertMessageWithMsgType(
        0, nobody, QStringLiteral("无会话"), {}, {}, 0, 0, 0, {}, false, {});
    EXPECT_NE(RVMessageDBHelper::selectMessageWithGuid(orphan->guid), nullptr);
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(0), nullptr);

    // The next message of a real conversation is stored with its row as before.
    const auto next = sendText(QStringLiteral("第一条"));
    EXPECT_NE(RVMessageDBHelper::selectMessageWithGuid(next->guid), nullptr);
    const auto row = RVChatListDBHelper::selectChatListItemWithContactId(9);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->guid, next->guid);
}

TEST_F(MessageFactoryTest, FileNameComesFromThePathAndThePathIsStoredFromDocuments) {
    // The file lies under the test's home, which lets the two path forms be told apart:
    // storedFilepath() starts at /Documents, while filepath() gives the full path with the home in
    // front.
    const QString path = m_home.path() + QStringLiteral("/Documents/12/VideoRecorder/v.mp4");
    const auto video = RVMessageFactory::factoryAndInsertMessageWithMsgType(8, peer(), {}, {}, path, 2048,
                                                                            640, 480, {}, false, {});
    EXPECT_EQ(video->filename, "v.mp4");
    const auto stored = RVMessageDBHelper::selectMessageWithGuid(video->guid);
    EXPECT_EQ(stored->storedFilepath(), "/Documents/12/VideoRecorder/v.mp4");
    EXPECT_EQ(stored->filepath(), path);
    // The video was sent without text, so the chat row shows a label for its type.
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(9)->content, "[短视频]");
}

TEST_F(MessageFactoryTest, VoiceKeepsThePlaceholderAndItsGuidAndOnlyTheSentOneIsStored) {
    const auto placeholder = RVMessageFactory::factoryRecordingAudioMessageWithContactItem(peer());
    EXPECT_EQ(placeholder->audioStatus, 1u);
    EXPECT_EQ(placeholder->msgType, 5u);
    // While recording, the placeholder is in neither table; it gets there through the sending call
    // below.
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid(placeholder->guid), nullptr);
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(9), nullptr);

    // Copied before sending, because the call returns the same object; comparing sent->guid with
    // placeholder->guid afterwards would compare a field with itself.
    const QString guid = placeholder->guid;
    const auto sent = RVMessageFactory::factorySendingAudioMessageWithAudioMsg(
        placeholder, peer(), m_home.path() + "/Documents/10001/VoiceRecord/r.aac", 7);
    EXPECT_EQ(sent.get(), placeholder.get());
    EXPECT_EQ(sent->guid, guid);
    EXPECT_EQ(sent->status, 2u);
    EXPECT_EQ(sent->audioStatus, 0u);
    EXPECT_EQ(sent->filename, "r.aac");
    EXPECT_DOUBLE_EQ(sent->duration, 7.0);
    EXPECT_NE(RVMessageDBHelper::selectMessageWithGuid(guid), nullptr);
}

TEST_F(MessageFactoryTest, CopiesAndSeparatorsAreNotStored) {
    // The source has both a guid and a chat id, so the copy's empty guid and chat id 0 show that
    // identity is dropped while content such as the width is kept.
    RVMessageItem source;
    source.msgType = 3;
    source.fileurl = QStringLiteral("http://f/p.jpg");
    source.setFilepath(QStringLiteral("/tmp/x/p.jpg"));
    source.width = 10;
    source.guid = QStringLiteral("source");
    source.chatId = 4;
    const auto copy = RVMessageFactory::factoryMessageWithCopyMessage(source);
    EXPECT_TRUE(copy->guid.isEmpty());
    EXPECT_EQ(copy->chatId, 0);
    EXPECT_EQ(copy->filename, "p.jpg");
    EXPECT_EQ(copy->status, 3u);
    EXPECT_EQ(copy->width, 10);

    const auto separator = RVMessageFactory::factoryDateMessageWithDate(1700000000);
    EXPECT_EQ(separator->categoryType(), 1u);
    EXPECT_EQ(separator->date.toSecsSinceEpoch(), 1700000000);
    // The copy has chat id 0, so if it had been stored it would turn up in this list.
    EXPECT_TRUE(RVMessageDBHelper::selectMessageListWithChatId(0, 0).empty());
}

TEST_F(MessageFactoryTest, LocationAndForwardedMessagesCarryTheirContent) {
    // The place name travels as content and the address as filename; the extra map must survive
    // storage as contentParamer.
    const auto place = RVMessageFactory::factoryAndInsertMapMessageWithContactItem(
        peer(), QStringLiteral("天安门"), QStringLiteral("北京市东城区"), 116.39, 39.9, {{"poi", "1"}});
    const auto stored = RVMessageDBHelper::selectMessageWithGuid(place->guid);
    EXPECT_EQ(stored->content, "天安门");
    EXPECT_EQ(stored->filename, "北京市东城区");
    EXPECT_DOUBLE_EQ(stored->longitude, 116.39);
    EXPECT_EQ(stored->contentParamer.value("poi"), "1");

    // Changing groupId alone is enough to direct the forwarded message to another conversation, 11
    // instead of 9.
    RVContactItem other = peer();
    other.groupId = 11;
    const auto forwarded = RVMessageFactory::factoryForwardMessage(*stored, other);
    EXPECT_EQ(forwarded->chatId, 11);
    // A forwarded message is a new one with its own guid, unlike the plain copy above, which has
    // none.
    EXPECT_NE(forwarded->guid, stored->guid);
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(11)->content, "[地理位置]");
}
