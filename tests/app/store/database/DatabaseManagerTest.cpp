/*
 * Drives the per-user and common databases through login, logout, user switches and schema
 * upgrades, and checks the resulting SQLite files from outside. Opening a uid only selects its
 * file; the first table access creates it, so the tests follow every login whose file they need
 * with a read or a write. Closing ends access until the next login. The files are then inspected
 * through a separate orm::Database connection, mostly after the store has been closed. The
 * manager's state is shared by the whole process, which is why the fixture closes both databases
 * after each test.
 */
#include "RVMessageDBHelper.h"
#include "StoreTestFixture.h"

#include "Log.h"
#include "RVFileManagerHelper.h"

#include <QFileInfo>
#include <QStringList>

#include <future>
#include <mutex>
#include <thread>

namespace {

// Views have their own type in sqlite_master and are left out here. The sorted order lets a caller
// compare the answer with a literal list.
QStringList tablesIn(const QString& path) {
    orm::Database database(path);
    QStringList names;
    database.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"), {},
                   [&](const orm::SqlRow& row) { names << std::get<QString>(row[0]); });
    return names;
}

// The answer of EXPLAIN QUERY PLAN, one detail line per step.
QStringList planOf(orm::Database& database, const QString& sql) {
    // SQLite answers with four columns per step, and the readable detail is the fourth, hence
    // row[3]. The statement is only planned, not run, so a DELETE changes nothing and placeholders
    // may stay unbound.
    QStringList steps;
    database.query(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, {},
                   [&](const orm::SqlRow& row) { steps << std::get<QString>(row[3]); });
    return steps;
}

// Spells the path without opening a database: uid 42 gives <documents>/42/UserDB. It can therefore
// be used to check that a file does not exist yet.
QString userFile(int uid) {
    return RVFileManagerHelper::pathForDocumentsDirectory() + QStringLiteral("/%1/UserDB").arg(uid);
}

// Rows differ only by guid, the key by which these tests find them again; the other fields keep
// their defaults apart from the fixed chat.
RVMessageItem messageWithGuid(const QString& guid) {
    RVMessageItem message;
    message.guid = guid;
    message.chatId = 5;
    return message;
}

class CapturingLogger : public Logger {
public:
    void logMessage(const LogMessage& message) override {
        // Lines may arrive from another thread than the one that reads them, so both sides take
        // the mutex. lines() returns a copy, which the test can search after the lock is released.
        std::lock_guard lock(m_mutex);
        m_lines << message.text;
    }
    QStringList lines() {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    std::mutex m_mutex;
    QStringList m_lines;
};

class DatabaseManagerTest : public ::testing::Test {
protected:
    // Runs before m_home is destroyed, so both databases are closed while their folder still
    // belongs to the test, and no open user leaks into the next one.
    void TearDown() override {
        RVDatabaseManager::closeUserTableDatabase();
        RVDatabaseManager::sharedManager().closeCommonDB();
    }
    testing_support::TempHome m_home;
};

} // namespace

TEST_F(DatabaseManagerTest, NothingIsStoredOrCreatedBeforeLogin) {
    EXPECT_FALSE(RVMessageDBHelper::insertMessage(messageWithGuid(QStringLiteral("a"))));
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid(QStringLiteral("a")), nullptr);
    EXPECT_EQ(RVMessageDBHelper::selectLocalMaxVersion(), 0);
    EXPECT_FALSE(
        QFileInfo::exists(RVFileManagerHelper::pathForDocumentsDirectory() + QStringLiteral("/0/UserDB")));
    // Paths fall under 0 when nobody is logged in, so a store that opened its file regardless
    // would have left 0/UserDB. The table handle itself converts to false in this state.
    EXPECT_FALSE(RVDatabaseManager::userTableOfMessage());
}

TEST_F(DatabaseManagerTest, FirstAccessAfterLoginCreatesTheUsersFileWithEightTables) {
    RVDatabaseManager::openUserDatabaseForUid(42);
    EXPECT_FALSE(QFileInfo::exists(userFile(42))) << "no file before the first access";

    EXPECT_TRUE(RVMessageDBHelper::insertMessage(messageWithGuid(QStringLiteral("g1"))));
    ASSERT_TRUE(QFileInfo::exists(userFile(42)));
    // Closed first, so that the listing below reads a finished file through its own connection.
    RVDatabaseManager::closeUserTableDatabase();

    EXPECT_EQ(tablesIn(userFile(42)),
              (QStringList{"ChatListTable", "ContactBranchTable", "ContactListTable", "MessageTable",
                           "NoticeTable", "ReadRecordTable", "RecentEmojiTable", "SyncTimeTable"}));
}

