/*
 * Answers session lookups from a map in memory, which a database table mirrors once open has run.
 * Issuing and revoking change the table and the map inside one Change, so if that change is lost,
 * the read-back replaces the map with what the file holds. Without a database the map works alone.
 */
#include "SessionStore.h"

#include "ServerDatabase.h"

#include <QRandomGenerator>

void SessionStore::open(ServerDatabase& database) {
    m_database = &database;
    database.execute("CREATE TABLE IF NOT EXISTS sessions (id TEXT PRIMARY KEY, uid INTEGER NOT NULL)");
    readBack();
    // The callback captures this, so the store must stay at its address for as long as the
    // database can lose a change.
    database.whenChangeLost([this] { readBack(); });
}

void SessionStore::readBack() {
    // All or nothing: a read that fails must not sign everybody out.
    std::map<QString, qint64> sessions;
    if (m_database->query("SELECT id, uid FROM sessions", [&sessions](SQLite::Statement& row) {
            sessions[ServerDatabase::textOf(row.getColumn(0))] = row.getColumn(1).getInt64();
        })) {
        m_sessions = std::move(sessions);
    }
}

QString SessionStore::issue(qint64 uid) {
    QString id;
    do {
        id.clear();
        for (int i = 0; i < 4; ++i) {
            // Zero padding gives each 32-bit number exactly eight hex digits (255 becomes
            // 000000ff), so an id has 32.
            id += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
        }
    } while (m_sessions.count(id));
    // Around the memory too: a change that is lost reads memory back from the file when it ends.
    ServerDatabase::Change change(m_database);
    if (m_database) {
        m_database->execute("INSERT INTO sessions (id, uid) VALUES (?, ?)", id, uid);
    }
    m_sessions[id] = uid;
    return id;
}

qint64 SessionStore::userOf(const QString& sessionId) const {
    auto it = m_sessions.find(sessionId);
    return it == m_sessions.end() ? 0 : it->second;
}

void SessionStore::revokeUser(qint64 uid) {
    ServerDatabase::Change change(m_database);
    if (m_database) {
        m_database->execute("DELETE FROM sessions WHERE uid = ?", uid);
    }
    std::erase_if(m_sessions, [uid](const auto& entry) { return entry.second == uid; });
}

QString SessionStore::fromCookie(const QString& cookieHeader, const QString& name) {
    for (const QString& pair : cookieHeader.split(QLatin1Char(';'))) {
        const QString trimmed = pair.trimmed();
        // The '=' is part of the match: looking for id passes over id2=5 and takes 7 from id=7.
        if (trimmed.startsWith(name + QLatin1Char('='))) {
            return trimmed.mid(name.size() + 1);
        }
    }
    return {};
}
