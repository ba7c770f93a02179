/*
 * Stores messages through RVMessageDBHelper and reads them back to pin down paging, ordering,
 * duplicate handling, batch updates and deletion. Rows come from message(), which derives version
 * and time from the message id, so one number fixes a row's place in the results. guidsOf()
 * reduces a result to its guids so that order and membership are compared together. The tests
 * insert their own rows before querying, and their expectations count on no other rows being
 * present.
 */
#include "RVMessageDBHelper.h"
#include "StoreTestFixture.h"

namespace {

// An id of 20 gives version 200 and time 1700000020. Unsent rows are built with id 0, so they
// share the earliest time and cannot reach the top of a list by age or id.
std::shared_ptr<RVMessageItem> message(const QString& guid, qint64 chatId, qint64 msgid, quint64 status = 0,
                                       bool isMyMsg = false) {
    auto item = std::make_shared<RVMessageItem>();
    item->guid = guid;
    item->chatId = chatId;
    item->msgid = msgid;
    // The factor of ten keeps the two columns apart in assertions: for id 30 a version query must
    // answer 300, and a mixed-up column would answer 30.
    item->versionId = msgid * 10;
    item->msgTime = 1700000000 + msgid;
    item->status = status;
    item->isMyMsg = isMyMsg;
    return item;
}

// Keeps the order of the result, so comparing with a list also checks the sorting. Each item is
// dereferenced and must not be null.
QStringList guidsOf(const RVMessageList& messages) {
    QStringList guids;
    for (const auto& item : messages) {
        guids << item->guid;
    }
    return guids;
}

} // namespace

using MessageDBHelperTest = StoreTest;

TEST_F(MessageDBHelperTest, PagesOfFortyFiveMessagesReadTwentyTwentyFive) {
    RVMessageList all;
    for (int i = 1; i <= 45; ++i) {
        all.push_back(message(QStringLiteral("m%1").arg(i), 7, i));
    }
    // Id 100 is higher than anything in chat 7, so this row would lead the first page if the chat
    // were not filtered.
    all.push_back(message(QStringLiteral("other-chat"), 8, 100));
    ASSERT_TRUE(RVMessageDBHelper::insertMessages(all));

    // The second argument is the number of rows to skip, newest first: 0 gives m45 to m26, 20
    // gives m25 to m6, and 40 gives the last five, m5 to m1. Skipping all 45 gives an empty list.
    const auto first = RVMessageDBHelper::selectMessageListWithChatId(7, 0);
    EXPECT_EQ(first.size(), 20u);
    EXPECT_EQ(first.front()->guid, "m45");
    EXPECT_EQ(RVMessageDBHelper::selectMessageListWithChatId(7, 20).size(), 20u);
    const auto last = RVMessageDBHelper::selectMessageListWithChatId(7, 40);
    EXPECT_EQ(last.size(), 5u);
    EXPECT_EQ(last.back()->guid, "m1");
    EXPECT_TRUE(RVMessageDBHelper::selectMessageListWithChatId(7, 45).empty());
}

TEST_F(MessageDBHelperTest, UnsentMessagesComeFirstInAPage) {
    ASSERT_TRUE(
        RVMessageDBHelper::insertMessages({message("sent-new", 7, 50), message("queued-old", 7, 0, 3, true),
                                           message("failed", 7, 0, 1, true), message("sent-old", 7, 10)}));
    // Both unsent rows have id 0 and still come before id 50. Among sent rows the higher id leads.
    EXPECT_EQ(guidsOf(RVMessageDBHelper::selectMessageListWithChatId(7, 0)),
              (QStringList{"queued-old", "failed", "sent-new", "sent-old"}));
    // The list of unsent rows alone runs the other way round from the page: failed first, then
    // queued.
    EXPECT_EQ(guidsOf(RVMessageDBHelper::selectUnSuccessMessageListWithChatId(7)),
              (QStringList{"failed", "queued-old"}));
}