TEST_F(DatabaseManagerTest, AFailedTableIsLoggedAndTheOthersAreStillCreated) {
    {
        // A view standing where the message table belongs cannot take the table's indexes.
        orm::Database prepared(RVFileManagerHelper::documentsDirectoryWithUid(43) +
                               QStringLiteral("/UserDB"));
        ASSERT_TRUE(prepared.execute(QStringLiteral("CREATE VIEW MessageTable AS SELECT 1 AS guid")));
    }
    // Registered before the login, because the tables are created by the first access and the
    // failure is logged at that moment.
    auto logger = std::make_shared<CapturingLogger>();
    Log::addLogger(logger);
    RVDatabaseManager::openUserDatabaseForUid(43);
    EXPECT_FALSE(RVMessageDBHelper::insertMessage(messageWithGuid(QStringLiteral("m"))));
    // Flushed before the lines are read, so that pending ones have arrived. Removing the loggers
    // keeps this one from collecting the lines of later tests.
    Log::flush();
    Log::removeAllLoggers();
    RVDatabaseManager::closeUserTableDatabase();

    // QStringList::contains compares whole entries, so the logged text must match exactly.
    EXPECT_TRUE(logger->lines().contains(QStringLiteral("chatMessageResult table ubs fail")));
    const QStringList tables = tablesIn(userFile(43));
    for (const char* name : {"NoticeTable", "ReadRecordTable", "ChatListTable", "RecentEmojiTable"}) {
        EXPECT_TRUE(tables.contains(QString::fromLatin1(name))) << name;
    }
}

TEST_F(DatabaseManagerTest, SwitchingUsersOpensTheirOwnFilesAndReturnsToTheSameData) {
    RVDatabaseManager::openUserDatabaseForUid(1);
    ASSERT_TRUE(RVMessageDBHelper::insertMessage(messageWithGuid(QStringLiteral("first-user"))));
    RVDatabaseManager::closeUserTableDatabase();

    RVDatabaseManager::openUserDatabaseForUid(2);
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid(QStringLiteral("first-user")), nullptr);
    ASSERT_TRUE(RVMessageDBHelper::insertMessage(messageWithGuid(QStringLiteral("second-user"))));
    EXPECT_TRUE(QFileInfo::exists(userFile(2)));

    // A login as another uid without a logout in between must not keep serving the old file.
    RVDatabaseManager::openUserDatabaseForUid(1);
    // The switch from uid 2 had no close before it. Finding the first user's row and missing the
    // second's shows that the file really changed.
    EXPECT_NE(RVMessageDBHelper::selectMessageWithGuid(QStringLiteral("first-user")), nullptr);
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid(QStringLiteral("second-user")), nullptr);
}

TEST_F(DatabaseManagerTest, AWriteAfterLogoutIsDroppedAndLogged) {
    auto logger = std::make_shared<CapturingLogger>();
    Log::addLogger(logger);
    RVDatabaseManager::openUserDatabaseForUid(3);
    // The handle is taken while uid 3 is logged in and outlives that login.
    const auto heldTable = RVDatabaseManager::userTableOfMessage();
    RVDatabaseManager::closeUserTableDatabase();
    // Another user is logged in on purpose: a late write that followed the current login instead
    // of its own would land in this file.
    RVDatabaseManager::openUserDatabaseForUid(4);

    EXPECT_FALSE(heldTable.insert(messageWithGuid(QStringLiteral("late"))));
    Log::flush();
    Log::removeAllLoggers();

    // Joined into one text, because only a word inside some line is looked for.
    EXPECT_TRUE(logger->lines().join('\n').contains(QStringLiteral("dropped")));
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid(QStringLiteral("late")), nullptr);
    // Looks into the original file as well: the row must be neither redirected to uid 4 nor
    // written late to uid 3.
    RVDatabaseManager::openUserDatabaseForUid(3);
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid(QStringLiteral("late")), nullptr);
}

TEST_F(DatabaseManagerTest, LogoutWaitsForARunningBatchWhichStaysInItsOwnFile) {
    RVDatabaseManager::openUserDatabaseForUid(5);
    std::promise<void> started;
    std::promise<void> proceed;
    // Written by the batch thread and read after join(), which orders the two accesses, so it
    // needs no atomic.
    bool committed = false;
    std::thread batch([&] {
        committed = RVDatabaseManager::runUserTransaction([&](const std::shared_ptr<orm::Database>& db) {
            RVDatabaseManager::messageTable(db).insert(messageWithGuid(QStringLiteral("before-logout")));
            // Signals that the transaction is open and has written one row; the logout thread is
            // started only after this.
            started.set_value();
            proceed.get_future().wait();
            return RVDatabaseManager::messageTable(db).insert(
                messageWithGuid(QStringLiteral("during-logout")));
        });
    });
    started.get_future().wait();
    std::thread logout([] { RVDatabaseManager::closeUserTableDatabase(); });
    // Whether the logout is already waiting at this moment is left open. Both orders must give the
    // same result: the batch finishes in file 5, then the database closes.
    proceed.set_value();
    batch.join();
    logout.join();

    EXPECT_TRUE(committed);
    EXPECT_FALSE(RVMessageDBHelper::insertMessage(messageWithGuid(QStringLiteral("after-logout"))));
    RVDatabaseManager::openUserDatabaseForUid(5);
    // Both rows must be there, including the one inserted after the logout thread was started.
    EXPECT_EQ(
        RVMessageDBHelper::selectLocalMessagesWithGuids(QStringLiteral("before-logout,during-logout")).size(),
        2u);
}

