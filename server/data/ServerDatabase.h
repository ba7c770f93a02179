#pragma once

#include "DataFault.h"

#include <QByteArray>
#include <QString>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The server's durable state: one SQLite file in its data folder, held by one server at a time.
// Journal in WAL with synchronous=NORMAL: a committed change survives a kill of the process
// without an fsync on each commit (a power cut may lose the last ones).
// Every change runs in a transaction (see Change). A change that cannot be written (a full disk)
// is lost whole: it is rolled back, what the stores hold in memory is read back from the file,
// and whoever asked for it is refused (Change::keep). The server goes on: the desktop client
// runs it in-process, and a full disk must not end the client.
// Damage in the file is another matter: a file damaged anywhere does not open, and damage met
// later (the file broken under a running server) ends what the file answers: from the statement
// that met it on, every change and read is refused as damaged, and whenDamaged is told once.
// A disk that fails to read or write (an I/O error) is not damage, though SQLite may take a page
// it could not read for a broken one: what it calls damage while the files cannot be read is an
// I/O error. The server goes on through one; while what the stores mirror cannot be read back
// after a lost change, every change and read is refused for it, each trying the read-back again,
// so that once the disk answers again the server does too.
class ServerDatabase {
public:
    static constexpr const char* kFileName = "server.sqlite";

    // Where the folder's file system refuses every lock (a network mount without its lock
    // service), what no server can learn is whether another holds the folder.
    enum class Locks {
        Required,       // such a folder is refused (DataFault::NoLocks)
        OffWhereRefused // such a folder opens without locks: for the one server that can ever open it
    };

    // Opens (or creates) the database of the folder; nullptr with the reason (and its kind, when
    // fault is given) when it cannot, or when another server (of this process or another) holds
    // it, or when any of its pages is damaged, or when its file system takes no locks and locks
    // are required. Writes nothing when it cannot open.
    static std::unique_ptr<ServerDatabase> open(const QString& folder, QString* error,
                                                DataFault* fault = nullptr, Locks locks = Locks::Required);
    // A database in memory alone, for data that is not kept.
    static std::unique_ptr<ServerDatabase> openInMemory();

    // One change: the statements run inside it commit together when the outermost Change ends,
    // before anything is answered. Nested changes join the outer one. A null database: nothing.
    class Change {
    public:
        explicit Change(ServerDatabase* database);
        ~Change();
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;

        // Ends the change now: the outermost commits, or rolls back when a statement failed.
        // Whether what it wrote is kept (inside another change: so far).
        bool keep();

    private:
        ServerDatabase* m_database;
        bool m_ended = false;
        bool m_kept = true;
    };

    // Runs one statement with the values bound in order (each a change of its own unless a Change
    // is open). Once a statement of a change failed, the change writes nothing more.
    template <typename... Values> void execute(const char* sql, const Values&... values) {
        Change change(this);
        if (m_changeFault != DataFault::None) {
            return;
        }
        try {
            Lent statement(*this, sql);
            bindAll(*statement, 1, values...);
            statement->exec();
        } catch (const std::exception& e) {
            lose(sql, e, Access::Write);
        }
    }
    // Runs a query with the values bound in order, calling read for each row; false when it
    // failed (or was refused). A read that fails loses the change it is part of: the rows read
    // before the failure are never an answer, the change's refusal is (a request is one change).
    template <typename Read, typename... Values>
    bool query(const char* sql, Read read, const Values&... values) {
        if (!readable(Access::Read)) {
            return false;
        }
        try {
            Lent statement(*this, sql);
            bindAll(*statement, 1, values...);
            while (statement->executeStep()) {
                read(*statement);
            }
            return true;
        } catch (const std::exception& e) {
            lose(sql, e, Access::Read);
            return false;
        }
    }

    // A number kept under a name (counters, flags); nullopt when none is kept.
    [[nodiscard]] std::optional<qint64> number(const char* name);
    void setNumber(const char* name, qint64 value);

    // What the last change that was lost, or read that failed, met; None since a change kept.
    [[nodiscard]] DataFault lastFault() const { return m_lastFault; }
    // The fault in a few words, for a log or an error line.
    [[nodiscard]] static QString faultText(DataFault fault);
    // What a request refused because its change was lost is answered with, for the person.
    [[nodiscard]] static QString refusalText(DataFault fault);
    // The same for the last fault, which a read that met damage tells apart from a write.
    [[nodiscard]] QString refusal() const;
    // Called once, when a statement first meets damage in the file, with the reason. It runs
    // inside the request that met it: what cannot run there is for the caller to put off.
    void whenDamaged(std::function<void(const QString& reason)> damaged) {
        m_whenDamaged = std::move(damaged);
    }
    // Called after a lost change was rolled back: a store reads back what it mirrors in memory,
    // and keeps what it had when a read fails (query() false): it is read back again before the
    // next change or read is let through.
    void whenChangeLost(std::function<void()> readBack) { m_readBacks.push_back(std::move(readBack)); }
    // Runs the action once the change in progress is committed, or at once when none is. A lost
    // change drops it: what reaches the outside (a push to a peer) must tell only of what is kept.
    void whenKept(std::function<void()> action);

