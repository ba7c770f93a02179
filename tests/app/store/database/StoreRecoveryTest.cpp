/*
 * Damages the database files on purpose and checks how RVDatabaseManager gets back to a working
 * store. A test usually fills a user store with makeUserStore(), changes the closed file, opens it
 * again and then looks at three things: whether old messages are found, whether new ones can be
 * stored, and what lies beside the file under a .damaged- name. Recoveries are counted from the
 * manager's notifications, so the tests run processEvents() before reading the counters. Other
 * tests cover what must not count as damage: duplicates, a missing or empty file, and a home that
 * cannot be written.
 */
#include "RVAccountDBHelper.h"
#include "RVDatabaseManager.h"
#include "RVDatabaseNotifications.h"
#include "RVFileManagerHelper.h"
#include "RVMessageDBHelper.h"

#include "NotificationCenter.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int kUid = 10001;

// Built anew on each call because some tests set up a fresh home for every row; a path kept from
// an earlier row would point into the wrong one.
QString userFile() {
    return RVFileManagerHelper::pathForDocumentsDirectory() + QStringLiteral("/%1/UserDB").arg(kUid);
}

QString commonFile() {
    return RVFileManagerHelper::pathForDocumentsDirectory() + QStringLiteral("/CommonDB");
}

// The guid is the one field that differs between these messages, so a refused duplicate is down to
// the guid and not to msgid, which they all share.
RVMessageItem message(const QString& guid) {
    RVMessageItem item;
    item.guid = guid;
    item.chatId = 20001;
    item.msgid = 7;
    item.content = QString(300, QLatin1Char('x')); // enough rows to fill several pages
    return item;
}

