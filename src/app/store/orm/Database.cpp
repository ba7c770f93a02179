#include "Database.h"

#include "FileLocks.h"
#include "Log.h"
#include "WalCheckpointer.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <QFileInfo>

#include <algorithm>
#include <string>

namespace orm {

namespace {

// SQLite's own, which takes no file locks at all. Two processes that open one file, one with
// locks and one without, would not see each other: a file is opened so only where the file
// system refuses every lock, and there the home's single client keeps every other process off.
const char* const kVfsWithoutLocks = "unix-none";

// Texts are bound without a copy: their UTF-8 bytes stay in utf8 until the statement has run
// (reserved up front, so none moves). Bound with their length: a text may hold a NUL.
void bindAll(SQLite::Statement& statement, const SqlRow& binds, std::vector<std::string>& utf8) {
    utf8.clear();
    utf8.reserve(binds.size());
    int index = 1;
    for (const auto& value : binds) {
        if (const auto* integer = std::get_if<qint64>(&value)) {
            statement.bind(index, static_cast<int64_t>(*integer));
        } else if (const auto* real = std::get_if<double>(&value)) {
            statement.bind(index, *real);
        } else if (const auto* text = std::get_if<QString>(&value)) {
            utf8.push_back(text->toStdString());
            statement.bindNoCopy(index, utf8.back());
        } else if (const auto* blob = std::get_if<QByteArray>(&value)) {
            statement.bind(index, blob->constData(), int(blob->size()));
        } else {
            statement.bind(index);
        }
        ++index;
    }
}

SqlValue readColumn(SQLite::Statement& statement, int index) {
    const SQLite::Column column = statement.getColumn(index);
    switch (column.getType()) {
    case SQLITE_INTEGER:
        return static_cast<qint64>(column.getInt64());
    case SQLITE_FLOAT:
        return column.getDouble();
    case SQLITE_TEXT:
        return QString::fromUtf8(column.getText(), column.getBytes());
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(column.getBlob()), column.getBytes());
    default:
        return std::monostate{};
    }
}

// Leaves a cached statement ready for its next use whatever happened to it.
struct StatementReset {
    SQLite::Statement& statement;
    ~StatementReset() {
        statement.tryReset();
        try {
            statement.clearBindings();
        } catch (const std::exception&) {
        }
    }
};

} // namespace

Database::Database(QString path) : m_path(std::move(path)) {
    const QFileInfo existing(m_path);
    if (existing.exists() && !existing.isFile()) {
        // A folder (or anything else) where the file should be: SQLite cannot open it at all.
        logError(QStringLiteral("database %1 is not a file").arg(existing.fileName()));
        m_damaged = true;
        return;
    }
    try {
        open();
    } catch (const std::exception& error) {
        logError(QStringLiteral("cannot open database %1: %2")
                     .arg(QFileInfo(m_path).fileName(), QString::fromUtf8(error.what())));
        m_checkpointer.reset();
        m_db.reset();
        const auto* sqlite = dynamic_cast<const SQLite::Exception*>(&error);
        m_damaged =
            isDamageError(sqlite ? sqlite->getErrorCode() : SQLITE_ERROR, QString::fromUtf8(error.what()));
    }
}

void Database::open() {
    try {
        openWith(nullptr);
        return;
    } catch (const std::exception&) {
        m_checkpointer.reset();
        m_db.reset();
        // Not SQLite's word: it takes "No locks available" for a lock held by another.
        m_lockRefusal = file_locks::recordLockRefusal(m_path);
        if (m_lockRefusal.isEmpty()) {
            throw;
        }
    }
    logWarning(QStringLiteral("database %1 is on a file system that takes no locks (%2): opened without "
                              "them, as the one client of its home")
                   .arg(QFileInfo(m_path).fileName(), m_lockRefusal));
    openWith(kVfsWithoutLocks);
}

