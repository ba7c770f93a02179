// Arrive reports in their own table: those an earlier server kept among the store's tables move
// there once, and stay across restarts.
#include "ArriveReports.h"
#include "DataStore.h"
#include "ServerDatabase.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr qint64 kArriveUid = 10001;

// One start of a server on the folder. The reports open last because they take their old rows from
// the store, which must be open by then. A constructor cannot stop the test, so a failed open
// leaves database null and each test asserts on it before going on.
struct ArriveStart {
    explicit ArriveStart(const QString& folder) {
        QString error;
        database = ServerDatabase::open(folder, &error);
        if (!database) {
            ADD_FAILURE() << error.toStdString();
            return;
        }
        EXPECT_TRUE(store.open(*database, QStringLiteral("demo"), &error)) << error.toStdString();
        arrives.open(*database, store);
    }
    // Members are destroyed in reverse order, so the database outlives the store and the reports
    // opened on it.
    std::unique_ptr<ServerDatabase> database;
    DataStore store;
    ArriveReports arrives;
};

QJsonObject oldRow(qint64 uid, qint64 code, qint64 srcid, qint64 maxMsgid) {
    return {{"uid", uid}, {"code", code}, {"srcid", srcid}, {"max_msgid", maxMsgid}};
}

} // namespace

TEST(ArriveReports, RowsAnEarlierServerKeptMoveToTheirOwnTableOnce) {
    QTemporaryDir folder;
    {
        // As an earlier server kept them: one JSON row per report among the store's tables.
        ArriveStart earlier(folder.path());
        ASSERT_TRUE(earlier.database);
        // Set after the constructor has already opened the reports, so these rows wait in the old
        // table for the next start to move them.
        earlier.store.setTable(ArriveReports::kOldTable,
                               QJsonArray{oldRow(kArriveUid, 5, 90001, 7), oldRow(kArriveUid, 2, 3, 4),
                                          oldRow(10002, 5, 90001, 9)});
    }
    {
        ArriveStart moved(folder.path());
        ASSERT_TRUE(moved.database);
        EXPECT_EQ(moved.arrives.count(), 3);
        EXPECT_EQ(moved.arrives.maxMsgid(kArriveUid, 5, 90001), 7);
        EXPECT_EQ(moved.arrives.maxMsgid(kArriveUid, 2, 3), 4);
        EXPECT_EQ(moved.arrives.maxMsgid(10002, 5, 90001), 9);
        // Code 2 and source 90001 each occur for this user, but in different rows: a report is
        // found only by all three keys together.
        EXPECT_FALSE(moved.arrives.maxMsgid(kArriveUid, 2, 90001).has_value());
        EXPECT_TRUE(moved.store.table(ArriveReports::kOldTable).isEmpty()) << "moved, not copied";
        moved.arrives.record(kArriveUid, 5, 90001, 12);
    }
    ArriveStart again(folder.path());
    ASSERT_TRUE(again.database);
    // Still three: 12 replaced the 7 held under the same keys, and this start brought no old row
    // back.
    EXPECT_EQ(again.arrives.count(), 3);
    EXPECT_EQ(again.arrives.maxMsgid(kArriveUid, 5, 90001), 12);
}