// What lies beside the database file, apart from the file itself.
QStringList keptBeside(const QString& path) {
    const QFileInfo file(path);
    // Folders are listed as well as files, since one of the damage cases puts a folder in place of
    // the database and that is moved aside too.
    return QDir(file.path())
        .entryList({file.fileName() + QStringLiteral(".damaged-*")},
                   QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

void overwrite(const QString& path, qint64 offset, const QByteArray& bytes) {
    QFile file(path);
    // ReadWrite keeps the existing content; opening with WriteOnly alone would empty the file and
    // leave nothing but the new bytes.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(offset));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Ruins the cell pointers of every page after the schema: reading the schema still works,
// but any insert into a table walks into a page that makes no sense.
void ruinTablePages(const QString& path) {
    constexpr qint64 kPage = 4096;
    const qint64 size = QFileInfo(path).size();
    // More than three pages are needed so that there are table pages to ruin behind the first one.
    ASSERT_GT(size, 3 * kPage);
    // Counting starts at 1 to leave the first page as it is, and with it the file header and the
    // schema.
    for (qint64 page = 1; page * kPage < size; ++page) {
        // In SQLite a leaf page starts with an 8-byte header, followed by two-byte cell offsets.
        // Filled with 0xff, 32 of them read as 65535, far outside a page of 4096 bytes.
        overwrite(path, page * kPage + 8, QByteArray(64, char(0xff)));
    }
}

// Fixture that listens for recoveries before any store is opened. Unlike StoreTest it opens
// nothing itself, because the tests need the files closed while they change them.
class StoreRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        NotificationCenter::defaultCenter().addObserver(
            RVUserDatabaseDidRecoverNotification, &m_context,
            [this](const Notification& n) { m_userRecoveries.push_back(n.object.toLongLong()); });
        NotificationCenter::defaultCenter().addObserver(
            RVCommonDatabaseDidRecoverNotification, &m_context,
            [this](const Notification&) { ++m_commonRecoveries; });
    }
    void TearDown() override {
        // Closing here comes before the members are destroyed, so the databases are shut while
        // m_home still exists.
        RVDatabaseManager::closeUserTableDatabase();
        RVDatabaseManager::sharedManager().closeCommonDB();
    }

    // A user store with a few pages of messages, closed again.
    static void makeUserStore() {
        RVDatabaseManager::openUserDatabaseForUid(kUid);
        RVMessageList messages;
        // Sixty texts of 300 characters make at least 18,000 bytes, more than four pages of 4096,
        // which satisfies the size check in ruinTablePages().
        for (int i = 0; i < 60; ++i) {
            messages.push_back(std::make_shared<RVMessageItem>(message(QStringLiteral("old-%1").arg(i))));
        }
        ASSERT_TRUE(RVMessageDBHelper::insertMessages(messages));
        // Closed again so that the caller can alter the file without an open connection on it.
        RVDatabaseManager::closeUserTableDatabase();
    }

    testing_support::TempHome m_home;
    QObject m_context;
    std::vector<qint64> m_userRecoveries;
    int m_commonRecoveries = 0;
};

TEST_F(StoreRecoveryTest, ADamagedUserFileFoundAtOpenIsKeptAsideAndAFreshStoreServes) {
    const struct {
        const char* name;
        std::function<void(const QString&)> damage;
    } rows[] = {
        {"cut in half", [](const QString& path) { QFile(path).resize(QFileInfo(path).size() / 2); }},
        {"cut to 50 bytes", [](const QString& path) { QFile(path).resize(50); }},
        {"garbage header",
         [](const QString& path) { overwrite(path, 0, QByteArray("not a database at all!")); }},
        {"folder in its place",
         [](const QString& path) {
             QFile::remove(path);
             QDir().mkpath(path);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A home per row keeps the rows apart: the check for exactly one kept file would fail if
        // earlier ones lay beside it.
        testing_support::TempHome home;
        m_userRecoveries.clear();
        makeUserStore();
        row.damage(userFile());

        RVDatabaseManager::openUserDatabaseForUid(kUid);
        // The old messages are gone from view because the fresh store starts empty; their file is
        // kept under its new name.
        EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid(QStringLiteral("old-1")), nullptr);
        EXPECT_TRUE(RVMessageDBHelper::insertMessage(message(QStringLiteral("new"))));
        EXPECT_NE(RVMessageDBHelper::selectMessageWithGuid(QStringLiteral("new")), nullptr);
        testing_support::processEvents();
        EXPECT_EQ(m_userRecoveries, std::vector<qint64>{kUid});
        EXPECT_EQ(keptBeside(userFile()).size(), 1);

        // The fresh file is sound: the next sign-in opens it without another recovery.
        RVDatabaseManager::closeUserTableDatabase();
        RVDatabaseManager::openUserDatabaseForUid(kUid);
        EXPECT_NE(RVMessageDBHelper::selectMessageWithGuid(QStringLiteral("new")), nullptr);
        testing_support::processEvents();
        EXPECT_EQ(m_userRecoveries.size(), 1u);
        // Must happen before the row ends, since the row's home goes out of scope there.
        RVDatabaseManager::closeUserTableDatabase();
    }
}

TEST_F(StoreRecoveryTest, AnInsertThatMeetsACorruptPageRetiresTheFileOnce) {
    makeUserStore();
    ruinTablePages(userFile());

    // Opening succeeds because the schema page is intact, so the damage comes to light with the
    // first insert.
    RVDatabaseManager::openUserDatabaseForUid(kUid);
    // The insert that meets the damage reports failure and is not repeated on the fresh store; the
    // caller learns that the message was not stored.
    EXPECT_FALSE(RVMessageDBHelper::insertMessage(message(QStringLiteral("lost"))));
    testing_support::processEvents();
    EXPECT_EQ(m_userRecoveries, std::vector<qint64>{kUid});
    const QStringList kept = keptBeside(userFile());
    ASSERT_EQ(kept.size(), 1);
    // The size tells which file was set aside: the old one with its many pages, not a newly made
    // one.
    EXPECT_GT(QFileInfo(QFileInfo(userFile()).path() + QLatin1Char('/') + kept[0]).size(), 3 * 4096);

    // The store has been replaced underneath, so the next insert works without the test reopening
    // anything.
    EXPECT_TRUE(RVMessageDBHelper::insertMessage(message(QStringLiteral("after"))));
    EXPECT_NE(RVMessageDBHelper::selectMessageWithGuid(QStringLiteral("after")), nullptr);
    testing_support::processEvents();
    EXPECT_EQ(m_userRecoveries.size(), 1u);
}

TEST_F(StoreRecoveryTest, HealthyFilesAndOrdinaryFailuresAreLeftAlone) {
    makeUserStore();
    RVDatabaseManager::openUserDatabaseForUid(kUid);
    EXPECT_NE(RVMessageDBHelper::selectMessageWithGuid(QStringLiteral("old-1")), nullptr);
    // A refused duplicate is the statement's fault, not the file's.
    EXPECT_FALSE(RVMessageDBHelper::insertMessage(message(QStringLiteral("old-1"))));
    // Gives a pending notification the chance to arrive; without it the empty list below would
    // prove nothing.
    testing_support::processEvents();
    EXPECT_TRUE(m_userRecoveries.empty());
    EXPECT_TRUE(keptBeside(userFile()).isEmpty());
}

TEST_F(StoreRecoveryTest, AUserFileWithoutItsHistoryAwaitsItWithoutCountingAsDamage) {
    // awaits says whether the store should ask for its history after the change. It also decides
    // if old-1 can still be found, as the two are opposites here.
    const struct {
        const char* name;
        std::function<void(const QString&)> change;
        bool awaits;
    } rows[] = {
        {"kept as it was", [](const QString&) {}, false},
        {"emptied to zero bytes", [](const QString& path) { ASSERT_TRUE(QFile(path).resize(0)); }, true},
        {"removed", [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); }, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testing_support::TempHome home;
        m_userRecoveries.clear();
        makeUserStore();
        EXPECT_TRUE(RVDatabaseManager::userStoreAwaitsHistory(kUid)) << "a first store has no history yet";
        // Called while the store is closed and still remembered: the row that changes nothing no
        // longer awaits its history after reopening.
        RVDatabaseManager::userStoreHistoryRequested(kUid);
        // SQLite's side files go first, so the next opening depends on the main file alone and
        // cannot bring back content from a leftover log.
        QFile::remove(userFile() + QStringLiteral("-wal"));
        QFile::remove(userFile() + QStringLiteral("-shm"));
        row.change(userFile());

        RVDatabaseManager::openUserDatabaseForUid(kUid);
        EXPECT_EQ(RVDatabaseManager::userStoreAwaitsHistory(kUid), row.awaits);
        EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid(QStringLiteral("old-1")) != nullptr, !row.awaits);

        // Heard, and the store is in use again: the next opening finds the history it holds.
        RVDatabaseManager::userStoreHistoryRequested(kUid);
        EXPECT_TRUE(RVMessageDBHelper::insertMessage(message(QStringLiteral("new"))));
        RVDatabaseManager::closeUserTableDatabase();
        RVDatabaseManager::openUserDatabaseForUid(kUid);
        // Holds for all rows, since the history was requested and a message stored before closing.
        EXPECT_FALSE(RVDatabaseManager::userStoreAwaitsHistory(kUid));
        testing_support::processEvents();
        // An empty or missing file is a new beginning, not damage, so there is neither a
        // notification nor a kept copy.
        EXPECT_TRUE(m_userRecoveries.empty());
        EXPECT_TRUE(keptBeside(userFile()).isEmpty());
        RVDatabaseManager::closeUserTableDatabase();
    }
}

TEST_F(StoreRecoveryTest, AGarbageCommonFileIsKeptAsideAndAccountsCanBeStoredAgain) {
    // QFile creates a file but not its folders, so the documents folder has to exist before the
    // garbage can be written.
    RVFileManagerHelper::pathForDocumentsDirectoryWithPath(QString(), true);
    QFile file(commonFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(8192, 'z'));
    file.close();

    // The garbage file has been replaced by the time this answers, so the common store already
    // counts as writable.
    EXPECT_TRUE(RVDatabaseManager::sharedManager().isCommonDatabaseWritable());
    RVAccount account;
    account.uid = 10002;
    account.isLogin = 1;
    EXPECT_TRUE(RVAccountDBHelper::insertOrReplaceAccount(account));
    EXPECT_EQ(RVAccountDBHelper::selectLoginAccount()->uid, 10002);
    testing_support::processEvents();
    EXPECT_EQ(m_commonRecoveries, 1);
    EXPECT_EQ(keptBeside(commonFile()).size(), 1);
}

TEST_F(StoreRecoveryTest, AHomeThatCannotBeWrittenIsReportedNotHidden) {
    // A file where the documents folder should be: nothing can be created beneath it, even by root.
    const QString documents = RVFileManagerHelper::pathForDocumentsDirectory();
    // The folder has to go before a plain file can take its name.
    QDir(documents).removeRecursively();
    QFile blocker(documents);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    EXPECT_FALSE(RVDatabaseManager::sharedManager().isCommonDatabaseWritable());
    RVAccount account;
    account.uid = 10002;
    EXPECT_FALSE(RVAccountDBHelper::insertOrReplaceAccount(account));
    testing_support::processEvents();
    // A place that cannot be written is not a damaged database, so no recovery is announced.
    EXPECT_EQ(m_commonRecoveries, 0);
    EXPECT_TRUE(QFileInfo(documents).isFile()); // nothing of the user's was moved or removed
}

} // namespace