    [[nodiscard]] static QString textOf(const SQLite::Column& column);
    [[nodiscard]] static QByteArray bytesOf(const SQLite::Column& column);

private:
    // vfs: SQLite's name of the one to use; its default when null.
    explicit ServerDatabase(const std::string& path, const char* vfs = nullptr);
    // The database of the file at path, with its pragmas set and every page checked; nullptr with
    // the reason and its kind when it cannot be opened.
    static std::unique_ptr<ServerDatabase> openFile(const QString& path, const char* vfs, QString* error,
                                                    DataFault* fault);
    // The same, with locks or, where the file system refuses them and locks allows, without; for
    // a file that no other server of this process holds.
    static std::unique_ptr<ServerDatabase> openHeld(const QString& path, Locks locks, QString* error,
                                                    DataFault* fault);

    // The connection's statement for the SQL, prepared at its first use and kept for the next:
    // reset, and its values let go, when this use ends. A use of SQL already in use (a read's
    // callback may run the same query) gets a statement of its own.
    class Lent {
    public:
        Lent(ServerDatabase& database, const char* sql);
        ~Lent();
        Lent(const Lent&) = delete;
        Lent& operator=(const Lent&) = delete;
        SQLite::Statement& operator*() const { return *m_statement; }
        SQLite::Statement* operator->() const { return m_statement; }

    private:
        SQLite::Statement* m_statement = nullptr;
        bool* m_inUse = nullptr; // of the kept statement lent; null for one of its own
        std::unique_ptr<SQLite::Statement> m_own;
    };
    struct KeptStatement {
        std::unique_ptr<SQLite::Statement> statement;
        bool inUse = false;
    };

    static void bindAll(SQLite::Statement&, int) {}
    template <typename Value, typename... Rest>
    static void bindAll(SQLite::Statement& statement, int index, const Value& value, const Rest&... rest) {
        bindOne(statement, index, value);
        bindAll(statement, index + 1, rest...);
    }
    static void bindOne(SQLite::Statement& statement, int index, qint64 value) {
        statement.bind(index, static_cast<int64_t>(value));
    }
    static void bindOne(SQLite::Statement& statement, int index, int value) { statement.bind(index, value); }
    static void bindOne(SQLite::Statement& statement, int index, const QString& value);
    static void bindOne(SQLite::Statement& statement, int index, const QByteArray& value);

    enum class Access { Read, Write };
    [[nodiscard]] static DataFault faultOf(const std::exception& e);
    void lose(const char* sql, const std::exception& e, Access access);
    // Whether statements may run: not on a damaged file, nor while what the stores mirror could
    // not be read back (which is tried again first). Else the access is refused for the fault.
    [[nodiscard]] bool readable(Access access);
    void refuse(DataFault fault, Access access);
    // Has the stores read back what they mirror; false when a read failed (the fault is kept in
    // m_unreadBack).
    bool readBack();
    // Whether the system answers a read of the database's files (at path) with an I/O error: then
    // what SQLite took for damage is the disk's failure.
    [[nodiscard]] static bool diskFails(const std::string& path);
    // The reason when any page of the file is damaged; empty when none is.
    [[nodiscard]] QString damageInPages();
    void begin();
    bool end();

    // The file this server holds among those of the process (no name in memory), let go once the
    // connection on it has closed: declared before m_db, it goes after it.
    struct HeldFile {
        QString name;
        ~HeldFile();
    };
    HeldFile m_held;
    SQLite::Database m_db;
    // After m_db: finalized before it closes. SQL comes from the code alone, so few are kept.
    std::map<std::string, KeptStatement, std::less<>> m_statements;
    int m_changeDepth = 0;
    DataFault m_changeFault = DataFault::None; // of the change in progress
    DataFault m_lastFault = DataFault::None;
    Access m_lastAccess = Access::Write; // of the last fault
    bool m_damaged = false;
    DataFault m_unreadBack = DataFault::None; // why the stores could not read back what they mirror
    bool m_readingBack = false;
    qint64 m_faults = 0; // statements that failed, ever
    std::function<void(const QString& reason)> m_whenDamaged;
    std::vector<std::function<void()>> m_readBacks;
    std::vector<std::function<void()>> m_afterCommit; // of the change in progress
};
