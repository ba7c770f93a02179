/*
 * Exercises the message queries and updates against a real database for a logged-in user: paging
 * by offset and by key, batch inserts, send states, sync points, read and viewed marks, and stored
 * values at their limits. Tests build rows with message(), store them through RVMessageDBHelper
 * and read them back, comparing mostly guids in order. Status decides much of the behaviour: 0 is
 * sent, 1 failed, 2 sending and 3 queued, and unsent rows usually carry msgid 0. The keyed paging
 * tests at the end feed the last key of one page into the next request.
 */
#include "RVMessageDBHelper.h"
#include "StoreTestFixture.h"

#include <limits>

namespace {

// Version and time are derived from msgid, so a higher msgid is also newer in both: msgid 30 gives
// versionId 300 and msgTime 1700000030. Rows with msgid 0 therefore share one time unless a test
// sets it.
std::shared_ptr<RVMessageItem> message(const QString& guid, qint64 chatId, qint64 msgid, quint64 status = 0,
                                       bool isMyMsg = false) {
    auto item = std::make_shared<RVMessageItem>();
    item->guid = guid;
    item->chatId = chatId;
    item->msgid = msgid;
    item->versionId = msgid * 10;
    item->msgTime = 1700000000 + msgid;
    item->status = status;
    item->isMyMsg = isMyMsg;
    return item;
}

// Keeps the order of the list, so comparisons check sorting as well as content. Entries must not
// be null.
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
    // Has the highest msgid of all, so it would head the first page if the chat were not filtered.
    all.push_back(message(QStringLiteral("other-chat"), 8, 100));
    ASSERT_TRUE(RVMessageDBHelper::insertMessages(all));

    // The second argument counts rows, not pages: offsets 0, 20 and 40 give 20, 20 and 5 rows, and
    // 45 is just past the end.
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
    // The two unsent rows tie on msgid 0 and on time, so status orders them: 3 before 1 in a page,
    // but 1 before 3 in the list of unsuccessful messages below.
    EXPECT_EQ(guidsOf(RVMessageDBHelper::selectMessageListWithChatId(7, 0)),
              (QStringList{"queued-old", "failed", "sent-new", "sent-old"}));
    EXPECT_EQ(guidsOf(RVMessageDBHelper::selectUnSuccessMessageListWithChatId(7)),
              (QStringList{"failed", "queued-old"}));
}

TEST_F(MessageDBHelperTest, BatchInsertKeepsTheGoodRowsAroundADuplicate) {
    ASSERT_TRUE(RVMessageDBHelper::insertMessage(*message("stored", 7, 1)));

    struct Case {
        const char* name;
        RVMessageList batch;
        // Positions within the batch, not guids: in {a, stored, b} the duplicate is at 1.
        std::vector<size_t> skipped;
    };
    const Case cases[] = {
        {"duplicate in the middle", {message("a", 7, 2), message("stored", 7, 3), message("b", 7, 4)}, {1}},
        {"duplicate last", {message("c", 7, 5), message("stored", 7, 6)}, {1}},
        {"duplicate inside the batch", {message("d", 7, 7), message("d", 7, 8)}, {1}},
        {"empty batch", {}, {}},
    };
    for (const auto& test : cases) {
        // Starts with a stray value to show that the call replaces what the vector held, even for
        // an empty batch.
        std::vector<size_t> skipped{99};
        EXPECT_TRUE(RVMessageDBHelper::insertMessages(test.batch, &skipped)) << test.name;
        EXPECT_EQ(skipped, test.skipped) << test.name;
    }
    EXPECT_EQ(RVMessageDBHelper::selectLocalMessagesWithGuids("a,b,c,d,stored").size(), 5u);
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid("stored")->msgid, 1)
        << "the stored row is left as it was";
    // Within a batch the first of two equal guids wins: 7 was stored and 8 skipped.
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid("d")->msgid, 7);
}

