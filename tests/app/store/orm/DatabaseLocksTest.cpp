// A database on a file system that refuses locks (FUSE), as a home on a network mount without its
// lock service: opened without them only where every lock is refused, and what it keeps is read
// back, whether its connection closed or ended with the process.
#include "orm/Database.h"

#include "NoLockDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testing_support::NoLockDisk;

namespace {

QStringList textsIn(orm::Database& database) {
    QStringList texts;
    database.query(QStringLiteral("SELECT text FROM rows ORDER BY id"), {},
                   [&texts](const orm::SqlRow& row) { texts << std::get<QString>(row.at(0)); });
    return texts;
}

bool store(orm::Database& database, const QStringList& texts) {
    if (!database.execute(
            QStringLiteral("CREATE TABLE IF NOT EXISTS rows (id INTEGER PRIMARY KEY, text TEXT)"))) {
        return false;
    }
    for (const QString& text : texts) {
        if (!database.execute(QStringLiteral("INSERT INTO rows (text) VALUES (?)"), {text})) {
            return false;
        }
    }
    return true;
}

} // namespace

TEST(DatabaseLocks, LocksAreDoneWithoutOnlyWhereTheFileSystemRefusesThemAll) {
    NoLockDisk flockRefused(NoLockDisk::Refuses::Flock);
    NoLockDisk everyLockRefused(NoLockDisk::Refuses::EveryLock);
    for (const NoLockDisk* disk : {&flockRefused, &everyLockRefused}) {
        if (!disk->error().isEmpty()) {
            GTEST_SKIP() << disk->error().toStdString();
        }
    }
    QTemporaryDir plain;
    const struct {
        const char* name;
        QString folder;
        QString refusal;
    } cases[] = {
        {"a plain folder", plain.path(), {}},
        {"flock refused, record locks kept", flockRefused.path(), {}},
        {"every lock refused", everyLockRefused.path(), QStringLiteral("No locks available")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.folder + QStringLiteral("/CommonDB");
        {
            orm::Database database(path);
            ASSERT_TRUE(database.isOpen());
            EXPECT_EQ(database.lockRefusal(), c.refusal);
            EXPECT_TRUE(database.isWritable());
            EXPECT_FALSE(database.isDamaged());
            ASSERT_TRUE(store(database, {QStringLiteral("一"), QStringLiteral("二")}));
            EXPECT_TRUE(database.runTransaction([&] { return store(database, {QStringLiteral("三")}); }));
        }
        orm::Database again(path);
        EXPECT_EQ(textsIn(again),
                  QStringList({QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")}));
    }
}

// The files as a client killed on such a home leaves them: the database and its log, copied while
// the connection is still open. The next start reads every commit back from the log.
TEST(DatabaseLocks, WithoutLocksWhatAConnectionThatNeverClosedCommittedIsReadBack) {
    NoLockDisk disk(NoLockDisk::Refuses::EveryLock);
    if (!disk.error().isEmpty()) {
        GTEST_SKIP() << disk.error().toStdString();
    }
    ASSERT_TRUE(QDir(disk.path()).mkdir(QStringLiteral("killed")));
    const QString path = disk.path() + QStringLiteral("/CommonDB");
    const QString left = disk.path() + QStringLiteral("/killed/CommonDB");
    orm::Database database(path);
    ASSERT_FALSE(database.lockRefusal().isEmpty());
    ASSERT_TRUE(store(database, {QStringLiteral("登录的账号"), QStringLiteral("草稿")}));
    for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
        ASSERT_TRUE(QFile::copy(path + suffix, left + suffix)) << suffix.toStdString();
    }

    orm::Database next(left);
    ASSERT_TRUE(next.isOpen());
    EXPECT_EQ(textsIn(next), QStringList({QStringLiteral("登录的账号"), QStringLiteral("草稿")}));
    EXPECT_TRUE(store(next, {QStringLiteral("下一次")}));
}