TEST_F(DatabaseManagerTest, CommonDatabaseServesAccountsAcrossLogouts) {
    RVAccount account;
    account.uid = 9;
    account.isLogin = 1;
    // Written with no user logged in: the common database does not depend on a uid, and closing
    // the user database below leaves it usable.
    ASSERT_TRUE(RVDatabaseManager::commonTableOfAccount().insertOrReplace(account));
    RVDatabaseManager::openUserDatabaseForUid(9);
    RVDatabaseManager::closeUserTableDatabase();
    EXPECT_NE(RVDatabaseManager::commonTableOfAccount().selectOne(RVAccount::Columns::uid == 9), nullptr);
    EXPECT_TRUE(
        QFileInfo::exists(RVFileManagerHelper::pathForDocumentsDirectory() + QStringLiteral("/CommonDB")));
}

TEST_F(DatabaseManagerTest, AnOlderFileGainsTheCurrentMessageIndexesAndLosesThoseThatDuplicateOthers) {
    RVDatabaseManager::openUserDatabaseForUid(44);
    ASSERT_TRUE(RVMessageDBHelper::insertMessage(messageWithGuid(QStringLiteral("kept"))));
    RVDatabaseManager::closeUserTableDatabase();
    {
        // As an earlier version left it: without the unread index, with two since retired.
        orm::Database older(userFile(44));
        // The file was made with the current schema, so taking one index away and adding two gives
        // the older state to upgrade from.
        ASSERT_TRUE(older.execute(QStringLiteral("DROP INDEX MessageTable_chatUnreadIndex")));
        ASSERT_TRUE(
            older.execute(QStringLiteral("CREATE INDEX MessageTable_chatIdIndex ON MessageTable(chatId)")));
        ASSERT_TRUE(
            older.execute(QStringLiteral("CREATE INDEX MessageTable_guidIndex ON MessageTable(guid)")));
    }

    RVDatabaseManager::openUserDatabaseForUid(44);
    // This read is also the first access after the login, which brings the indexes up to date.
    EXPECT_NE(RVMessageDBHelper::selectMessageWithGuid(QStringLiteral("kept")), nullptr);
    RVDatabaseManager::closeUserTableDatabase();

    orm::Database file(userFile(44));
    QStringList indexes;
    file.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='MessageTable' "
                              "ORDER BY name"),
               {}, [&](const orm::SqlRow& row) { indexes << std::get<QString>(row[0]); });
    // The last name is the index SQLite makes itself for a uniqueness constraint; it serves the
    // guid look-ups below, so a separate guid index adds nothing.
    EXPECT_EQ(indexes, (QStringList{"MessageTable_chatPageIndex", "MessageTable_chatUnreadIndex",
                                    "MessageTable_chatUnviewedIndex", "MessageTable_multiIndex",
                                    "sqlite_autoindex_MessageTable_1"}));

    // What the dropped indexes answered, the remaining ones answer without a scan.
    const struct {
        const char* sql;
        const char* index;
    } lookUps[] = {
        {"SELECT * FROM MessageTable WHERE guid = 'a'", "sqlite_autoindex_MessageTable_1"},
        {"DELETE FROM MessageTable WHERE guid IN ('a', 'b')", "sqlite_autoindex_MessageTable_1"},
        {"UPDATE MessageTable SET viewed = 1 WHERE chatId = 5 AND \"viewed\" = 0 AND isMyMsg = 0",
         "MessageTable_chatUnviewedIndex"},
        {"UPDATE MessageTable SET isRead = 1 WHERE chatId = 5 AND msgid IN (1, 2)",
         "MessageTable_chatPageIndex"},
        {"SELECT * FROM MessageTable WHERE chatId = 5 AND \"viewed\" = 0 ORDER BY msgid DESC, msgTime DESC",
         "MessageTable_chatUnviewedIndex"},
        {"SELECT * FROM MessageTable WHERE chatId = 5 AND msgid > 7 ORDER BY msgid DESC, msgTime DESC",
         "MessageTable_chatPageIndex"},
        // The received messages without a receipt up to a report, as the store asks for them.
        {"SELECT * FROM \"MessageTable\" WHERE ((((((\"chatId\" = ? AND \"isRead\" = 0) AND \"isMyMsg\" = 0) "
         "AND \"msgid\" > ?) AND \"msgid\" <= ?) AND \"msgType\" != ?) AND \"msgType\" != ?) "
         "ORDER BY \"msgid\" ASC",
         "MessageTable_chatUnreadIndex"},
    };
    for (const auto& lookUp : lookUps) {
        const QString plan = planOf(file, QString::fromLatin1(lookUp.sql)).join(QLatin1Char('|'));
        // SEARCH means the index narrows the rows, while a full pass would begin with SCAN. The
        // space after %1 ends the index name, so a longer name with the same beginning does not
        // match.
        EXPECT_TRUE(plan.startsWith(QStringLiteral("SEARCH MessageTable USING INDEX %1 ").arg(lookUp.index)))
            << lookUp.sql << " -> " << plan.toStdString();
    }
}
