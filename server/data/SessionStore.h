#pragma once

#include <QString>

#include <map>

class ServerDatabase;

// Session ids the server has issued, each for one user. A session ends when its user is kicked.
// Once opened on a database, sessions are kept in it: a restart of the server signs nobody out.
class SessionStore {
public:
    // Reads back the sessions the database keeps, and keeps every change in it from now on.
    void open(ServerDatabase& database);

    QString issue(qint64 uid);
    // The session's user, or 0 when the id is unknown or ended.
    [[nodiscard]] qint64 userOf(const QString& sessionId) const;
    void revokeUser(qint64 uid);
    // The value of the named cookie in a Cookie header ("a=1; session_id=..."); empty when absent.
    [[nodiscard]] static QString fromCookie(const QString& cookieHeader, const QString& name);

private:
    void readBack();

    ServerDatabase* m_database = nullptr;
    std::map<QString, qint64> m_sessions;
};
