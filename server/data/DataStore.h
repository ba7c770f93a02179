#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>

// The server's data, in memory: tables of JSON rows seeded from fixtures (one file per table,
// fixtures/<seed>/<table>.json holding an array), and each user's stored pushes (chat messages
// and notices) with the server's message ids and per-user versions.
// The table of users whose next offline sync starts over with "clear" set.
inline const QString kSyncClearTable = QStringLiteral("sync_clear");

class DataStore {
public:
    // "empty" loads nothing; any other name loads the fixture folder of that name.
    bool loadSeed(const QString& seed, QString* error = nullptr);

    [[nodiscard]] QJsonArray table(const QString& name) const;
    void setTable(const QString& name, const QJsonArray& rows);
    [[nodiscard]] QStringList tableNames() const;

    // Rows of the "users" table.
    [[nodiscard]] QJsonObject user(qint64 uid) const;
    [[nodiscard]] qint64 uidForPhone(const QString& phone) const;

    // Stores a push for the user, filling "msgid", "version" and "time" (seconds) when absent.
    QJsonObject addPush(qint64 uid, QJsonObject push);
    [[nodiscard]] QJsonArray pushes(qint64 uid) const;
    // The user's own copy of a message the user sent with this client guid ("promsgid", with
    // "guid" the user): found by key, so a retry check does not read every stored push.
    [[nodiscard]] std::optional<QJsonObject> sentPush(qint64 uid, const QString& promsgid) const;
    [[nodiscard]] qint64 lastVersion(qint64 uid) const;
    // Raises and returns the user's version, for a stored push that changed.
    qint64 nextVersion(qint64 uid);
    // Lets change edit the user's stored pushes in place (every user's when uid is 0); change
    // gets the owner and the push and answers whether it changed it. Returns how many changed.
    int updatePushes(qint64 uid, const std::function<bool(qint64 owner, QJsonObject& push)>& change);

private:
    std::map<QString, QJsonArray> m_tables;
    std::map<qint64, QJsonArray> m_pushes;
    std::map<qint64, QHash<QString, qsizetype>> m_sentPushIndex; // uid -> promsgid -> index in m_pushes
    std::map<qint64, qint64> m_versions;
    qint64 m_nextMsgId = 100000;
};