TEST_F(MessageDBHelperTest, ReadMarkingBatchIsAllOrNothing) {
    ASSERT_TRUE(RVMessageDBHelper::insertMessages({message("a", 7, 1), message("b", 7, 2)}));
    auto readA = message("a", 7, 1);
    readA->isRead = true;
    auto readB = message("b", 7, 2);
    readB->isRead = true;

    // The null entry fails the batch. It stands last, so the two valid rows before it show that
    // nothing of a failed batch remains.
    EXPECT_FALSE(RVMessageDBHelper::updateMessagesRead({readA, readB, nullptr}));
    EXPECT_FALSE(RVMessageDBHelper::selectMessageWithGuid("a")->isRead);

    EXPECT_TRUE(RVMessageDBHelper::updateMessagesRead({readA, readB}));
    EXPECT_TRUE(RVMessageDBHelper::selectMessageWithGuid("b")->isRead);
    EXPECT_TRUE(RVMessageDBHelper::updateMessagesRead({}));
}

TEST_F(MessageDBHelperTest, SendingMessagesLeftOverBecomeFailed) {
    ASSERT_TRUE(RVMessageDBHelper::insertMessages({message("sent", 7, 1, 0), message("failed", 7, 0, 1),
                                                   message("sending", 7, 0, 2), message("queued", 7, 0, 3)}));
    // Turns 2 and 3 into 1, so that messages whose sending was interrupted show as failed; 0 and 1
    // stay.
    ASSERT_TRUE(RVMessageDBHelper::updateSendingMessageFail());
    const std::pair<const char*, quint64> expected[] = {
        {"sent", 0}, {"failed", 1}, {"sending", 1}, {"queued", 1}};
    for (const auto& [guid, status] : expected) {
        EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid(guid)->status, status) << guid;
    }
}

TEST_F(MessageDBHelperTest, SyncPointsComeFromReceivedSentMessagesOnly) {
    // Both rows have higher numbers than the received ones added later (versions 900 and 950
    // against 300), so counting either of them would show in the results.
    ASSERT_TRUE(
        RVMessageDBHelper::insertMessages({message("mine", 7, 90, 0, true), message("queued", 7, 95, 3)}));
    EXPECT_EQ(RVMessageDBHelper::selectLocalMaxVersion(), 0);
    EXPECT_EQ(RVMessageDBHelper::selectLocalMaxMessageId(), 0);
    // With no received message there is no row to return, so the answer is null, whereas the two
    // maxima above fall back to 0.
    EXPECT_EQ(RVMessageDBHelper::selectLocalMaxMessageIdWithChatId(7), nullptr);

    ASSERT_TRUE(RVMessageDBHelper::insertMessages({message("in-1", 7, 20), message("in-2", 8, 30)}));
    EXPECT_EQ(RVMessageDBHelper::selectLocalMaxVersion(), 300);
    EXPECT_EQ(RVMessageDBHelper::selectLocalMaxMessageId(), 30);
    // The highest msgid overall is 30, in chat 8; asked for chat 7 the answer must be in-1 with
    // 20.
    EXPECT_EQ(RVMessageDBHelper::selectLocalMaxMessageIdWithChatId(7)->guid, "in-1");
}

TEST_F(MessageDBHelperTest, ViewingAChatMarksOnlyReceivedMessages) {
    auto mine = message("mine", 7, 1, 0, true);
    mine->viewed = false;
    ASSERT_TRUE(
        RVMessageDBHelper::insertMessages({mine, message("theirs", 7, 2), message("elsewhere", 8, 3)}));
    // The unviewed list includes the user's own message, although marking the chat as viewed below
    // leaves that row alone.
    EXPECT_EQ(RVMessageDBHelper::selectUnViewMessageListWithChatId(7).size(), 2u);

    ASSERT_TRUE(RVMessageDBHelper::updateMessagesViewedWithChatId(7));
    EXPECT_TRUE(RVMessageDBHelper::selectMessageWithGuid("theirs")->viewed);
    EXPECT_FALSE(RVMessageDBHelper::selectMessageWithGuid("mine")->viewed);
    EXPECT_FALSE(RVMessageDBHelper::selectMessageWithGuid("elsewhere")->viewed);
}