TEST_F(MessageDBHelperTest, BatchInsertKeepsTheGoodRowsAroundADuplicate) {
    // This row stays in the store for all the cases below, which also share what they insert. That
    // is why each case uses new guids for its good rows.
    ASSERT_TRUE(RVMessageDBHelper::insertMessage(*message("stored", 7, 1)));

    // The skipped numbers are zero-based positions in the batch, so {1} means that its second
    // message was not stored.
    struct Case {
        const char* name;
        RVMessageList batch;
        std::vector<size_t> skipped;
    };
    const Case cases[] = {
        {"duplicate in the middle", {message("a", 7, 2), message("stored", 7, 3), message("b", 7, 4)}, {1}},
        {"duplicate last", {message("c", 7, 5), message("stored", 7, 6)}, {1}},
        {"duplicate inside the batch", {message("d", 7, 7), message("d", 7, 8)}, {1}},
        {"empty batch", {}, {}},
    };
    for (const auto& test : cases) {
        // The 99 is left over on purpose: the call has to replace the old contents, even for an
        // empty batch, or the comparison fails.
        std::vector<size_t> skipped{99};
        EXPECT_TRUE(RVMessageDBHelper::insertMessages(test.batch, &skipped)) << test.name;
        EXPECT_EQ(skipped, test.skipped) << test.name;
    }
    EXPECT_EQ(RVMessageDBHelper::selectLocalMessagesWithGuids("a,b,c,d,stored").size(), 5u);
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid("stored")->msgid, 1)
        << "the stored row is left as it was";
    // When a guid occurs twice in one batch the first one wins, so the id is 7 and not 8.
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid("d")->msgid, 7);
}

TEST_F(MessageDBHelperTest, ReadMarkingBatchIsAllOrNothing) {
    ASSERT_TRUE(RVMessageDBHelper::insertMessages({message("a", 7, 1), message("b", 7, 2)}));
    auto readA = message("a", 7, 1);
    readA->isRead = true;
    auto readB = message("b", 7, 2);
    readB->isRead = true;

    // The null stands after two valid messages, so the check on "a" shows that work on earlier
    // entries is not kept when a later one fails.
    EXPECT_FALSE(RVMessageDBHelper::updateMessagesRead({readA, readB, nullptr}));
    EXPECT_FALSE(RVMessageDBHelper::selectMessageWithGuid("a")->isRead);

    EXPECT_TRUE(RVMessageDBHelper::updateMessagesRead({readA, readB}));
    EXPECT_TRUE(RVMessageDBHelper::selectMessageWithGuid("b")->isRead);
    // An empty batch counts as success, so callers need no check of their own.
    EXPECT_TRUE(RVMessageDBHelper::updateMessagesRead({}));
}

TEST_F(MessageDBHelperTest, SendingMessagesLeftOverBecomeFailed) {
    ASSERT_TRUE(RVMessageDBHelper::insertMessages({message("sent", 7, 1, 0), message("failed", 7, 0, 1),
                                                   message("sending", 7, 0, 2), message("queued", 7, 0, 3)}));
    ASSERT_TRUE(RVMessageDBHelper::updateSendingMessageFail());
    // Statuses 2 and 3 both end as 1, while 0 and 1 stay as they were.
    const std::pair<const char*, quint64> expected[] = {
        {"sent", 0}, {"failed", 1}, {"sending", 1}, {"queued", 1}};
    for (const auto& [guid, status] : expected) {
        EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid(guid)->status, status) << guid;
    }
}

TEST_F(MessageDBHelperTest, SyncPointsComeFromReceivedSentMessagesOnly) {
    // Each row is ruled out for a different reason: id 90 is the user's own message and id 95 has
    // a status other than 0. Counting either would give a non-zero maximum.
    ASSERT_TRUE(
        RVMessageDBHelper::insertMessages({message("mine", 7, 90, 0, true), message("queued", 7, 95, 3)}));
    EXPECT_EQ(RVMessageDBHelper::selectLocalMaxVersion(), 0);
    EXPECT_EQ(RVMessageDBHelper::selectLocalMaxMessageId(), 0);
    EXPECT_EQ(RVMessageDBHelper::selectLocalMaxMessageIdWithChatId(7), nullptr);

    ASSERT_TRUE(RVMessageDBHelper::insertMessages({message("in-1", 7, 20), message("in-2", 8, 30)}));
    // The maximum spans chats, so in-2 supplies version 300 and id 30. Within chat 7 the answer is
    // in-1 with id 20, although the user's own row there has id 90.
    EXPECT_EQ(RVMessageDBHelper::selectLocalMaxVersion(), 300);
    EXPECT_EQ(RVMessageDBHelper::selectLocalMaxMessageId(), 30);
    EXPECT_EQ(RVMessageDBHelper::selectLocalMaxMessageIdWithChatId(7)->guid, "in-1");
}

TEST_F(MessageDBHelperTest, ViewingAChatMarksOnlyReceivedMessages) {
    auto mine = message("mine", 7, 1, 0, true);
    mine->viewed = false;
    ASSERT_TRUE(
        RVMessageDBHelper::insertMessages({mine, message("theirs", 7, 2), message("elsewhere", 8, 3)}));
    // The unviewed list counts the user's own message as well as the received one, whereas the
    // marking below changes the received one only.
    EXPECT_EQ(RVMessageDBHelper::selectUnViewMessageListWithChatId(7).size(), 2u);

    ASSERT_TRUE(RVMessageDBHelper::updateMessagesViewedWithChatId(7));
    EXPECT_TRUE(RVMessageDBHelper::selectMessageWithGuid("theirs")->viewed);
    EXPECT_FALSE(RVMessageDBHelper::selectMessageWithGuid("mine")->viewed);
    EXPECT_FALSE(RVMessageDBHelper::selectMessageWithGuid("elsewhere")->viewed);
}

