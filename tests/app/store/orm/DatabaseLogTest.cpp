#include "orm/Database.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

constexpr qint64 kPageBytes = 4096;
constexpr qint64 kFrameBytes = kPageBytes + 24; // a page of the log with its frame header

// The one number a query answers; -1 when it fails.
qint64 integerOf(orm::Database& database, const QString& sql) {
    qint64 value = -1;
    database.query(sql, {}, [&value](const orm::SqlRow& row) { value = std::get<qint64>(row.at(0)); });
    return value;
}

class DatabaseLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_database = std::make_unique<orm::Database>(path());
        ASSERT_TRUE(
            m_database->execute(QStringLiteral("CREATE TABLE rows (id INTEGER PRIMARY KEY, text TEXT)")));
    }

    [[nodiscard]] QString path() const { return m_dir.path() + QStringLiteral("/test.db"); }
    [[nodiscard]] qint64 logFrames() const {
        return QFileInfo(path() + QStringLiteral("-wal")).size() / kFrameBytes;
    }

    // Each insert its own commit, as the send line stores a message.
    void insertRows(int count) {
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(m_database->execute(QStringLiteral("INSERT INTO rows (text) VALUES (?)"),
                                            {QStringLiteral("row %1").arg(m_inserted++)}));
        }
    }

    // A pause long enough for the checkpointer, however busy the machine: until the file holds
    // every page of the database (the copy writes the last page last), then a moment for its sync.
    void pauseUntilCopiedBack() {
        const qint64 pages = integerOf(*m_database, QStringLiteral("PRAGMA page_count"));
        for (int waited = 0; waited < 10'000 && QFileInfo(path()).size() < pages * kPageBytes; waited += 10) {
            QThread::msleep(10);
        }
        QThread::msleep(200);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<orm::Database> m_database;
    int m_inserted = 0;
};

// Commits in bursts with pauses, as people send: the checkpointer copies each burst's log back
// during the pause, the next commit starts the log over, and no commit had to copy it itself
// (which it does only once the log is twice its threshold).
TEST_F(DatabaseLogTest, TheLogIsCopiedBackBetweenBurstsAndStartsOver) {
    qint64 longest = 0;
    for (int burst = 0; burst < 4; ++burst) {
        insertRows(1500);
        longest = std::max(longest, logFrames());
        pauseUntilCopiedBack();
    }
    EXPECT_GE(m_inserted, 6000);
    EXPECT_LT(longest, 1900) << "frames in the log";
    EXPECT_EQ(integerOf(*m_database, QStringLiteral("SELECT count(*) FROM rows")), m_inserted);
}

// Commits without a pause never let the checkpointer catch up; the log still stays bounded.
TEST_F(DatabaseLogTest, CommitsWithoutAPauseKeepTheLogBounded) {
    insertRows(6000);
    EXPECT_LT(logFrames(), 2600) << "frames in the log";
}

// Closing right after a burst, while the checkpointer may be copying, keeps every row.
TEST_F(DatabaseLogTest, ClosingDuringACopyKeepsEveryRow) {
    insertRows(2500);
    m_database->close();
    EXPECT_FALSE(QFileInfo::exists(path() + QStringLiteral("-wal"))) << "the last connection removes the log";
    orm::Database reopened(path());
    EXPECT_EQ(integerOf(reopened, QStringLiteral("SELECT count(*) FROM rows")), 2500);
}

} // namespace
