// The server's data kept in its folder: a store, sessions and upload index opened again on the
// same folder hold what the earlier ones changed; ids and versions go on from where they were.
#include "ServerDatabase.h"
#include "DataStore.h"
#include "SessionStore.h"
#include "SmallDisk.h"
#include "TestSupport.h"
#include "UploadAllowance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using testing_support::SmallDisk;
using testing_support::writeFile;

namespace {

constexpr qint64 kUid = 10001;
constexpr qint64 kPeer = 10002;

// One start of a server on the folder: its database and the stores kept in it.
struct Start {
    explicit Start(const QString& folder, const QString& seed = QStringLiteral("demo")) {
        QString error;
        database = ServerDatabase::open(folder, &error);
        if (!database) {
            ADD_FAILURE() << error.toStdString();
            return;
        }
        EXPECT_TRUE(store.open(*database, seed, &error)) << error.toStdString();
        sessions.open(*database);
        uploads.open(*database);
    }
    // Declared first: the stores go before the database they write to.
    std::unique_ptr<ServerDatabase> database;
    DataStore store;
    SessionStore sessions;
    UploadAllowance uploads;
};

QJsonObject chat(const QString& text, const QString& guid = {}) {
    QJsonObject push{{"code", 5}, {"gid", kPeer}, {"content", text}};
    if (!guid.isEmpty()) {
        push.insert("guid", kUid);
        push.insert("promsgid", guid);
    }
    return push;
}

} // namespace

TEST(ServerDatabase, ARestartOnTheSameFolderKeepsEachKindOfState) {
    QTemporaryDir folder;
    QString session;
    QString revoked;
    QJsonArray users;
    {
        Start first(folder.path());
        ASSERT_TRUE(first.database);
        // A user's change, a table the seed did not have, an emptied one.
        users = first.store.table("users");
        QJsonObject changed = users.at(0).toObject();
        changed.insert("nickname", "改过的名字");
        users.replace(0, changed);
        users.removeAt(2);
        first.store.setTable("users", users);
        first.store.setTable("sync_clear", QJsonArray{QJsonObject{{"uid", kUid}}});
        first.store.setTable("feedback", QJsonArray{});
        // Messages: stored, then one read and one given a new version, as a recall does.
        first.store.addPush(kUid, chat("一", "guid-1"));
        first.store.addPush(kUid, chat("二"));
        first.store.addPush(kPeer, chat("三"));
        first.store.updatePushes(kUid, [&first](qint64 owner, QJsonObject& push) {
            if (push.value("content").toString() != "二") {
                return false;
            }
            push.insert("read_state", 1);
            push.insert("version", first.store.nextVersion(owner));
            return true;
        });
        // Sessions: one kept, one of a user kicked since.
        session = first.sessions.issue(kUid);
        revoked = first.sessions.issue(kPeer);
        first.sessions.revokeUser(kPeer);
        // The upload index: the bytes kept and the files remembered.
        ASSERT_EQ(first.uploads.begin(kUid, 1000, 0), UploadAllowance::Verdict::Granted);
        first.uploads.rememberKept(kUid, QByteArray("key\0one", 7), "one.jpg");
        first.uploads.end(kUid, 1000, 600);
    }
    Start second(folder.path());
    ASSERT_TRUE(second.database);
    EXPECT_FALSE(second.store.newlySeeded());
    EXPECT_EQ(second.store.table("users"), users);
    EXPECT_EQ(second.store.table("sync_clear"), (QJsonArray{QJsonObject{{"uid", kUid}}}));
    EXPECT_TRUE(second.store.tableNames().contains("feedback"));

    const QJsonArray mine = second.store.pushes(kUid);
    ASSERT_EQ(mine.size(), 2);
    EXPECT_EQ(mine.at(0).toObject().value("content").toString(), "一");
    EXPECT_EQ(mine.at(1).toObject().value("read_state").toInt(), 1);
    EXPECT_EQ(mine.at(1).toObject().value("version").toInteger(), 3);
    EXPECT_EQ(second.store.lastVersion(kUid), 3);
    EXPECT_EQ(second.store.pushes(kPeer).size(), 1);
    ASSERT_TRUE(second.store.sentPush(kUid, "guid-1").has_value());
    EXPECT_EQ(second.store.sentPush(kUid, "guid-1")->value("content").toString(), "一");

    EXPECT_EQ(second.sessions.userOf(session), kUid);
    EXPECT_EQ(second.sessions.userOf(revoked), 0);

    EXPECT_EQ(second.uploads.usedBytes(kUid), 600);
    EXPECT_EQ(second.uploads.keptFile(kUid, QByteArray("key\0one", 7)), "one.jpg");
}

TEST(ServerDatabase, NoMessageIdOrVersionIsGivenOutAgainAfterARestart) {
    QTemporaryDir folder;
    qint64 lastMsgid = 0;
    qint64 lastVersion = 0;
    for (int start = 0; start < 3; ++start) {
        Start server(folder.path());
        ASSERT_TRUE(server.database);
        for (int i = 0; i < 3; ++i) {
            const QJsonObject stored = server.store.addPush(kUid, chat("消息"));
            const qint64 msgid = stored.value("msgid").toString().toLongLong();
            const qint64 version = stored.value("version").toInteger();
            EXPECT_GT(msgid, lastMsgid);
            EXPECT_GT(version, lastVersion);
            lastMsgid = msgid;
            lastVersion = version;
        }
        // A version raised by itself (a recall) counts too.
        const qint64 raised = server.store.nextVersion(kUid);
        EXPECT_GT(raised, lastVersion);
        lastVersion = raised;
    }
}