TEST_F(MessageDBHelperTest, DeletesByGuidList) {
    ASSERT_TRUE(
        RVMessageDBHelper::insertMessages({message("a", 7, 1), message("b", 7, 2), message("c", 7, 3)}));
    EXPECT_TRUE(RVMessageDBHelper::deleteMessagesWithGuids(""));
    EXPECT_EQ(RVMessageDBHelper::selectLocalMessagesWithGuids("a,b,c").size(), 3u);
    EXPECT_TRUE(RVMessageDBHelper::deleteMessagesWithGuids("b"));
    EXPECT_EQ(guidsOf(RVMessageDBHelper::selectLocalMessagesWithGuids("a,b,c")), (QStringList{"a", "c"}));
    EXPECT_TRUE(RVMessageDBHelper::deleteMessagesWithGuids("a,c"));
    EXPECT_TRUE(RVMessageDBHelper::selectLocalMessagesWithGuids("a,b,c").empty());
}

TEST_F(MessageDBHelperTest, SendResultAndFileUpdatesTouchOnlyTheirColumns) {
    auto queued = message("out", 7, 0, 3, true);
    queued->content = QStringLiteral("你好");
    ASSERT_TRUE(RVMessageDBHelper::insertMessage(*queued));

    RVMessageItem reply;
    reply.status = 0;
    // This is 2^53 + 1, which a double cannot hold. An id that passed through floating point on
    // its way to the store would come back one lower.
    reply.msgid = 9'007'199'254'740'993;
    reply.recordId = 77;
    reply.msgTime = 1700000999;
    // The reply carries a text to show that the success update leaves the content column alone:
    // the row must still hold the original text.
    reply.content = QStringLiteral("not written");
    ASSERT_TRUE(RVMessageDBHelper::updateMessageSuccess(reply, "out"));
    ASSERT_TRUE(RVMessageDBHelper::updateMessageUrl("http://files/a.jpg", "out"));
    ASSERT_TRUE(RVMessageDBHelper::updateAudioMessageFilepath(
        m_home.path() + "/Documents/1/VoiceRecord/a.aac", 3.5, "out"));

    const auto stored = RVMessageDBHelper::selectMessageWithGuid("out");
    EXPECT_EQ(stored->status, 0u);
    EXPECT_EQ(stored->msgid, 9'007'199'254'740'993);
    EXPECT_EQ(stored->recordId, 77);
    EXPECT_EQ(stored->msgTime, 1700000999);
    EXPECT_EQ(stored->content, "你好");
    EXPECT_EQ(stored->fileurl, "http://files/a.jpg");
    // The path went in below the home folder and is stored without that prefix, so it does not
    // depend on where the home lies.
    EXPECT_EQ(stored->storedFilepath(), "/Documents/1/VoiceRecord/a.aac");
    EXPECT_DOUBLE_EQ(stored->duration, 3.5);
}

TEST_F(MessageDBHelperTest, ChatIdsBeyondThirtyTwoBitsAreFound) {
    // The low 32 bits of 2^33 + 7 are 7. An id cut to 32 bits would therefore fall together with
    // the narrow chat and return the wrong row.
    const qint64 wideChat = (qint64(1) << 33) + 7;
    ASSERT_TRUE(RVMessageDBHelper::insertMessages({message("wide", wideChat, 1), message("narrow", 7, 2)}));
    EXPECT_EQ(guidsOf(RVMessageDBHelper::selectMessageListWithChatId(wideChat, 0)), QStringList{"wide"});
    // Here the message id comes first and the chat id second. Both are integers, so swapped
    // arguments would still compile.
    EXPECT_EQ(guidsOf(RVMessageDBHelper::selectMessagesBiggerThanMsgid(0, wideChat)), QStringList{"wide"});
}

TEST_F(MessageDBHelperTest, ValuesThatLookLikeSqlAreStoredAsText) {
    // The quote would close a text literal if the value were pasted into a statement. The text is
    // used as guid and as content, so lookup and storage are both covered.
    const QString hostile = QStringLiteral("x'); DROP TABLE MessageTable; --");
    auto item = message(hostile, 7, 1);
    item->content = hostile;
    ASSERT_TRUE(RVMessageDBHelper::insertMessage(*item));
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid(hostile)->content, hostile);
    // This query needs the table to exist still, with exactly the one row in it.
    EXPECT_EQ(RVMessageDBHelper::selectMessageListWithChatId(7, 0).size(), 1u);
}
