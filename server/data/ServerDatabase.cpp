#include "ServerDatabase.h"

#include "FileLocks.h"
#include "ServerText.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <string_view>
#include <unistd.h>
#include <utility>

namespace {

// SQLite's own, which takes no file locks at all.
const char* const kVfsWithoutLocks = "unix-none";

// The files a server of this process has open. A second open of one is refused before anything
// is opened: without locks nothing else keeps it off (two connections that each take themselves
// for the file's one user write over each other's pages), and with them, asking the file system
// about the file's locks closes a descriptor of it, which ends the locks the first one holds.
std::mutex heldFilesMutex;
QSet<QString> heldFiles; // guarded by heldFilesMutex

// False when the file is held already.
bool hold(const QString& file) {
    std::lock_guard lock(heldFilesMutex);
    if (heldFiles.contains(file)) {
        return false;
    }
    heldFiles.insert(file);
    return true;
}

void letGo(const QString& file) {
    std::lock_guard lock(heldFilesMutex);
    heldFiles.remove(file);
}

// What the file at path is held by: one name for every path that leads to it (its folder is there).
QString heldName(const QString& path) {
    const QFileInfo file(path);
    if (file.exists()) {
        return file.canonicalFilePath();
    }
    return QFileInfo(file.absolutePath()).canonicalFilePath() + QLatin1Char('/') + file.fileName();
}

// Root may write where the mode bits say no, so the kernel is asked (a read-only mount says no
// to root too).
bool writable(const QString& path) {
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

// Why the folder cannot hold a database, before anything is made in it; empty when it can.
QString unusableFolder(const QString& folder, const QString& path, DataFault* fault) {
    const QFileInfo file(path);
    if (file.isSymLink() && !file.exists()) {
        // SQLite would make the file where the link points, away from the folder.
        *fault = DataFault::Other;
        return QStringLiteral("%1 is a link to %2, which does not exist").arg(path, file.symLinkTarget());
    }
    const QFileInfo dir(folder);
    if (dir.exists() && !dir.isDir()) {
        *fault = DataFault::Other;
        return QStringLiteral("the data folder %1 is not a folder").arg(folder);
    }
    if (dir.exists() && !writable(folder)) {
        *fault = DataFault::NotWritable;
        return QStringLiteral("the data folder %1 cannot be written").arg(folder);
    }
    if (file.exists() && !writable(path)) {
        *fault = DataFault::NotWritable;
        return QStringLiteral("%1 cannot be written").arg(path);
    }
    return {};
}

} // namespace

QString ServerDatabase::faultText(DataFault fault) {
    switch (fault) {
    case DataFault::Full:
        return QStringLiteral("the disk is full");
    case DataFault::Damaged:
        return QStringLiteral("the data is damaged");
    case DataFault::IoError:
        return QStringLiteral("the disk failed to read or write (an I/O error)");
    case DataFault::NotWritable:
        return QStringLiteral("the data cannot be written");
    case DataFault::InUse:
        return QStringLiteral("another server holds the data folder");
    case DataFault::NoLocks:
        return QStringLiteral("the file system of the data folder takes no locks");
    case DataFault::None:
    case DataFault::Other:
        break;
    }
    return QStringLiteral("the data cannot be kept");
}

ServerDatabase::ServerDatabase(const std::string& path, const char* vfs)
    : m_db(path.c_str(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, 0, vfs) {}

ServerDatabase::HeldFile::~HeldFile() {
    if (!name.isEmpty()) {
        letGo(name);
    }
}

std::unique_ptr<ServerDatabase> ServerDatabase::open(const QString& folder, QString* error, DataFault* fault,
                                                     Locks locks) {
    DataFault unused = DataFault::None;
    DataFault& kind = fault ? *fault : unused;
    kind = DataFault::None;
    const QString path = QDir(folder).filePath(QString::fromLatin1(kFileName));
    if (QString unusable = unusableFolder(folder, path, &kind); !unusable.isEmpty()) {
        *error = unusable;
        return nullptr;
    }
    const bool folderExisted = QFileInfo::exists(folder);
    const bool fileExisted = QFileInfo::exists(path);
    if (!QDir().mkpath(folder)) {
        kind = writable(QFileInfo(folder).absolutePath()) ? DataFault::Other : DataFault::NotWritable;
        *error = QStringLiteral("cannot make the data folder %1").arg(folder);
        return nullptr;
    }
    const QString held = heldName(path);
    if (!hold(held)) {
        kind = DataFault::InUse;
        *error = QStringLiteral("cannot open %1: %2 (a server of this process)").arg(path, faultText(kind));
        return nullptr;
    }
    std::unique_ptr<ServerDatabase> database = openHeld(path, locks, error, &kind);
    if (!database) {
        letGo(held);
        if (kind == DataFault::NoLocks) {
            // What the try made goes: the folder is left as it was found.
            if (!fileExisted) {
                QFile::remove(path);
            }
            if (!folderExisted) {
                QDir().rmdir(folder);
            }
        }
        return nullptr;
    }
    database->m_held.name = held;
    return database;
}

std::unique_ptr<ServerDatabase> ServerDatabase::openHeld(const QString& path, Locks locks, QString* error,
                                                         DataFault* fault) {
    if (auto database = openFile(path, nullptr, error, fault)) {
        return database;
    }
    // SQLite takes "No locks available" for a lock held by another: the file system is asked.
    const QString refusal = file_locks::recordLockRefusal(path);
    if (refusal.isEmpty()) {
        return nullptr;
    }
    if (locks == Locks::Required) {
        *fault = DataFault::NoLocks;
        *error = QStringLiteral("cannot open %1: %2 (%3)").arg(path, faultText(*fault), refusal);
        return nullptr;
    }
    // The first try's failure was the refusal, not the data's.
    *fault = DataFault::None;
    error->clear();
    std::unique_ptr<ServerDatabase> database = openFile(path, kVfsWithoutLocks, error, fault);
    if (database) {
        std::fprintf(stderr,
                     "lanxu-server: %s is on a file system that takes no locks (%s): opened without them, "
                     "as the one server of its folder\n",
                     qPrintable(path), qPrintable(refusal));
        std::fflush(stderr);
    }
    return database;
}

std::unique_ptr<ServerDatabase> ServerDatabase::openFile(const QString& path, const char* vfs, QString* error,
                                                         DataFault* fault) {
    DataFault& kind = *fault;
    try {
        std::unique_ptr<ServerDatabase> database(new ServerDatabase(path.toStdString(), vfs));
        // Exclusive: a second server on the folder would keep its own copy of the data and
        // write over the first's. The lock is taken by the first read below and lasts until
        // the file is closed (or the process dies). Without locks, this mode is also what lets
        // the log's index live in the connection's own memory (set before the log's).
        database->m_db.exec("PRAGMA locking_mode = EXCLUSIVE");
        database->m_db.exec("PRAGMA journal_mode = WAL");
        database->m_db.exec("PRAGMA synchronous = NORMAL");
        if (QString damage = database->damageInPages(); !damage.isEmpty()) {
            kind = diskFails(path.toStdString()) ? DataFault::IoError : DataFault::Damaged;
            *error = QStringLiteral("cannot open %1: %2 (%3)").arg(path, faultText(kind), damage);
            return nullptr;
        }
        database->m_db.exec(
            "CREATE TABLE IF NOT EXISTS numbers (name TEXT PRIMARY KEY, value INTEGER NOT NULL)");
        return database;
    } catch (const std::exception& e) {
        kind = faultOf(e);
        if (kind == DataFault::Damaged && diskFails(path.toStdString())) {
            kind = DataFault::IoError;
        }
        *error =
            QStringLiteral("cannot open %1: %2 (%3)").arg(path, faultText(kind), QString::fromUtf8(e.what()));
        return nullptr;
    }
}

QString ServerDatabase::damageInPages() {
    // A statement meets damage only in the pages it reads, after those before them answered:
    // read short, a page of sync or history would pass for the whole. Every page is read once
    // here, which for 100,000 stored messages takes some 60 ms from the disk cache (bench_server).
    // The check leaves the cache filled with the pages it read last, no guide to what is read
    // next, so they are let go.
    QStringList problems;
    SQLite::Statement check(m_db, "PRAGMA quick_check(10)");
    while (check.executeStep()) {
        problems << textOf(check.getColumn(0));
    }
    sqlite3_db_release_memory(m_db.getHandle());
    if (problems == QStringList{QStringLiteral("ok")}) {
        return {};
    }
    return problems.join(QStringLiteral("; ")).simplified();
}

std::unique_ptr<ServerDatabase> ServerDatabase::openInMemory() {
    return std::unique_ptr<ServerDatabase>(new ServerDatabase(":memory:"));
}

ServerDatabase::Lent::Lent(ServerDatabase& database, const char* sql) {
    auto kept = database.m_statements.find(std::string_view(sql));
    if (kept == database.m_statements.end()) {
        auto prepared = std::make_unique<SQLite::Statement>(database.m_db, sql);
        kept = database.m_statements.emplace(sql, KeptStatement{std::move(prepared)}).first;
    }
    if (kept->second.inUse) {
        m_own = std::make_unique<SQLite::Statement>(database.m_db, sql);
        m_statement = m_own.get();
        return;
    }
    kept->second.inUse = true;
    m_inUse = &kept->second.inUse;
    m_statement = kept->second.statement.get();
}

ServerDatabase::Lent::~Lent() {
    if (!m_inUse) {
        return;
    }
    // Its error, if any, was thrown by the step that met it.
    m_statement->tryReset();
    try {
        m_statement->clearBindings();
    } catch (const std::exception&) {
        // SQLite's clear cannot fail; SQLiteCpp only declares that it may throw.
    }
    *m_inUse = false;
}

ServerDatabase::Change::Change(ServerDatabase* database) : m_database(database) {
    if (m_database && m_database->m_changeDepth++ == 0) {
        m_database->begin();
    }
}

ServerDatabase::Change::~Change() {
    keep();
}

bool ServerDatabase::Change::keep() {
    if (!m_database) {
        return true;
    }
    if (!m_ended) {
        m_ended = true;
        m_kept = --m_database->m_changeDepth > 0 ? m_database->m_changeFault == DataFault::None
                                                 : m_database->end();
    }
    return m_kept;
}

void ServerDatabase::begin() {
    m_changeFault = DataFault::None;
    m_lastFault = DataFault::None;
    if (!readable(Access::Write)) {
        return;
    }
    try {
        Lent(*this, "BEGIN IMMEDIATE")->exec();
    } catch (const std::exception& e) {
        lose("BEGIN IMMEDIATE", e, Access::Write);
    }
}

bool ServerDatabase::end() {
    // Taken first: an action may start a change of its own.
    std::vector<std::function<void()>> afterCommit = std::exchange(m_afterCommit, {});
    if (m_changeFault == DataFault::None) {
        bool committed = false;
        try {
            Lent(*this, "COMMIT")->exec();
            committed = true;
        } catch (const std::exception& e) {
            lose("COMMIT", e, Access::Write);
        }
        if (committed) {
            for (const auto& action : afterCommit) {
                action();
            }
            return true;
        }
    }
    // A failed write may have ended the transaction already, or left it open.
    if (!sqlite3_get_autocommit(m_db.getHandle())) {
        try {
            m_db.exec("ROLLBACK");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "lanxu-server: cannot roll back a lost change: %s\n", e.what());
        }
    }
    m_changeFault = DataFault::None;
    // Nothing is read back from a damaged file: every request is refused from now on, whatever
    // memory holds.
    if (!m_damaged) {
        readBack();
    }
    return false;
}

bool ServerDatabase::readBack() {
    const qint64 faultsBefore = m_faults;
    const DataFault lost = m_lastFault;
    const Access lostAccess = m_lastAccess;
    m_readingBack = true;
    for (const auto& readBack : m_readBacks) {
        readBack();
    }
    m_readingBack = false;
    if (m_faults == faultsBefore) {
        m_unreadBack = DataFault::None;
        return true;
    }
    m_unreadBack = m_damaged ? DataFault::Damaged : m_lastFault;
    if (!m_damaged) {
        // What was refused is told for its own fault: a send lost to the disk could not be kept.
        m_lastFault = lost;
        m_lastAccess = lostAccess;
    }
    return false;
}

bool ServerDatabase::readable(Access access) {
    if (m_damaged) {
        refuse(DataFault::Damaged, access);
        return false;
    }
    if (m_unreadBack == DataFault::None || m_readingBack) {
        return true;
    }
    // Tried once for each change (or read outside one): the change it failed for is refused.
    const bool tried = m_changeDepth > 0 && m_changeFault != DataFault::None;
    if (!tried && readBack()) {
        return true;
    }
    refuse(m_unreadBack, access);
    return false;
}

void ServerDatabase::whenKept(std::function<void()> action) {
    if (m_changeDepth == 0) {
        action();
        return;
    }
    m_afterCommit.push_back(std::move(action));
}

std::optional<qint64> ServerDatabase::number(const char* name) {
    std::optional<qint64> value;
    query(
        "SELECT value FROM numbers WHERE name = ?",
        [&value](SQLite::Statement& row) { value = row.getColumn(0).getInt64(); }, QString::fromLatin1(name));
    return value;
}

void ServerDatabase::setNumber(const char* name, qint64 value) {
    execute("INSERT INTO numbers (name, value) VALUES (?, ?) ON CONFLICT (name) DO UPDATE SET value = "
            "excluded.value",
            QString::fromLatin1(name), value);
}

QString ServerDatabase::refusalText(DataFault fault) {
    switch (fault) {
    case DataFault::Full:
        return str("磁盘空间不足，无法保存，请清理后再试");
    case DataFault::Damaged:
        return str("数据已损坏，无法保存");
    case DataFault::NotWritable:
        return str("数据无法写入，请检查数据文件夹的权限");
    case DataFault::IoError:
        return str("磁盘读写出错，无法保存，请检查磁盘后再试");
    case DataFault::None:
    case DataFault::InUse:
    case DataFault::NoLocks:
    case DataFault::Other:
        break;
    }
    return str("数据暂时无法保存，请稍后再试");
}

QString ServerDatabase::refusal() const {
    if (m_lastAccess == Access::Read && m_lastFault == DataFault::Damaged) {
        return str("数据已损坏，无法读取");
    }
    if (m_lastAccess == Access::Read && m_lastFault == DataFault::IoError) {
        return str("磁盘读写出错，无法读取，请检查磁盘后再试");
    }
    return refusalText(m_lastFault);
}

QString ServerDatabase::textOf(const SQLite::Column& column) {
    return QString::fromUtf8(static_cast<const char*>(column.getBlob()), column.getBytes());
}

QByteArray ServerDatabase::bytesOf(const SQLite::Column& column) {
    return QByteArray(static_cast<const char*>(column.getBlob()), column.getBytes());
}

void ServerDatabase::bindOne(SQLite::Statement& statement, int index, const QString& value) {
    statement.bind(index, value.toStdString());
}

void ServerDatabase::bindOne(SQLite::Statement& statement, int index, const QByteArray& value) {
    statement.bind(index, value.constData(), int(value.size()));
}

DataFault ServerDatabase::faultOf(const std::exception& e) {
    const auto* sqlite = dynamic_cast<const SQLite::Exception*>(&e);
    switch (sqlite ? sqlite->getErrorCode() & 0xff : SQLITE_ERROR) {
    case SQLITE_FULL:
        return DataFault::Full;
    case SQLITE_IOERR:
        return DataFault::IoError;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return DataFault::Damaged;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        return DataFault::NotWritable;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DataFault::InUse;
    default:
        return DataFault::Other;
    }
}

void ServerDatabase::lose(const char* sql, const std::exception& e, Access access) {
    ++m_faults;
    DataFault fault = faultOf(e);
    if (fault == DataFault::Damaged && diskFails(m_db.getFilename())) {
        fault = DataFault::IoError;
    }
    m_lastFault = fault;
    m_lastAccess = access;
    if (m_changeDepth > 0 && m_changeFault == DataFault::None) {
        m_changeFault = fault;
    }
    std::fprintf(stderr, "lanxu-server: %s (%s): %s: %s\n",
                 access == Access::Read ? "cannot read" : "cannot keep a change", sql,
                 qPrintable(faultText(fault)), e.what());
    std::fflush(stderr);
    if (fault == DataFault::Damaged && !m_damaged) {
        m_damaged = true;
        if (m_whenDamaged) {
            m_whenDamaged(QStringLiteral("%1: %2").arg(faultText(fault), QString::fromUtf8(e.what())));
        }
    }
}

void ServerDatabase::refuse(DataFault fault, Access access) {
    m_lastFault = fault;
    m_lastAccess = access;
    if (m_changeDepth > 0) {
        m_changeFault = fault;
    }
}

bool ServerDatabase::diskFails(const std::string& path) {
    // After a write that failed, SQLite may find a page it meant to write short (past the file's
    // end) and call that damage; a disk that fails answers a plain read of the file with EIO.
    for (const std::string& file : {path, path + "-wal"}) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            if (errno == EIO) {
                return true;
            }
            continue;
        }
        char page[4096];
        const bool failed = ::pread(fd, page, sizeof page, 0) < 0 && errno == EIO;
        ::close(fd);
        if (failed) {
            return true;
        }
    }
    return false;
}
