/*
 * Exercises the two kinds of record that RVReadRecordDBHelper keeps: read receipts, one per
 * message id, and arrive reports, one per contact and code. Both wait in the store until they are
 * deleted or marked as accepted, and the tests check that work on one kind does not touch the
 * other. readReceiptIds() reduces the waiting receipts to a sorted id list, which most checks
 * compare against.
 */
#include "RVReadRecordDBHelper.h"
#include "StoreTestFixture.h"

#include <algorithm>

namespace {

// Sorted, so the checks do not depend on the order of the query. Along the way it verifies that
// the list holds records of type 1 and no arrive reports.
std::vector<qint64> readReceiptIds() {
    std::vector<qint64> ids;
    for (const auto& record : RVReadRecordDBHelper::selectAllFailReadRecords()) {
        EXPECT_EQ(record->recordType, 1u);
        ids.push_back(record->messageId);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

using ReadRecordDBHelperTest = StoreTest;

TEST_F(ReadRecordDBHelperTest, ReadReceiptsAreStoredOncePerId) {
    EXPECT_TRUE(RVReadRecordDBHelper::insertReadRecordWithChatId(7, "101,102,"));
    EXPECT_EQ(readReceiptIds(), (std::vector<qint64>{101, 102}));
    // Ids already stored are no failure: the call succeeds and adds just 103. The list is accepted
    // with or without a trailing comma.
    EXPECT_TRUE(RVReadRecordDBHelper::insertReadRecordWithChatId(7, "101,102,103"));
    EXPECT_EQ(readReceiptIds(), (std::vector<qint64>{101, 102, 103}));
    // Chat id 0 is refused as a whole, so 104 is not added.
    EXPECT_FALSE(RVReadRecordDBHelper::insertReadRecordWithChatId(0, "104,"));
    EXPECT_EQ(readReceiptIds().size(), 3u);
}

TEST_F(ReadRecordDBHelperTest, DeletingReadReceiptsLeavesArriveReportsAlone) {
    ASSERT_TRUE(RVReadRecordDBHelper::insertReadRecordWithChatId(7, "101,102,"));
    // Uses the same contact and message id as one of the receipts, so a delete that matched on
    // these two alone would remove the report as well.
    ASSERT_TRUE(RVReadRecordDBHelper::insertReceiveMessageWithContactId(7, 102, 5, false));
    ASSERT_TRUE(RVReadRecordDBHelper::deleteReadRecordWithChatId(7, "102,"));

    EXPECT_EQ(readReceiptIds(), std::vector<qint64>{101});
    const auto arrive = RVReadRecordDBHelper::selectReceiveMessageWithContactId(7, 5);
    ASSERT_NE(arrive, nullptr);
    EXPECT_EQ(arrive->messageId, 102);
}

TEST_F(ReadRecordDBHelperTest, OneArriveReportPerContactAndCode) {
    ASSERT_TRUE(RVReadRecordDBHelper::insertReceiveMessageWithContactId(7, 40, 5, false));
    // Same contact and code as the line above, so message id 60 takes the place of 40.
    ASSERT_TRUE(RVReadRecordDBHelper::insertReceiveMessageWithContactId(7, 60, 5, false));
    // The last argument marks this report as already successful, which keeps it out of the waiting
    // list below.
    ASSERT_TRUE(RVReadRecordDBHelper::insertReceiveMessageWithContactId(7, 30, 2, true));
    EXPECT_EQ(RVReadRecordDBHelper::selectReceiveMessageWithContactId(7, 5)->messageId, 60);
    const auto waiting = RVReadRecordDBHelper::selectAllFailReceiveMessages();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting.front()->messageId, 60);
    EXPECT_TRUE(RVReadRecordDBHelper::selectAllFailReadRecords().empty());
}

TEST_F(ReadRecordDBHelperTest, AcceptedReportsAreMarkedUpToTheirMessageId) {
    RVMessageReadRecordItem stored;
    stored.contactId = 7;
    stored.messageCode = 5;
    stored.messageId = 60;
    ASSERT_TRUE(RVReadRecordDBHelper::insertReadRecord(stored));
    // The older report is inserted after the newer one, so the result cannot come from insertion
    // order.
    ASSERT_TRUE(RVReadRecordDBHelper::insertReadRecord([] {
        RVMessageReadRecordItem older;
        older.contactId = 7;
        older.messageCode = 5;
        older.messageId = 45;
        return older;
    }()));

    auto accepted = std::make_shared<RVMessageReadRecordItem>();
    accepted->contactId = 7;
    accepted->messageCode = 5;
    // Lies between the two ids: accepting 50 covers 45, while 60 is newer and goes on waiting.
    accepted->messageId = 50;
    ASSERT_TRUE(RVReadRecordDBHelper::updateReceiveMessageSuccess({accepted}));
    // The item passed in is flagged too, not just the stored rows.
    EXPECT_TRUE(accepted->isSuccess);

    const auto waiting = RVReadRecordDBHelper::selectAllFailReceiveMessages();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting.front()->messageId, 60);
}

TEST_F(ReadRecordDBHelperTest, WaitingRecordsSurviveAReopen) {
    ASSERT_TRUE(RVReadRecordDBHelper::insertReadRecordWithChatId(7, "101,"));
    ASSERT_TRUE(RVReadRecordDBHelper::insertReceiveMessageWithContactId(9, 55, 2, false));
    RVDatabaseManager::closeUserTableDatabase();
    // With the store closed, the query gives an empty list, so the records found after reopening
    // must come from the file.
    EXPECT_TRUE(RVReadRecordDBHelper::selectAllFailReadRecords().empty());

    RVDatabaseManager::openUserDatabaseForUid(kUid);
    EXPECT_EQ(readReceiptIds(), std::vector<qint64>{101});
    EXPECT_EQ(RVReadRecordDBHelper::selectAllFailReceiveMessages().front()->messageId, 55);
}
