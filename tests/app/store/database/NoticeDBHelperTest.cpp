/*
 * Stores notices through RVNoticeMessageDBHelper and checks duplicates, paging, deletion and what
 * a decoded card keeps after a round trip. The notice() helper supplies simple items with
 * predictable ids, while the card test goes through RVNoticeMessageItem::fromJson() first and then
 * compares the decoded item with the one read back. The last test leaves the store alone and
 * checks how displayTime() words a time relative to the current clock.
 */
#include "RVNoticeMessageDBHelper.h"
#include "StoreTestFixture.h"

#include "Clock.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The version is the id plus 1000, so a query that returned the wrong column would be noticed:
// notice 3 has version 1003.
std::shared_ptr<RVNoticeMessageItem> notice(qint64 messageId, int msgType = 1) {
    auto item = std::make_shared<RVNoticeMessageItem>();
    item->messageId = messageId;
    item->versionId = messageId + 1000;
    item->msgType = msgType;
    item->title = QStringLiteral("通知%1").arg(messageId);
    return item;
}

} // namespace

using NoticeDBHelperTest = StoreTest;

TEST_F(NoticeDBHelperTest, ANoticeIsStoredOnceAndABatchWithAStoredOneStoresNothing) {
    EXPECT_TRUE(RVNoticeMessageDBHelper::insertMessage(*notice(1)));
    EXPECT_FALSE(RVNoticeMessageDBHelper::insertMessage(*notice(1)));
    // Notice 2 stands before the duplicate 1, so it is the one that could be left behind by a
    // half-finished batch. The maximum id stays 1, and storing 2 and 3 afterwards succeeds.
    EXPECT_FALSE(RVNoticeMessageDBHelper::insertMessages({notice(2), notice(1), notice(3)}));
    EXPECT_EQ(RVNoticeMessageDBHelper::selectLocalMaxMessageId(), 1);
    EXPECT_TRUE(RVNoticeMessageDBHelper::insertMessages({notice(2), notice(3)}));
    EXPECT_EQ(RVNoticeMessageDBHelper::selectLocalMaxVersion(), 1003);
}

TEST_F(NoticeDBHelperTest, PagesOfOneTypeAreNewestFirst) {
    // With nothing stored for the type, the maximum is 0 and the page is empty.
    EXPECT_EQ(RVNoticeMessageDBHelper::selectMaxMessageIdWithMsgType(4), 0);
    EXPECT_TRUE(RVNoticeMessageDBHelper::selectMessageItemsWithMsgtype(4, 0).empty());
    RVNoticeList batch;
    for (int i = 1; i <= 45; ++i) {
        batch.push_back(notice(i, 4));
    }
    // This id is higher than the others but has another type, so it would show up as the newest if
    // a query ignored the type.
    batch.push_back(notice(100, 5));
    ASSERT_TRUE(RVNoticeMessageDBHelper::insertMessages(batch));

    const auto first = RVNoticeMessageDBHelper::selectMessageItemsWithMsgtype(4, 0);
    ASSERT_EQ(first.size(), 20u);
    EXPECT_EQ(first.front()->messageId, 45);
    // The second argument counts rows to skip, not pages: 45 notices give 20 at 0, 20 at 20 and
    // the last 5 at 40.
    EXPECT_EQ(RVNoticeMessageDBHelper::selectMessageItemsWithMsgtype(4, 20).size(), 20u);
    EXPECT_EQ(RVNoticeMessageDBHelper::selectMessageItemsWithMsgtype(4, 40).size(), 5u);
    EXPECT_EQ(RVNoticeMessageDBHelper::selectMaxMessageIdWithMsgType(4), 45);
}

TEST_F(NoticeDBHelperTest, DeletesByIdListWithATrailingComma) {
    ASSERT_TRUE(RVNoticeMessageDBHelper::insertMessages({notice(12), notice(15), notice(20)}));
    EXPECT_TRUE(RVNoticeMessageDBHelper::deleteMessagesWithMessageIds("12,15,"));
    // Of 12, 15 and 20 just the last is left, and the empty piece after the final comma does no
    // harm.
    EXPECT_EQ(RVNoticeMessageDBHelper::selectMessageItemsWithMsgtype(1, 0).size(), 1u);
}