void Database::openWith(const char* vfs) {
    const std::string file = m_path.toStdString();
    m_db = std::make_unique<SQLite::Database>(file.c_str(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, 0,
                                              vfs);
    if (vfs) {
        // Where no process sees another's locks, the log's index cannot be shared memory: this
        // connection keeps it in its own, which only exclusive mode allows (set before the log's).
        // No other connection may open the file then, so SQLite copies the log back itself.
        m_db->exec("PRAGMA locking_mode=EXCLUSIVE");
    }
    m_db->exec("PRAGMA journal_mode=WAL");
    m_db->exec("PRAGMA synchronous=NORMAL");
    // A conversation of 100,000 messages with its indexes is a few tens of megabytes; keep
    // the hot pages in memory instead of reading them again for every page and look-up.
    m_db->exec("PRAGMA cache_size=-16384");
    if (!vfs) {
        // Replaces SQLite's own copying of the log at its threshold (set last: the pragmas of
        // the log would replace it).
        m_checkpointer = std::make_unique<WalCheckpointer>(m_path);
        sqlite3_wal_hook(m_db->getHandle(), &Database::onCommitToLog, this);
    }
}

bool Database::isDamageError(int sqliteCode, const QString& message) {
    const int primary = sqliteCode & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_IOERR) {
        return true;
    }
    return message.contains(QLatin1String("malformed"), Qt::CaseInsensitive) ||
           message.contains(QLatin1String("not a database"), Qt::CaseInsensitive);
}

bool Database::isWritable() const {
    std::lock_guard lock(m_mutex);
    return m_db && !m_damaged && sqlite3_db_readonly(m_db->getHandle(), "main") == 0;
}

bool Database::probe() {
    std::lock_guard lock(m_mutex);
    if (!m_db) {
        return false;
    }
    try {
        m_db->execAndGet("SELECT count(*) FROM sqlite_master");
        return true;
    } catch (const std::exception& error) {
        noteFailure(QStringLiteral("probe"), error);
        return false;
    }
}

void Database::setDamageHandler(std::function<void()> handler) {
    std::lock_guard lock(m_mutex);
    m_damageHandler = std::move(handler);
}

void Database::noteFailure(const QString& sql, const std::exception& error) {
    const QString what = QString::fromUtf8(error.what());
    const auto* sqlite = dynamic_cast<const SQLite::Exception*>(&error);
    if (!isDamageError(sqlite ? sqlite->getErrorCode() : SQLITE_ERROR, what)) {
        logDebug(QStringLiteral("sql failed: %1 (%2)").arg(sql, what));
        return;
    }
    logError(QStringLiteral("database %1 is damaged: %2 (%3)").arg(QFileInfo(m_path).fileName(), what, sql));
    markDamaged();
}

void Database::markDamaged() {
    if (m_damaged.exchange(true)) {
        return;
    }
    if (m_damageHandler) {
        m_damageHandler();
    }
}

Database::~Database() {
    close();
}

bool Database::isOpen() const {
    std::lock_guard lock(m_mutex);
    return m_db != nullptr;
}

int Database::onCommitToLog(void* database, sqlite3* connection, const char* name, int frames) {
    // SQLite's own threshold, in pages of the log.
    constexpr int kFramesBeforeCopy = 1000;
    // Past this the checkpointer has not caught up (commits without a pause, or a long read that
    // holds the log): the commit copies what is left itself, as SQLite would, and the log starts
    // over at the next commit.
    constexpr int kFramesAtMost = 2 * kFramesBeforeCopy;
    WalCheckpointer& checkpointer = *static_cast<Database*>(database)->m_checkpointer;
    if (frames >= kFramesAtMost) {
        checkpointer.copyNow(connection, name);
    } else if (frames >= kFramesBeforeCopy) {
        checkpointer.request();
    }
    return SQLITE_OK;
}

void Database::close() {
    std::lock_guard lock(m_mutex);
    // First: the last connection to close copies the whole log back and removes it.
    m_checkpointer.reset();
    m_lastStatement.reset();
    m_lastSql.clear();
    m_statements.clear();
    m_db.reset();
}

bool Database::ensureOpen(bool isWrite, const QString& sql) {
    if (m_db) {
        return true;
    }
    if (isWrite) {
        logWarning(QStringLiteral("database %1 is closed: dropped %2")
                       .arg(QFileInfo(m_path).fileName(), sql.section(QLatin1Char(' '), 0, 2)));
    }
    return false;
}

