/*
 * Stores one message id per user, code and conversation, in a map until open() is called and in an
 * SQL table after that. The methods pick between the two by whether m_database is set, and both
 * stores replace the old value under the same three-part key. The database is held by a bare
 * pointer, so it must outlive the use of this object.
 */
#include "ArriveReports.h"

#include "DataStore.h"
#include "JsonValues.h"
#include "ServerDatabase.h"

void ArriveReports::open(ServerDatabase& database, DataStore& store) {
    // Set before the old rows are moved, since record() would otherwise put them in the map.
    m_database = &database;
    database.execute("CREATE TABLE IF NOT EXISTS arrives (uid INTEGER NOT NULL, code INTEGER NOT NULL, "
                     "srcid INTEGER NOT NULL, max_msgid INTEGER NOT NULL, PRIMARY KEY (uid, code, srcid)) "
                     "WITHOUT ROWID");
    const QString oldTable = QString::fromLatin1(kOldTable);
    const QJsonArray rows = store.table(oldTable);
    if (rows.isEmpty()) {
        return;
    }
    // One change spans the copying and the emptying of the old table, so the two belong together.
    ServerDatabase::Change change(&database);
    // In the order they were kept: a later row of a conversation replaced the earlier ones.
    for (const QJsonValue& row : rows) {
        record(integer(row[QStringLiteral("uid")]), integer(row[QStringLiteral("code")]),
               integer(row[QStringLiteral("srcid")]), integer(row[QStringLiteral("max_msgid")]));
    }
    store.setTable(oldTable, {});
}

void ArriveReports::record(qint64 uid, qint64 code, qint64 srcid, qint64 maxMsgid) {
    if (!m_database) {
        // The newest report wins, not the highest: 100 followed by 90 leaves 90, as the SQL
        // replace below does.
        m_unkept[Key{uid, code, srcid}] = maxMsgid;
        return;
    }
    m_database->execute("INSERT OR REPLACE INTO arrives (uid, code, srcid, max_msgid) VALUES (?, ?, ?, ?)",
                        uid, code, srcid, maxMsgid);
}

std::optional<qint64> ArriveReports::maxMsgid(qint64 uid, qint64 code, qint64 srcid) const {
    if (!m_database) {
        const auto found = m_unkept.find(Key{uid, code, srcid});
        return found == m_unkept.end() ? std::nullopt : std::optional<qint64>(found->second);
    }
    // The key admits at most one row; with none the callback does not run and this stays nullopt.
    std::optional<qint64> kept;
    m_database->query(
        "SELECT max_msgid FROM arrives WHERE uid = ? AND code = ? AND srcid = ?",
        [&kept](SQLite::Statement& row) { kept = row.getColumn(0).getInt64(); }, uid, code, srcid);
    return kept;
}

qint64 ArriveReports::count() const {
    if (!m_database) {
        return qint64(m_unkept.size());
    }
    qint64 rows = 0;
    m_database->query("SELECT COUNT(*) FROM arrives",
                      [&rows](SQLite::Statement& row) { rows = row.getColumn(0).getInt64(); });
    return rows;
}