// What opening a chat reads besides its page (the newest received message's id for the read
// report, the messages not viewed yet) is read without any text, which may be as long as a pushed
// text: with the text columns made unreadable, both answers stay.
TEST_F(MessageDBHelperTest, TheNewestAndTheUnviewedMessagesAreReadWithoutTheirTexts) {
    auto older = message("in-1", 7, 20);
    auto newest = message("in-2", 7, 30);
    auto viewed = message("in-0", 7, 10);
    viewed->viewed = true;
    for (const auto& item : {older, newest, viewed}) {
        // Four characters repeated 20,000 times make 80,000 per text.
        item->content = QStringLiteral("[微笑]").repeated(20'000);
        item->contentParamer = {{QStringLiteral("content"), item->content}};
        item->voiceTranslateText = item->content;
    }
    ASSERT_TRUE(RVMessageDBHelper::insertMessages({older, newest, viewed, message("elsewhere", 8, 40)}));

    // The rows stay; each text becomes a column whose every read fails (abs() of the smallest
    // integer overflows), so a query that reads one answers nothing.
    const auto messages = RVDatabaseManager::userTableOfMessage();
    const QString name = orm::quoted(messages.name());
    // The smallest integer is written as a subtraction because its positive counterpart does not
    // fit SQLite's integer range. Adding 0 * msgid leaves the value alone but ties it to the row,
    // so it is not a constant that could be computed apart from reading the column.
    const QString unreadable = QStringLiteral("abs(-9223372036854775807 - 1 + 0 * msgid)");
    // The order matters. The columns go first, so that SELECT * in the view does not bring them in
    // a second time, and the table is renamed before the view takes over its name.
    for (const QString& statement :
         {QStringLiteral("ALTER TABLE %1 DROP COLUMN content").arg(name),
          QStringLiteral("ALTER TABLE %1 DROP COLUMN contentParamer").arg(name),
          QStringLiteral("ALTER TABLE %1 DROP COLUMN voiceTranslateText").arg(name),
          QStringLiteral("ALTER TABLE %1 RENAME TO rows").arg(name),
          QStringLiteral("CREATE VIEW %1 AS SELECT *, %2 AS content, %2 AS contentParamer, %2 AS "
                         "voiceTranslateText FROM rows")
              .arg(name, unreadable)}) {
        ASSERT_TRUE(messages.database()->execute(statement)) << statement.toStdString();
    }
    // Proves the setup: a read by guid fetches the texts and must fail now, otherwise the checks
    // below would show nothing.
    ASSERT_EQ(RVMessageDBHelper::selectMessageWithGuid("in-2"), nullptr) << "the texts still read";

    const auto newestRead = RVMessageDBHelper::selectLocalMaxMessageIdWithChatId(7);
    ASSERT_NE(newestRead, nullptr);
    EXPECT_EQ(newestRead->guid, "in-2");
    EXPECT_EQ(newestRead->msgid, 30);
    // The columns that were not fetched stay empty in the returned item, so it must not be used as
    // the complete message.
    EXPECT_TRUE(newestRead->content.isEmpty());
    EXPECT_EQ(guidsOf(RVMessageDBHelper::selectUnViewMessageListWithChatId(7)),
              QStringList({"in-2", "in-1"}));
}

TEST_F(MessageDBHelperTest, DeletesByGuidList) {
    ASSERT_TRUE(
        RVMessageDBHelper::insertMessages({message("a", 7, 1), message("b", 7, 2), message("c", 7, 3)}));
    // An empty list deletes nothing and still counts as success.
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
    // This is 2^53 + 1, the first whole number a double cannot hold; a detour through floating
    // point would return it as ...992.
    reply.msgid = 9'007'199'254'740'993;
    reply.recordId = 77;
    reply.msgTime = 1700000999;
    reply.content = QStringLiteral("not written");
    // The row is chosen by the separate guid argument; the reply itself carries none. Its content
    // must not replace the stored text.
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
    // The part up to the home folder is cut off before storing, so the stored path does not depend
    // on where the home folder lies.
    EXPECT_EQ(stored->storedFilepath(), "/Documents/1/VoiceRecord/a.aac");
    EXPECT_DOUBLE_EQ(stored->duration, 3.5);
}

TEST_F(MessageDBHelperTest, ChatIdsBeyondThirtyTwoBitsAreFound) {
    // The low 32 bits of this id are 7, the id of the other chat, so cutting it to 32 bits would
    // mix the two.
    const qint64 wideChat = (qint64(1) << 33) + 7;
    ASSERT_TRUE(RVMessageDBHelper::insertMessages({message("wide", wideChat, 1), message("narrow", 7, 2)}));
    EXPECT_EQ(guidsOf(RVMessageDBHelper::selectMessageListWithChatId(wideChat, 0)), QStringList{"wide"});
    EXPECT_EQ(guidsOf(RVMessageDBHelper::selectMessagesBiggerThanMsgid(0, wideChat)), QStringList{"wide"});
}

// A row an earlier version stored from a peer's message, its numbers unchecked, reads with
// them as unknown, on every read; a row of numbers inside their ranges reads as stored.
TEST_F(MessageDBHelperTest, ARowStoredWithNumbersOutOfRangeReadsThemAsUnknown) {
    auto wild = message("wild", 7, 1);
    wild->latitude = 31.2;
    // Finite but no longitude. The latitude beside it is in range and yet reads as 0 too, because
    // a position counts only as a pair.
    wild->longitude = 1e308;
    wild->filesize = -5;
    wild->width = 2'000'000'000;
    wild->height = -1;
    wild->duration = std::numeric_limits<double>::infinity();
    auto tame = message("tame", 7, 2);
    tame->latitude = -31.2;
    tame->longitude = 121.4;
    tame->filesize = qint64(1) << 30;
    tame->width = 4000;
    tame->height = 3000;
    tame->duration = 59.5;
    ASSERT_TRUE(RVMessageDBHelper::insertMessages({wild, tame}));

    const RVMessageList page = RVMessageDBHelper::selectMessageListWithChatId(7, 0);
    ASSERT_EQ(page.size(), 2u);
    // The same row is read once by guid and once from a page, so both ways of reading must clean
    // the numbers. Its place in the page is looked up rather than assumed.
    for (const auto& read : {RVMessageDBHelper::selectMessageWithGuid("wild"),
                             page.at(0)->guid == "wild" ? page.at(0) : page.at(1)}) {
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->latitude, 0);
        EXPECT_EQ(read->longitude, 0);
        EXPECT_EQ(read->filesize, 0);
        EXPECT_EQ(read->width, 0);
        EXPECT_EQ(read->height, 0);
        EXPECT_EQ(read->duration, 0);
    }
    const auto kept = RVMessageDBHelper::selectMessageWithGuid("tame");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->latitude, -31.2);
    EXPECT_EQ(kept->longitude, 121.4);
    EXPECT_EQ(kept->filesize, qint64(1) << 30);
    EXPECT_EQ(kept->width, 4000);
    EXPECT_EQ(kept->height, 3000);
    EXPECT_EQ(kept->duration, 59.5);
}

