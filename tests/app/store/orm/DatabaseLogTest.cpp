#include "orm/Database.h"

#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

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

    // A pause until the checkpointer has copied the whole log back and synced the file, as the
    // log's shared index tells every connection: the frames in the log (after a header of 16
    // bytes) and, past the header's two copies of 48 bytes, how many are back in the file.
    void pauseUntilCopiedBack() {
        const auto copiedBack = [this] {
            QFile index(path() + QStringLiteral("-shm"));
            if (!index.open(QIODevice::ReadOnly)) {
                return false;
            }
            const QByteArray head = index.read(100);
            if (head.size() < 100) {
                return false;
            }
            quint32 frames = 0;
            quint32 backfilled = 0;
            std::memcpy(&frames, head.constData() + 16, sizeof frames);
            std::memcpy(&backfilled, head.constData() + 96, sizeof backfilled);
            return frames > 0 && backfilled == frames;
        };
        ASSERT_TRUE(testing_support::waitFor(copiedBack)) << "the log was never copied back";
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
