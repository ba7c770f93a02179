#include "ServerDatabase.h"

#include <QDir>

#include <cstdio>
#include <cstdlib>

ServerDatabase::ServerDatabase(const std::string& path)
    : m_db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE) {}

std::unique_ptr<ServerDatabase> ServerDatabase::open(const QString& folder, QString* error) {
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot make the data folder %1").arg(folder);
        return nullptr;
    }
    const QString path = QDir(folder).filePath(QString::fromLatin1(kFileName));
    try {
        std::unique_ptr<ServerDatabase> database(new ServerDatabase(path.toStdString()));
        // Exclusive: a second server on the folder would keep its own copy of the data and
        // write over the first's. The lock is taken by the first write below and lasts until
        // the file is closed (or the process dies).
        database->m_db.exec("PRAGMA locking_mode = EXCLUSIVE");
        database->m_db.exec("PRAGMA journal_mode = WAL");
        database->m_db.exec("PRAGMA synchronous = NORMAL");
        database->m_db.exec(
            "CREATE TABLE IF NOT EXISTS numbers (name TEXT PRIMARY KEY, value INTEGER NOT NULL)");
        return database;
    } catch (const SQLite::Exception& e) {
        *error = QStringLiteral("cannot open %1: %2").arg(path, QString::fromUtf8(e.what()));
        return nullptr;
    }
}

std::unique_ptr<ServerDatabase> ServerDatabase::openInMemory() {
    return std::unique_ptr<ServerDatabase>(new ServerDatabase(":memory:"));
}

ServerDatabase::Change::Change(ServerDatabase* database) : m_database(database) {
    if (m_database && m_database->m_changeDepth++ == 0) {
        m_database->begin();
    }
}

ServerDatabase::Change::~Change() {
    if (m_database && --m_database->m_changeDepth == 0) {
        m_database->commit();
    }
}

void ServerDatabase::begin() {
    try {
        m_db.exec("BEGIN IMMEDIATE");
    } catch (const std::exception& e) {
        fail("BEGIN IMMEDIATE", e);
    }
}

void ServerDatabase::commit() {
    try {
        m_db.exec("COMMIT");
    } catch (const std::exception& e) {
        fail("COMMIT", e);
    }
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

void ServerDatabase::fail(const char* sql, const std::exception& e) {
    std::fprintf(stderr, "lanxu-server: cannot keep a change (%s): %s\n", sql, e.what());
    std::fflush(stderr);
    std::abort();
}