TEST_F(MessageDBHelperTest, ValuesThatLookLikeSqlAreStoredAsText) {
    // Used both as guid and as content, so it passes through an insert, a look-up condition and a
    // read. The last check shows the table is still there with its one row.
    const QString hostile = QStringLiteral("x'); DROP TABLE MessageTable; --");
    auto item = message(hostile, 7, 1);
    item->content = hostile;
    ASSERT_TRUE(RVMessageDBHelper::insertMessage(*item));
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid(hostile)->content, hostile);
    EXPECT_EQ(RVMessageDBHelper::selectMessageListWithChatId(7, 0).size(), 1u);
}

namespace {

// Every page of chat 7 walked by keys from the given start, concatenated.
QStringList keyedWalk(std::optional<RVMessagePageKey> after, std::vector<QStringList>* pages = nullptr) {
    QStringList all;
    // Bounds the walk, so a key that failed to advance ends in a wrong result instead of an
    // endless loop.
    for (int guard = 0; guard < 100; ++guard) {
        const RVMessagePage page = RVMessageDBHelper::selectMessagePageWithChatId(7, after);
        if (!page.last) {
            EXPECT_TRUE(page.messages.empty());
            break;
        }
        all << guidsOf(page.messages);
        if (pages) {
            pages->push_back(guidsOf(page.messages));
        }
        after = page.last;
    }
    return all;
}

} // namespace