TEST_F(NoticeDBHelperTest, CardsKeepTheirTemplateDataButNotTheirDisplayState) {
    const QVariantMap content{
        {"tpl_id", "3"},
        {"title", QStringLiteral("到账")},
        {"msg_type", "2"},
        {"time", "1700000000.5"},
        {"tpl_data",
         QVariantMap{{"amount", "9.9"}, {"key_link", QVariantList{QVariantMap{{"page", "vesk://index"}}}}}},
        {"link_data", QVariantMap{{"page", "vesk://goods/details"}, {"key1", "42"}}},
        {"msg_type_name", QStringLiteral("收益")},
    };
    // The content arrives as JSON text inside the outer map here; the bare notice at the end
    // passes it as a map, and both forms are decoded.
    const QString contentText =
        QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(content)).toJson());
    const auto decoded = RVNoticeMessageItem::fromJson(QVariantMap{
        {"msgid", "7"}, {"version", 8}, {"code", 2}, {"read_state", 1}, {"content", contentText}});
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->messageId, 7);
    EXPECT_EQ(decoded->msgType, 2);
    EXPECT_DOUBLE_EQ(decoded->time, 1700000000.5);
    EXPECT_TRUE(decoded->viewed);
    // Set before storing, so that reading false below proves the flag is not kept. The same goes
    // for viewed, which read_state 1 has already made true.
    decoded->timeDisplayStatus = true;
    ASSERT_TRUE(RVNoticeMessageDBHelper::insertMessage(*decoded));

    const auto read = RVNoticeMessageDBHelper::selectMessageItemsWithMsgtype(2, 0).front();
    EXPECT_EQ(read->tplParamer, decoded->tplParamer);
    // The key_link entry inside tpl_data is what fills tplLinkList.
    EXPECT_EQ(read->tplLinkList.size(), 1);
    EXPECT_EQ(read->tplLinkList.first().toMap().value("page"), "vesk://index");
    EXPECT_EQ(read->linkParamer.value("key1"), "42");
    EXPECT_EQ(read->noticeName, "收益");
    EXPECT_FALSE(read->viewed);
    EXPECT_FALSE(read->timeDisplayStatus);

    const auto bare =
        RVNoticeMessageItem::fromJson(QVariantMap{{"msgid", 9}, {"content", QVariantMap{{"title", "x"}}}});
    // A card without template data decodes to empty containers, not to a null item.
    EXPECT_TRUE(bare->tplParamer.isEmpty());
    EXPECT_TRUE(bare->tplLinkList.isEmpty());
}

TEST_F(NoticeDBHelperTest, DisplayTimeByAge) {
    // The expected texts are local clock times, so the zone must be in force before the first
    // QDateTime is built; tzset() makes the C library take up the new TZ.
    qputenv("TZ", "Asia/Shanghai");
    tzset();
    // Wednesday 2024-03-13 12:00 in Shanghai.
    const qint64 now = QDateTime(QDate(2024, 3, 13), QTime(12, 0)).toMSecsSinceEpoch();
    VirtualTimeScope time(now);
    const double nowSeconds = double(now) / 1000.0;
    struct Case {
        double secondsAgo;
        QString expected;
    };
    // Counted back from Wednesday 12:00: 3 h 55 min is still today and gives the bare time 08:05,
    // one day gives yesterday, three days and an hour give Sunday 11:00, and ten days give the
    // full date. The negative age lies an hour ahead, on the same day, and shows as 13:00.
    const Case cases[] = {
        {3 * 3600 + 55 * 60, "08:05"},        {24 * 3600, "昨天 12:00"}, {3 * 86400 + 3600, "星期日 11:00"},
        {10 * 86400, "2024年03月03日 12:00"}, {-3600, "13:00"},
    };
    for (const auto& test : cases) {
        RVNoticeMessageItem item;
        item.time = nowSeconds - test.secondsAgo;
        EXPECT_EQ(item.displayTime(), test.expected) << test.secondsAgo;
    }
}