TEST(ServerDatabase, ANewFolderIsSeededAndAnExistingOneIsNot) {
    QTemporaryDir folder;
    {
        Start first(folder.path());
        ASSERT_TRUE(first.database);
        EXPECT_TRUE(first.store.newlySeeded());
        ASSERT_FALSE(first.store.user(kUid).isEmpty());
        first.store.setTable("users", QJsonArray{first.store.user(kUid)}); // every other user gone
    }
    for (const QString& seed : {QStringLiteral("demo"), QStringLiteral("empty")}) {
        Start again(folder.path(), seed);
        ASSERT_TRUE(again.database);
        EXPECT_FALSE(again.store.newlySeeded()) << seed.toStdString();
        EXPECT_EQ(again.store.table("users").size(), 1) << seed.toStdString();
        EXPECT_TRUE(again.store.user(kPeer).isEmpty()) << seed.toStdString();
    }
    QTemporaryDir emptyFolder;
    Start empty(emptyFolder.path(), QStringLiteral("empty"));
    ASSERT_TRUE(empty.database);
    EXPECT_TRUE(empty.store.tableNames().isEmpty());
}

TEST(ServerDatabase, ASecondServerCannotOpenAFolderInUse) {
    QTemporaryDir folder;
    QString error;
    const auto first = ServerDatabase::open(folder.path(), &error);
    ASSERT_TRUE(first) << error.toStdString();
    EXPECT_FALSE(ServerDatabase::open(folder.path(), &error));
    EXPECT_FALSE(error.isEmpty());
}

// A full disk: the change that cannot be written is lost whole (the push, its version and the
// session issued with it), memory holds what the file holds, and the next change once there is
// room is kept, across a restart too.
TEST(ServerDatabase, AChangeAFullDiskCannotKeepIsLostWholeAndTheNextOneIsKept) {
    SmallDisk disk(4 * 1024 * 1024);
    if (!disk.error().isEmpty()) {
        GTEST_SKIP() << disk.error().toStdString();
    }
    const QString folder = disk.path() + "/data";
    Start first(folder);
    ASSERT_TRUE(first.database);
    const QJsonArray before = first.store.pushes(kUid);
    ASSERT_TRUE(disk.fill());

    QString session;
    {
        // More than the write-ahead log may hold already, so it has to grow.
        ServerDatabase::Change change(first.database.get());
        session = first.sessions.issue(kUid);
        for (int i = 0; i < 64; ++i) {
            first.store.addPush(kUid, chat(QString(16 * 1024, QChar(u'满'))));
        }
        EXPECT_FALSE(change.keep());
    }
    EXPECT_EQ(first.database->lastFault(), DataFault::Full);
    EXPECT_EQ(ServerDatabase::refusalText(DataFault::Full), "磁盘空间不足，无法保存，请清理后再试");
    EXPECT_EQ(first.store.pushes(kUid), before);
    EXPECT_EQ(first.sessions.userOf(session), 0);

    disk.makeRoom();
    const QJsonObject kept = first.store.addPush(kUid, chat("有空间了"));
    EXPECT_EQ(first.database->lastFault(), DataFault::None);
    const QJsonArray after = first.store.pushes(kUid);
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after.last().toObject(), kept);
    first.database.reset();

    Start again(folder);
    ASSERT_TRUE(again.database);
    EXPECT_EQ(again.store.pushes(kUid), after);
}

// What keeps a folder from opening is named, and nothing is made where it cannot be kept.
TEST(ServerDatabase, AFolderThatCannotHoldTheDataIsRefusedWithItsReason) {
    QTemporaryDir dir;
    // Not a database at all.
    writeFile(dir.filePath("garbage/server.sqlite"), QByteArray(8192, '\x5a'));
    QString error;
    DataFault fault = DataFault::None;
    EXPECT_FALSE(ServerDatabase::open(dir.filePath("garbage"), &error, &fault));
    EXPECT_EQ(fault, DataFault::Damaged) << error.toStdString();

    // A link to nowhere: SQLite would make the database where it points.
    const QString nowhere = dir.filePath("elsewhere/server.sqlite");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("linked")));
    ASSERT_TRUE(QFile::link(nowhere, dir.filePath("linked/server.sqlite")));
    EXPECT_FALSE(ServerDatabase::open(dir.filePath("linked"), &error, &fault));
    EXPECT_TRUE(error.contains(nowhere)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(nowhere));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("elsewhere")));

    SmallDisk readOnly(1024 * 1024, true);
    if (!readOnly.error().isEmpty()) {
        GTEST_SKIP() << readOnly.error().toStdString();
    }
    EXPECT_FALSE(ServerDatabase::open(readOnly.path(), &error, &fault));
    EXPECT_EQ(fault, DataFault::NotWritable);
    EXPECT_TRUE(error.contains("cannot be written")) << error.toStdString();
}
