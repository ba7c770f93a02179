#pragma once

#include "Paging.h"
#include "PushStore.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class ServerDatabase;

// The table of users whose next offline sync starts over with "clear" set.
inline const QString kSyncClearTable = QStringLiteral("sync_clear");

// The server's data: tables of JSON rows seeded from fixtures (one file per table,
// fixtures/<seed>/<table>.json holding an array), and each user's stored pushes (chat messages
// and notices) with the server's message ids and per-user versions. Tables are read from
// memory, pushes from the database by indexed queries (PushStore); once opened on a database,
// every change is written through to it before the call returns, so the next message id and
// each user's version are never given out twice, across restarts too.
class DataStore {
public:
    DataStore();
    ~DataStore();
    DataStore(const DataStore&) = delete;
    DataStore& operator=(const DataStore&) = delete;

    // "empty" loads nothing; any other name loads the fixture folder of that name. In memory only.
    bool loadSeed(const QString& seed, QString* error = nullptr);
    // Keeps the data in the database from now on: one that holds none yet is seeded (loadSeed)
    // and the seed written to it; one that does is read back, and not seeded again.
    bool open(ServerDatabase& database, const QString& seed, QString* error = nullptr);
    // Lets go of the database open() was given: the store is empty and in memory again.
    void close();
    // Whether open() seeded a new database.
    [[nodiscard]] bool newlySeeded() const { return m_newlySeeded; }
    // The database changes go to; null when the data is kept in memory only.
    [[nodiscard]] ServerDatabase* database() const { return m_database; }
    // Runs the action once the change in progress is kept, at once when none is or the data is
    // kept in memory only; a lost change drops it (see ServerDatabase::whenKept).
    void whenKept(std::function<void()> action);

    [[nodiscard]] QJsonArray table(const QString& name) const;
    void setTable(const QString& name, const QJsonArray& rows);
    [[nodiscard]] QStringList tableNames() const;

    // Rows of the "users" table.
    [[nodiscard]] QJsonObject user(qint64 uid) const;
    [[nodiscard]] qint64 uidForPhone(const QString& phone) const;

    // Stores a push for the user, filling "msgid", "version" and "time" (seconds) when absent.
    // Msgids and versions start past the clock (microseconds since the epoch) and past every one
    // stored: a server on a wiped or restored folder gives out none it gave out before.
    QJsonObject addPush(qint64 uid, QJsonObject push);
    // Every push of the user in the order stored: reads them all, for checks.
    [[nodiscard]] QJsonArray pushes(qint64 uid) const;
    // One page of them, as the control routes answer it: read by position, not all of them.
    [[nodiscard]] RowPage pushPage(qint64 uid, qint64 after, qint64 limit) const;
    // The indexed reads and edits of the stored pushes.
    [[nodiscard]] PushStore& pushStore() { return m_pushes; }
    [[nodiscard]] const PushStore& pushStore() const { return m_pushes; }
    // The user's own copy of a message the user sent with this client guid ("promsgid", with
    // "guid" the user): found by key, so a retry check does not read every stored push.
    [[nodiscard]] std::optional<QJsonObject> sentPush(qint64 uid, const QString& promsgid) const;
    [[nodiscard]] qint64 lastVersion(qint64 uid) const;
    // Raises and returns the user's version, for a stored push that changed.
    qint64 nextVersion(qint64 uid);

private:
    [[nodiscard]] qint64 numberAfter(qint64 last) const;
    void readBack();
    void writeTable(const QString& name, const QJsonArray& before, const QJsonArray& after);

    ServerDatabase* m_database = nullptr;
    std::unique_ptr<ServerDatabase> m_memory; // keeps the pushes until open() names a database
    bool m_newlySeeded = false;
    std::map<QString, QJsonArray> m_tables;
    PushStore m_pushes;
    std::map<qint64, qint64> m_versions;
    qint64 m_lastMsgId = 0;
    qint64 m_firstNumber = 0; // the least msgid or version given from now on
};
