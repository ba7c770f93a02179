#include "DataStore.h"

#include "Clock.h"
#include "ServerDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <algorithm>
#include <utility>

namespace {

constexpr const char* kNextMsgId = "next_msgid";
constexpr const char* kSeeded = "seeded";

// Where this server's msgids and versions start: the clock in microseconds when the store was
// made or opened. A folder wiped or restored from an older copy forgets the last one, not the
// time, and a server gives out far fewer than a million a second, so nothing given before is given
// again; from there they go up by one, dense, as readers of a sync expect. Microseconds since the
// epoch stay far below 2^53, so a client reading them as JSON numbers keeps them exact.
qint64 startOfNumbers() {
    return Clock::nowMs() * 1000;
}

// A table's row as kept: rows are objects, but a fixture may hold any JSON value.
QString rowText(const QJsonValue& row) {
    return QString::fromUtf8(QJsonDocument(QJsonArray{row}).toJson(QJsonDocument::Compact));
}

QJsonValue rowOf(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).array().at(0);
}

} // namespace

qint64 DataStore::numberAfter(qint64 last) const {
    return std::max(last + 1, m_firstNumber);
}

DataStore::DataStore() : m_memory(ServerDatabase::openInMemory()), m_firstNumber(startOfNumbers()) {
    m_pushes.open(*m_memory);
}

DataStore::~DataStore() = default;

void DataStore::close() {
    // The database itself goes right after, with what it was to call on a lost change.
    m_database = nullptr;
    m_newlySeeded = false;
    m_tables.clear();
    m_versions.clear();
    m_lastMsgId = 0;
    m_firstNumber = startOfNumbers();
    m_memory = ServerDatabase::openInMemory();
    m_pushes.open(*m_memory);
}

bool DataStore::loadSeed(const QString& seed, QString* error) {
    if (seed == QLatin1String("empty")) {
        return true;
    }
    const QDir dir(QStringLiteral(":/fixtures/%1").arg(seed));
    const QStringList files = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        if (error) {
            *error = QStringLiteral("no fixtures for seed \"%1\"").arg(seed);
        }
        return false;
    }
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        QJsonParseError parseError{};
        const QJsonDocument document = file.open(QIODevice::ReadOnly)
                                           ? QJsonDocument::fromJson(file.readAll(), &parseError)
                                           : QJsonDocument();
        if (!document.isArray()) {
            if (error) {
                *error = QStringLiteral("fixture %1 is not a JSON array").arg(name);
            }
            return false;
        }
        m_tables[QFileInfo(name).completeBaseName()] = document.array();
    }
    return true;
}

bool DataStore::open(ServerDatabase& database, const QString& seed, QString* error) {
    m_database = &database;
    m_firstNumber = startOfNumbers();
    database.execute("CREATE TABLE IF NOT EXISTS data_tables (name TEXT PRIMARY KEY)");
    database.execute("CREATE TABLE IF NOT EXISTS data_rows (name TEXT NOT NULL, position INTEGER NOT NULL, "
                     "row TEXT NOT NULL, PRIMARY KEY (name, position))");
    m_pushes.open(database);
    m_memory.reset();
    database.execute(
        "CREATE TABLE IF NOT EXISTS versions (uid INTEGER PRIMARY KEY, version INTEGER NOT NULL)");
    // A lost change leaves memory ahead of the file: what the file kept is what holds.
    database.whenChangeLost([this] { readBack(); });
    if (database.number(kSeeded)) {
        readBack();
        return true;
    }
    if (!loadSeed(seed, error)) {
        return false;
    }
    ServerDatabase::Change change(&database);
    for (const auto& [name, rows] : m_tables) {
        writeTable(name, {}, rows);
    }
    database.setNumber(kNextMsgId, m_lastMsgId);
    database.setNumber(kSeeded, 1);
    m_newlySeeded = true;
    return true;
}

void DataStore::readBack() {
    // All or nothing: what a read that fails leaves out is not lost from memory.
    std::map<QString, QJsonArray> tables;
    std::map<qint64, qint64> versions;
    const bool read =
        m_database->query("SELECT name FROM data_tables",
                          [&tables](SQLite::Statement& row) {
                              tables[ServerDatabase::textOf(row.getColumn(0))] = QJsonArray();
                          }) &&
        m_database->query("SELECT name, row FROM data_rows ORDER BY name, position",
                          [&tables](SQLite::Statement& row) {
                              tables[ServerDatabase::textOf(row.getColumn(0))].append(
                                  rowOf(ServerDatabase::textOf(row.getColumn(1))));
                          }) &&
        m_database->query("SELECT uid, version FROM versions", [&versions](SQLite::Statement& row) {
            versions[row.getColumn(0).getInt64()] = row.getColumn(1).getInt64();
        });
    if (!read) {
        return;
    }
    m_tables = std::move(tables);
    // Ids and versions given out by a lost change may have reached a peer: never given again.
    for (const auto& [uid, version] : m_versions) {
        versions[uid] = std::max(versions[uid], version);
    }
    m_versions = std::move(versions);
    // The stored pushes are read from the file as they are asked: a lost change left none behind.
    m_lastMsgId =
        std::max({m_lastMsgId, m_database->number(kNextMsgId).value_or(0), m_pushes.highestMsgid()});
}

