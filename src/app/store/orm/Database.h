#pragma once

#include "SqlValue.h"

#include <QHash>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace SQLite {
class Database;
class Statement;
} // namespace SQLite

struct sqlite3;

namespace orm {

class WalCheckpointer;

// One SQLite connection, usable from any thread: every statement and every transaction holds
// the connection's recursive mutex, so a transaction is never interleaved with another
// thread's statements. After close() every call fails; a write is dropped with a warning.
// A file that SQLite finds damaged (at open or in any later statement) marks the connection
// damaged and calls the damage handler once; what to do with the file is the owner's call.
// On a file system that refuses every lock (a network mount without its lock service) the file
// is opened without locks, and only one connection may then have it: its owner's process must
// be the only one on the file, as the home's single client is.
class Database {
public:
    explicit Database(QString path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    [[nodiscard]] const QString& path() const { return m_path; }
    [[nodiscard]] bool isOpen() const;
    // Waits for a running transaction on another thread, then closes the connection.
    void close();

    // SQLite found the file damaged: a corrupt page, not a database at all, a disk I/O error,
    // or something other than a file at the path.
    [[nodiscard]] bool isDamaged() const { return m_damaged; }
    // Why the file system refused SQLite's locks, in the system's words, when it did: the file
    // is then open without them. Empty where it takes locks.
    [[nodiscard]] const QString& lockRefusal() const { return m_lockRefusal; }
    // Open, and the file accepts writes.
    [[nodiscard]] bool isWritable() const;
    // A cheap read of the schema, which finds a garbage header or a cut file; false when the
    // connection is unusable (it is then damaged, or could not open).
    bool probe();
    // Called, on the thread of the failing statement and with the connection locked, the first
    // time the connection is found damaged; it must not block on another connection's owner.
    void setDamageHandler(std::function<void()> handler);
    // The error classes that mean the file itself is bad, not the statement.
    [[nodiscard]] static bool isDamageError(int sqliteCode, const QString& message);

    // Runs one statement that returns no rows; false on any failure (constraint, closed).
    bool execute(const QString& sql, const SqlRow& binds = {});
    // The same, answering how many rows the statement changed; -1 on any failure.
    int executeCountingChanges(const QString& sql, const SqlRow& binds = {});
    // Runs one query, handing every row to onRow; false on any failure.
    bool query(const QString& sql, const SqlRow& binds, const std::function<void(const SqlRow&)>& onRow);
    // Runs body inside a transaction (a savepoint when nested): commits when it returns true,
    // rolls back otherwise. Returns whether it committed.
    bool runTransaction(const std::function<bool()>& body);

    // Prepared statements kept for reuse. Texts that vary with their data (an IN list of every
    // length) would otherwise each keep one for the life of the connection.
    static constexpr int kMaxCachedStatements = 128;
    [[nodiscard]] int cachedStatementCount() const;

private:
    struct CachedStatement {
        std::shared_ptr<SQLite::Statement> statement;
        quint64 lastUse = 0;
    };

    // The caller holds the statement: a nested call on this connection may evict it meanwhile.
    std::shared_ptr<SQLite::Statement> prepare(const QString& sql);
    // Open the file with the system's locks, else, where the file system refuses them, without;
    // throw on a failure.
    void open();
    void openWith(const char* vfs);
    void evictLeastRecentlyUsed();
    bool ensureOpen(bool isWrite, const QString& sql);
    // Logs a failed statement and marks the connection damaged when the failure says so.
    void noteFailure(const QString& sql, const std::exception& error);
    void markDamaged();
    // SQLite's hook after each commit in WAL mode: past a threshold, the log is copied back into
    // the file on the checkpointer's thread instead of in this commit.
    static int onCommitToLog(void* database, sqlite3* connection, const char* name, int frames);

    const QString m_path;
    QString m_lockRefusal;                // set once, while the connection opens
    mutable std::recursive_mutex m_mutex; // guards everything below
    std::unique_ptr<SQLite::Database> m_db;
    std::unique_ptr<WalCheckpointer> m_checkpointer; // closed before m_db
    QHash<QString, CachedStatement> m_statements;    // at most kMaxCachedStatements
    quint64 m_useCount = 0;
    // A batch runs one statement text many times: skip hashing it while it repeats.
    QString m_lastSql;
    std::shared_ptr<SQLite::Statement> m_lastStatement;
    int m_transactionDepth = 0;
    std::atomic<bool> m_damaged{false};
    std::function<void()> m_damageHandler;
};

} // namespace orm