std::shared_ptr<SQLite::Statement> Database::prepare(const QString& sql) {
    // The same shared text as last time is the same statement (m_lastSql keeps it alive).
    if (m_lastStatement && sql.constData() == m_lastSql.constData() && sql.size() == m_lastSql.size()) {
        return m_lastStatement;
    }
    auto found = m_statements.find(sql);
    if (found == m_statements.end()) {
        if (m_statements.size() >= kMaxCachedStatements) {
            evictLeastRecentlyUsed();
        }
        found = m_statements.insert(sql, {std::make_shared<SQLite::Statement>(*m_db, sql.toStdString()), 0});
    }
    found->lastUse = ++m_useCount;
    m_lastSql = sql;
    m_lastStatement = found->statement;
    return m_lastStatement;
}

void Database::evictLeastRecentlyUsed() {
    auto oldest = m_statements.begin();
    for (auto it = m_statements.begin(); it != m_statements.end(); ++it) {
        if (it->lastUse < oldest->lastUse) {
            oldest = it;
        }
    }
    if (oldest != m_statements.end()) {
        m_statements.erase(oldest);
    }
}

int Database::cachedStatementCount() const {
    std::lock_guard lock(m_mutex);
    return int(m_statements.size());
}

bool Database::execute(const QString& sql, const SqlRow& binds) {
    return executeCountingChanges(sql, binds) >= 0;
}

int Database::executeCountingChanges(const QString& sql, const SqlRow& binds) {
    std::lock_guard lock(m_mutex);
    if (!ensureOpen(true, sql)) {
        return -1;
    }
    try {
        const std::shared_ptr<SQLite::Statement> statement = prepare(sql);
        std::vector<std::string> utf8;
        StatementReset reset{*statement};
        bindAll(*statement, binds, utf8);
        return std::max(statement->exec(), 0);
    } catch (const std::exception& error) {
        noteFailure(sql, error);
        return -1;
    }
}

bool Database::query(const QString& sql, const SqlRow& binds,
                     const std::function<void(const SqlRow&)>& onRow) {
    std::lock_guard lock(m_mutex);
    if (!ensureOpen(false, sql)) {
        return false;
    }
    try {
        const std::shared_ptr<SQLite::Statement> statement = prepare(sql);
        std::vector<std::string> utf8;
        StatementReset reset{*statement};
        bindAll(*statement, binds, utf8);
        const int count = statement->getColumnCount();
        SqlRow row(static_cast<size_t>(count));
        while (statement->executeStep()) {
            for (int i = 0; i < count; ++i) {
                row[size_t(i)] = readColumn(*statement, i);
            }
            onRow(row);
        }
        return true;
    } catch (const std::exception& error) {
        noteFailure(sql, error);
        return false;
    }
}

bool Database::runTransaction(const std::function<bool()>& body) {
    std::lock_guard lock(m_mutex);
    if (!ensureOpen(true, QStringLiteral("transaction"))) {
        return false;
    }
    const QString savepoint = QStringLiteral("sp%1").arg(m_transactionDepth);
    const bool nested = m_transactionDepth > 0;
    if (!execute(nested ? QStringLiteral("SAVEPOINT ") + savepoint : QStringLiteral("BEGIN"))) {
        return false;
    }
    ++m_transactionDepth;
    bool commit = false;
    try {
        commit = body();
    } catch (...) {
        commit = false;
    }
    --m_transactionDepth;
    if (!m_db) {
        return false;
    }
    if (commit) {
        commit = execute(nested ? QStringLiteral("RELEASE ") + savepoint : QStringLiteral("COMMIT"));
    }
    if (!commit) {
        if (nested) {
            execute(QStringLiteral("ROLLBACK TO ") + savepoint);
            execute(QStringLiteral("RELEASE ") + savepoint);
        } else {
            execute(QStringLiteral("ROLLBACK"));
        }
    }
    return commit;
}

} // namespace orm