// Writes the rows that differ; a removed row moves the ones after it up.
void DataStore::writeTable(const QString& name, const QJsonArray& before, const QJsonArray& after) {
    ServerDatabase::Change change(m_database);
    m_database->execute("INSERT OR IGNORE INTO data_tables (name) VALUES (?)", name);
    for (qsizetype i = 0; i < after.size(); ++i) {
        if (i >= before.size() || before.at(i) != after.at(i)) {
            m_database->execute("INSERT OR REPLACE INTO data_rows (name, position, row) VALUES (?, ?, ?)",
                                name, qint64(i), rowText(after.at(i)));
        }
    }
    if (after.size() < before.size()) {
        m_database->execute("DELETE FROM data_rows WHERE name = ? AND position >= ?", name,
                            qint64(after.size()));
    }
}

void DataStore::whenKept(std::function<void()> action) {
    if (m_database) {
        m_database->whenKept(std::move(action));
    } else {
        action();
    }
}

QJsonArray DataStore::table(const QString& name) const {
    auto it = m_tables.find(name);
    return it == m_tables.end() ? QJsonArray() : it->second;
}

void DataStore::setTable(const QString& name, const QJsonArray& rows) {
    // Around the memory too: a change that is lost reads memory back from the file when it ends.
    ServerDatabase::Change change(m_database);
    if (m_database) {
        const auto it = m_tables.find(name);
        writeTable(name, it == m_tables.end() ? QJsonArray() : it->second, rows);
    }
    m_tables[name] = rows;
}

QStringList DataStore::tableNames() const {
    QStringList names;
    for (const auto& [name, rows] : m_tables) {
        names << name;
    }
    return names;
}

QJsonObject DataStore::user(qint64 uid) const {
    for (const auto& row : table(QStringLiteral("users"))) {
        if (row.toObject().value(QStringLiteral("uid")).toInteger() == uid) {
            return row.toObject();
        }
    }
    return {};
}

qint64 DataStore::uidForPhone(const QString& phone) const {
    for (const auto& row : table(QStringLiteral("users"))) {
        if (row.toObject().value(QStringLiteral("phone")).toString() == phone) {
            return row.toObject().value(QStringLiteral("uid")).toInteger();
        }
    }
    return 0;
}

QJsonObject DataStore::addPush(qint64 uid, QJsonObject push) {
    ServerDatabase::Change change(m_database);
    if (!push.contains(QStringLiteral("msgid"))) {
        m_lastMsgId = numberAfter(m_lastMsgId);
        push.insert(QStringLiteral("msgid"), QString::number(m_lastMsgId));
        if (m_database) {
            m_database->setNumber(kNextMsgId, m_lastMsgId);
        }
    }
    if (!push.contains(QStringLiteral("version"))) {
        push.insert(QStringLiteral("version"), nextVersion(uid));
    }
    if (!push.contains(QStringLiteral("time"))) {
        push.insert(QStringLiteral("time"), Clock::nowMs() / 1000);
    }
    m_pushes.add(uid, push);
    return push;
}

std::optional<QJsonObject> DataStore::sentPush(qint64 uid, const QString& promsgid) const {
    return m_pushes.sent(uid, promsgid);
}

QJsonArray DataStore::pushes(qint64 uid) const {
    QJsonArray stored;
    for (const QJsonObject& push : m_pushes.all(uid)) {
        stored.append(push);
    }
    return stored;
}

RowPage DataStore::pushPage(qint64 uid, qint64 after, qint64 limit) const {
    // A user's positions run from 0 without a gap (pushes are only added), so a row's position
    // is its place in the list.
    const auto read = [this, uid](qint64 from, qint64 count) {
        QJsonArray rows;
        for (const QJsonObject& push : m_pushes.fromPosition(uid, from, count)) {
            rows.append(push);
        }
        return rows;
    };
    return rowPage(read, after, limit);
}

qint64 DataStore::lastVersion(qint64 uid) const {
    auto it = m_versions.find(uid);
    return it == m_versions.end() ? 0 : it->second;
}

qint64 DataStore::nextVersion(qint64 uid) {
    qint64& last = m_versions[uid];
    last = numberAfter(last);
    if (m_database) {
        m_database->execute("INSERT OR REPLACE INTO versions (uid, version) VALUES (?, ?)", uid, last);
    }
    return last;
}
