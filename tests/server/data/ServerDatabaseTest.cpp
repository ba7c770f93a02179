// The server's data kept in its folder: a store, sessions and upload index opened again on the
// same folder hold what the earlier ones changed; ids and versions go on from where they were.
#include "ServerDatabase.h"
#include "DataStore.h"
#include "NoLockDisk.h"
#include "SessionStore.h"
#include "SmallDisk.h"
#include "TestSupport.h"
#include "UploadAllowance.h"

#include "Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using testing_support::NoLockDisk;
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
        const qint64 read = first.store.addPush(kUid, chat("二")).value("msgid").toString().toLongLong();
        first.store.addPush(kPeer, chat("三"));
        for (PushStore::Stored stored : first.store.pushStore().chatCopies(read, 0, kUid)) {
            stored.push.insert("read_state", 1);
            stored.push.insert("version", first.store.nextVersion(kUid));
            first.store.pushStore().replace(stored);
        }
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
    // Raised past both versions it was given when stored, and kept as the user's last.
    const qint64 raised = mine.at(1).toObject().value("version").toInteger();
    EXPECT_GT(raised, mine.at(0).toObject().value("version").toInteger());
    EXPECT_EQ(second.store.lastVersion(kUid), raised);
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

// Where the file system refuses every lock, no server can learn whether another holds the folder:
// only the folder's one server opens it (without locks, and once in the process, as nothing else
// keeps a second connection off); any other is refused for the true reason and leaves the folder
// as it found it. Where record locks are kept (flock alone refused), every server opens it.
TEST(ServerDatabase, WithoutLocksOnlyTheFoldersOneServerOpensItAndOnlyOnce) {
    NoLockDisk flockRefused(NoLockDisk::Refuses::Flock);
    NoLockDisk everyLockRefused(NoLockDisk::Refuses::EveryLock);
    for (const NoLockDisk* disk : {&flockRefused, &everyLockRefused}) {
        if (!disk->error().isEmpty()) {
            GTEST_SKIP() << disk->error().toStdString();
        }
    }
    using Locks = ServerDatabase::Locks;
    const struct {
        const char* name;
        QString folder;
        Locks locks;
        bool opens;
    } cases[] = {
        {"flock refused, locks required", flockRefused.path() + "/required", Locks::Required, true},
        {"flock refused, locks off where refused", flockRefused.path() + "/off", Locks::OffWhereRefused,
         true},
        {"every lock refused, locks required", everyLockRefused.path() + "/required", Locks::Required, false},
        {"every lock refused, locks off where refused", everyLockRefused.path() + "/off",
         Locks::OffWhereRefused, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        DataFault fault = DataFault::Other;
        {
            const auto database = ServerDatabase::open(c.folder, &error, &fault, c.locks);
            if (!c.opens) {
                EXPECT_FALSE(database);
                EXPECT_EQ(fault, DataFault::NoLocks);
                EXPECT_TRUE(error.contains("takes no locks") && error.contains("No locks available"))
                    << error.toStdString();
                EXPECT_FALSE(QFileInfo::exists(c.folder));
                continue;
            }
            ASSERT_TRUE(database) << error.toStdString();
            EXPECT_EQ(fault, DataFault::None);
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            database->setNumber("kept", 42);
            EXPECT_FALSE(ServerDatabase::open(c.folder, &error, &fault, c.locks));
            EXPECT_EQ(fault, DataFault::InUse) << error.toStdString();
        }
        const auto again = ServerDatabase::open(c.folder, &error, &fault, c.locks);
        ASSERT_TRUE(again) << error.toStdString();
        EXPECT_EQ(again->number("kept"), 42);
    }
}

// The files as a server killed on such a folder leaves them: the database and its log, copied while
// the connection is open. The next start reads every committed change back from the log.
TEST(ServerDatabase, WithoutLocksWhatAKilledServerKeptIsReadBack) {
    NoLockDisk disk(NoLockDisk::Refuses::EveryLock);
    if (!disk.error().isEmpty()) {
        GTEST_SKIP() << disk.error().toStdString();
    }
    const QString folder = disk.path() + "/data";
    const QString killed = disk.path() + "/killed";
    ASSERT_TRUE(QDir().mkpath(killed));
    QString error;
    const auto database =
        ServerDatabase::open(folder, &error, nullptr, ServerDatabase::Locks::OffWhereRefused);
    ASSERT_TRUE(database) << error.toStdString();
    for (qint64 value = 1; value <= 3; ++value) {
        database->setNumber("kept", value);
    }
    for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
        const QString name = QString::fromLatin1(ServerDatabase::kFileName) + suffix;
        ASSERT_TRUE(QFile::copy(folder + "/" + name, killed + "/" + name)) << name.toStdString();
    }

    const auto next = ServerDatabase::open(killed, &error, nullptr, ServerDatabase::Locks::OffWhereRefused);
    ASSERT_TRUE(next) << error.toStdString();
    EXPECT_EQ(next->number("kept"), 3);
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

// What tells the outside of a change (a push) waits for the change: it runs after the outermost
// commit, in the order asked, and never for a change that is lost.
TEST(ServerDatabase, ActionsWaitUntilTheirChangeIsKeptAndALostChangeDropsThem) {
    QTemporaryDir folder;
    Start start(folder.path(), QStringLiteral("empty"));
    ASSERT_TRUE(start.database);
    ServerDatabase& database = *start.database;
    std::vector<std::string> ran;
    const auto note = [&ran](const char* name) { return [&ran, name] { ran.emplace_back(name); }; };

    database.whenKept(note("outside a change"));
    EXPECT_EQ(ran, std::vector<std::string>{"outside a change"});
    ran.clear();
    {
        ServerDatabase::Change outer(&database);
        {
            ServerDatabase::Change inner(&database);
            database.whenKept(note("first"));
            EXPECT_TRUE(inner.keep());
        }
        database.whenKept(note("second"));
        EXPECT_TRUE(ran.empty()) << "ran before the outermost change was committed";
        EXPECT_TRUE(outer.keep());
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
    ran.clear();
    {
        ServerDatabase::Change lost(&database);
        database.whenKept(note("lost"));
        database.execute("INSERT INTO no_such_table (value) VALUES (1)");
        EXPECT_FALSE(lost.keep());
    }
    {
        ServerDatabase::Change next(&database);
        database.whenKept(note("next"));
    }
    EXPECT_EQ(ran, std::vector<std::string>{"next"});
}

// Statements are prepared once and kept for the next use: each use still sees only its own
// values and rows, a use that failed or stopped half way leaves nothing for the next, and a read
// may run the same query again from inside its callback.
TEST(ServerDatabase, AStatementKeptForTheNextUseAnswersEachUseOnItsOwn) {
    QTemporaryDir folder;
    Start start(folder.path(), QStringLiteral("empty"));
    ASSERT_TRUE(start.database);
    ServerDatabase& database = *start.database;
    constexpr const char* kInsert = "INSERT INTO kept (key, value) VALUES (?, ?)";
    constexpr const char* kAll = "SELECT key FROM kept ORDER BY key";
    database.execute("CREATE TABLE kept (key INTEGER PRIMARY KEY, value TEXT NOT NULL)");
    for (qint64 key = 1; key <= 3; ++key) {
        database.execute(kInsert, key, QString::number(key));
    }
    database.execute(kInsert, qint64(2), QStringLiteral("again")); // the key is taken
    EXPECT_NE(database.lastFault(), DataFault::None);
    database.execute(kInsert, qint64(4), QStringLiteral("4"));
    EXPECT_EQ(database.lastFault(), DataFault::None);

    const auto keys = [&database](const char* sql) {
        std::vector<qint64> found;
        database.query(sql,
                       [&found](SQLite::Statement& row) { found.push_back(row.getColumn(0).getInt64()); });
        return found;
    };
    const std::vector<qint64> all{1, 2, 3, 4};
    std::vector<std::vector<qint64>> inner;
    database.query(kAll, [&](SQLite::Statement&) { inner.push_back(keys(kAll)); });
    EXPECT_EQ(inner, std::vector<std::vector<qint64>>(4, all));

    bool stopped = false;
    database.query(kAll, [&stopped](SQLite::Statement&) {
        stopped = true;
        throw std::runtime_error("a read that stops at its first row");
    });
    EXPECT_TRUE(stopped);
    EXPECT_EQ(keys(kAll), all);
    std::vector<QString> values;
    database.query(
        "SELECT value FROM kept WHERE key >= ? ORDER BY key",
        [&values](SQLite::Statement& row) { values.push_back(ServerDatabase::textOf(row.getColumn(0))); },
        qint64(3));
    EXPECT_EQ(values, (std::vector<QString>{"3", "4"}));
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

// A folder kept by a server that read every push into memory holds them as JSON alone: it opens,
// and its pushes are found by the indexed reads as if stored now.
TEST(ServerDatabase, AFolderOfAnEarlierServerIsReadByTheIndexedQueries) {
    QTemporaryDir folder;
    const auto pushText = [](const QJsonObject& push) {
        return QString::fromUtf8(QJsonDocument(push).toJson(QJsonDocument::Compact));
    };
    {
        QString error;
        const auto database = ServerDatabase::open(folder.path(), &error);
        ASSERT_TRUE(database) << error.toStdString();
        database->execute("CREATE TABLE data_tables (name TEXT PRIMARY KEY)");
        database->execute("CREATE TABLE data_rows (name TEXT NOT NULL, position INTEGER NOT NULL, "
                          "row TEXT NOT NULL, PRIMARY KEY (name, position))");
        database->execute("CREATE TABLE pushes (owner INTEGER NOT NULL, position INTEGER NOT NULL, "
                          "push TEXT NOT NULL, PRIMARY KEY (owner, position))");
        database->execute("CREATE TABLE versions (uid INTEGER PRIMARY KEY, version INTEGER NOT NULL)");
        const QJsonObject sent{{"code", 5},  {"gid", kPeer},      {"guid", kUid}, {"promsgid", "guid-1"},
                               {"state", 1}, {"msgid", "100001"}, {"version", 1}, {"content", "一"}};
        const QJsonObject received{{"code", 5},         {"gid", kPeer}, {"guid", kPeer},  {"state", 0},
                                   {"msgid", "100002"}, {"version", 2}, {"content", "二"}};
        const QJsonObject notice{{"code", 2},
                                 {"state", 0},
                                 {"msgid", "100003"},
                                 {"version", 3},
                                 {"content", R"({"msg_type":7,"title":"通知"})"}};
        int position = 0;
        for (const QJsonObject& push : {sent, received, notice}) {
            database->execute("INSERT INTO pushes (owner, position, push) VALUES (?, ?, ?)", kUid,
                              qint64(position++), pushText(push));
        }
        database->execute("INSERT INTO versions (uid, version) VALUES (?, ?)", kUid, qint64(3));
        database->setNumber("next_msgid", 100003);
        database->setNumber("seeded", 1);
    }
    Start later(folder.path());
    ASSERT_TRUE(later.database);
    EXPECT_FALSE(later.store.newlySeeded());
    const PushStore& pushes = later.store.pushStore();
    ASSERT_EQ(later.store.pushes(kUid).size(), 3);
    ASSERT_TRUE(later.store.sentPush(kUid, "guid-1").has_value());
    EXPECT_EQ(later.store.sentPush(kUid, "guid-1")->value("content").toString(), "一");
    const auto page = pushes.afterVersion(kUid, 1, {2, 5}, 20);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page.at(0).value("content").toString(), "二");
    EXPECT_EQ(page.at(1).value("code").toInt(), 2);
    const auto history = pushes.beforeMsgid(kUid, 5, kPeer, 100002, 10);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history.at(0).value("content").toString(), "一");
    EXPECT_EQ(pushes.chatCopies(100001, kUid).size(), 1u);
    EXPECT_TRUE(pushes.holdsMessageFrom(kUid, kPeer));
    EXPECT_EQ(pushes.notArrived(kUid, 2, 7, 100003).size(), 1u);
    EXPECT_TRUE(pushes.notArrived(kUid, 5, kPeer, 100001).empty()); // arrived already
    EXPECT_EQ(pushes.sentContentBytes(kUid), QByteArray("一").size());

    // What comes next goes on past what the earlier server gave out.
    const QJsonObject next = later.store.addPush(kUid, chat("三"));
    EXPECT_GT(next.value("msgid").toString().toLongLong(), 100003);
    EXPECT_GT(next.value("version").toInteger(), 3);
    EXPECT_EQ(later.store.pushes(kUid).last().toObject().value("content").toString(), "三");
}

namespace {

// The bytes of the contents of the chat messages the owner sent, read from every one it holds.
qint64 sentBytesRead(const DataStore& store, qint64 owner) {
    qint64 bytes = 0;
    for (const QJsonValue& entry : store.pushes(owner)) {
        const QJsonObject push = entry.toObject();
        if (push.value("code").toInt() == 5 && push.value("guid").toInteger() == owner) {
            bytes += push.value("content").toString().toUtf8().size();
        }
    }
    return bytes;
}

} // namespace

// Each user's count of the bytes its sent messages keep is what the store holds: a message a
// change lost counts for nothing, a recalled one counts as its note, and the count is the same
// after a restart.
TEST(ServerDatabase, TheCountOfSentBytesIsWhatTheStoreKeeps) {
    QTemporaryDir folder;
    qint64 counted = 0;
    {
        Start first(folder.path());
        ASSERT_TRUE(first.database);
        first.store.addPush(kUid, chat("一二三", "sent-1"));
        first.store.addPush(kUid, chat("四五", "sent-2"));
        first.store.addPush(kUid, chat("收到的")); // no sender: not the owner's
        first.store.addPush(kPeer,
                            QJsonObject{{"code", 5}, {"gid", kUid}, {"guid", kUid}, {"content", "六"}});
        first.store.addPush(kUid, QJsonObject{{"code", 2}, {"guid", kUid}, {"content", R"({"msg_type":7})"}});
        {
            ServerDatabase::Change lost(first.database.get());
            first.store.addPush(kUid, chat(QString(1000, QChar(u'丢')), "lost"));
            first.database->execute("INSERT INTO no_such_table (value) VALUES (1)");
            EXPECT_FALSE(lost.keep());
        }
        std::vector<PushStore::Stored> recalled;
        first.store.pushStore().forEach(kUid, [&recalled](const PushStore::Stored& stored) {
            if (stored.push.value("promsgid").toString() == "sent-1") {
                recalled.push_back(stored);
            }
        });
        ASSERT_EQ(recalled.size(), 1u);
        recalled.front().push.insert("content", R"({"type":120})");
        first.store.pushStore().replace(recalled.front());

        counted = first.store.pushStore().sentContentBytes(kUid);
        EXPECT_EQ(counted, QByteArray(R"({"type":120})").size() + QByteArray("四五").size());
        EXPECT_EQ(counted, sentBytesRead(first.store, kUid));
        EXPECT_EQ(first.store.pushStore().sentContentBytes(kPeer), 0);
    }
    Start again(folder.path());
    ASSERT_TRUE(again.database);
    EXPECT_EQ(again.store.pushStore().sentContentBytes(kUid), counted);
    again.store.addPush(kUid, chat("七", "sent-3"));
    EXPECT_EQ(again.store.pushStore().sentContentBytes(kUid), counted + QByteArray("七").size());
}

// A folder kept by a server that counted a user's sent bytes by reading every message the user
// sent gets the count at open, from the messages it holds.
TEST(ServerDatabase, AFolderKeptBeforeTheCountOfSentBytesGetsItAtOpen) {
    QTemporaryDir folder;
    {
        QString error;
        const auto database = ServerDatabase::open(folder.path(), &error);
        ASSERT_TRUE(database) << error.toStdString();
        DataStore store;
        ASSERT_TRUE(store.open(*database, QStringLiteral("demo"), &error)) << error.toStdString();
        store.addPush(kUid, chat("一二三", "sent-1"));
        store.addPush(kUid, chat("收到的"));
        store.addPush(kPeer, chat("四五", "sent-2")); // the peer's copy of the user's message
        // As that server left it: no count, nor the member it is made from.
        for (const char* sql : {"DROP TRIGGER sent_totals_on_insert", "DROP TRIGGER sent_totals_on_update",
                                "DROP TRIGGER sent_totals_on_delete", "DROP TABLE sent_totals",
                                "ALTER TABLE pushes DROP COLUMN sent_bytes"}) {
            database->execute(sql);
            ASSERT_EQ(database->lastFault(), DataFault::None) << sql;
        }
    }
    Start later(folder.path());
    ASSERT_TRUE(later.database);
    EXPECT_EQ(later.store.pushStore().sentContentBytes(kUid), QByteArray("一二三").size());
    EXPECT_EQ(later.store.pushStore().sentContentBytes(kPeer), 0);
    later.store.addPush(kUid, chat("七", "sent-3"));
    EXPECT_EQ(later.store.pushStore().sentContentBytes(kUid), sentBytesRead(later.store, kUid));
}

// A server started again on a wiped folder, or on an older copy of its folder, gives out no
// msgid or version it gave out before: they start past the clock, which the folder does not
// take back.
TEST(ServerDatabase, AWipedOrRestoredFolderGivesOutNoMessageIdOrVersionAgain) {
    VirtualTimeScope time;
    QTemporaryDir folder;
    QTemporaryDir restored;
    qint64 highestMsgid = 0;
    qint64 highestVersion = 0;
    const auto store = [&](Start& server) {
        const QJsonObject stored = server.store.addPush(kUid, chat("消息"));
        highestMsgid = std::max(highestMsgid, stored.value("msgid").toString().toLongLong());
        highestVersion = std::max(highestVersion, stored.value("version").toInteger());
        return stored;
    };
    {
        Start first(folder.path());
        ASSERT_TRUE(first.database);
        store(first);
    }
    // The copy kept before the server went on.
    ASSERT_TRUE(QFile::copy(folder.filePath(ServerDatabase::kFileName),
                            restored.filePath(ServerDatabase::kFileName)));
    {
        Start again(folder.path());
        ASSERT_TRUE(again.database);
        for (int i = 0; i < 3; ++i) {
            store(again);
        }
    }
    Clock::advance(0.001);
    QTemporaryDir wiped;
    for (const QString& path : {restored.path(), wiped.path()}) {
        Start later(path);
        ASSERT_TRUE(later.database);
        const QJsonObject next = later.store.addPush(kUid, chat("之后"));
        const qint64 msgid = next.value("msgid").toString().toLongLong();
        const qint64 version = next.value("version").toInteger();
        EXPECT_GT(msgid, highestMsgid) << path.toStdString();
        EXPECT_GT(version, highestVersion) << path.toStdString();
        // Exact as a double: a client may read them as JSON numbers.
        EXPECT_LT(msgid, qint64(1) << 53);
        EXPECT_LT(version, qint64(1) << 53);
    }
}
