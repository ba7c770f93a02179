#pragma once

#include <QByteArray>
#include <QString>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <memory>
#include <optional>
#include <string>

// The server's durable state: one SQLite file in its data folder, held by one server at a time.
// Journal in WAL with synchronous=NORMAL: a committed change survives a kill of the process
// without an fsync on each commit (a power cut may lose the last ones).
// Every change runs in a transaction (see Change). A change that cannot be written ends the
// process: a server that can no longer keep what it answers must not answer on.
class ServerDatabase {
public:
    static constexpr const char* kFileName = "server.sqlite";

    // Opens (or creates) the database of the folder; nullptr with the reason when it cannot, or
    // when another server holds it.
    static std::unique_ptr<ServerDatabase> open(const QString& folder, QString* error);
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

    private:
        ServerDatabase* m_database;
    };

    // Runs one statement with the values bound in order (each a change of its own unless a Change
    // is open).
    template <typename... Values> void execute(const char* sql, const Values&... values) {
        try {
            Change change(this);
            SQLite::Statement statement(m_db, sql);
            bindAll(statement, 1, values...);
            statement.exec();
        } catch (const std::exception& e) {
            fail(sql, e);
        }
    }
    // Runs a query with the values bound in order, calling read for each row.
    template <typename Read, typename... Values>
    void query(const char* sql, Read read, const Values&... values) {
        try {
            SQLite::Statement statement(m_db, sql);
            bindAll(statement, 1, values...);
            while (statement.executeStep()) {
                read(statement);
            }
        } catch (const std::exception& e) {
            fail(sql, e);
        }
    }

    // A number kept under a name (counters, flags); nullopt when none is kept.
    [[nodiscard]] std::optional<qint64> number(const char* name);
    void setNumber(const char* name, qint64 value);

    [[nodiscard]] static QString textOf(const SQLite::Column& column);
    [[nodiscard]] static QByteArray bytesOf(const SQLite::Column& column);

private:
    explicit ServerDatabase(const std::string& path);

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

    [[noreturn]] static void fail(const char* sql, const std::exception& e);
    void begin();
    void commit();

    SQLite::Database m_db;
    int m_changeDepth = 0;
};