// Ties on status, msgid and time (unsent rows have msgid 0; a sync may store equal msgids),
// gaps in the msgids and rows of another chat stored in between.
TEST_F(MessageDBHelperTest, PagesAfterAKeyEqualTheOffsetPages) {
    RVMessageList rows;
    for (int i = 1; i <= 40; ++i) {
        // From 20 on, four rows share a msgid, while three share a time: s21, s22 and s23 all have
        // msgid 145 and time 1700000007. Such full ties need a further fixed order, or a page
        // boundary could repeat or lose a row.
        auto m = message(QStringLiteral("s%1").arg(i), 7, i < 20 ? i * 7 : 140 + i / 4);
        m->msgTime = 1700000000 + (i / 3);
        rows.push_back(m);
        if (i % 9 == 0) {
            rows.push_back(message(QStringLiteral("x%1").arg(i), 8, i));
        }
    }
    for (int i = 1; i <= 7; ++i) {
        // The statuses run 2, 3, 1, 2, 3, 1, 2, so several rows tie on status as well as on msgid
        // and time.
        auto m = message(QStringLiteral("u%1").arg(i), 7, 0, quint64(1 + i % 3), true);
        m->msgTime = 1700000500;
        rows.push_back(m);
    }
    ASSERT_TRUE(RVMessageDBHelper::insertMessages(rows));

    std::vector<QStringList> pages;
    const QStringList walked = keyedWalk(std::nullopt, &pages);
    QStringList byOffset;
    for (size_t p = 0; p < pages.size(); ++p) {
        const QStringList offsetPage =
            guidsOf(RVMessageDBHelper::selectMessageListWithChatId(7, qint64(p) * 20));
        EXPECT_EQ(pages[p], offsetPage) << "page " << p;
        byOffset << offsetPage;
    }
    // 40 sent and 7 unsent rows; the four rows of chat 8 must not appear.
    EXPECT_EQ(walked.size(), 47);
    EXPECT_EQ(walked, byOffset);
    EXPECT_TRUE(RVMessageDBHelper::selectMessageListWithChatId(7, 60).empty());
    // The pages that follow the unsent rows are the offset pages behind them.
    EXPECT_EQ(keyedWalk(RVMessagePageKey::afterUnsentMessages()), walked.mid(7));
    // The unsent rows fill the first seven places, which is why the walk that starts behind them
    // equals mid(7).
    for (const QString& guid : walked.mid(0, 7)) {
        EXPECT_TRUE(guid.startsWith('u')) << guid.toStdString();
    }
}

TEST_F(MessageDBHelperTest, APageAfterAKeyNeitherRepeatsNorSkipsWhenTheStoreChanges) {
    RVMessageList rows;
    for (int i = 1; i <= 30; ++i) {
        rows.push_back(message(QStringLiteral("m%1").arg(i), 7, i));
    }
    ASSERT_TRUE(RVMessageDBHelper::insertMessages(rows));
    const RVMessagePage first = RVMessageDBHelper::selectMessagePageWithChatId(7, std::nullopt);
    ASSERT_TRUE(first.last);
    EXPECT_EQ(guidsOf(first.messages).back(), "m11");

    // Two newer messages arrive and one shown one is deleted before the next pull; the last
    // row of the page itself goes too.
    ASSERT_TRUE(RVMessageDBHelper::insertMessages({message("new1", 7, 31), message("new2", 7, 32)}));
    ASSERT_TRUE(RVMessageDBHelper::deleteMessageWithGuid("m20"));
    // The key was taken from this very row. It must work as a position in the order, not as a
    // reference to a row that has to exist.
    ASSERT_TRUE(RVMessageDBHelper::deleteMessageWithGuid("m11"));

    const RVMessagePage second = RVMessageDBHelper::selectMessagePageWithChatId(7, first.last);
    QStringList expected;
    for (int i = 10; i >= 1; --i) {
        expected << QStringLiteral("m%1").arg(i);
    }
    EXPECT_EQ(guidsOf(second.messages), expected);
    // Ten rows were left, so the second page ends the chat. It still has a last key, and only the
    // request after it comes back without one.
    EXPECT_FALSE(RVMessageDBHelper::selectMessagePageWithChatId(7, second.last).last);
}
