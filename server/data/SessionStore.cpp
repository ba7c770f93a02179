#include "SessionStore.h"

#include <QRandomGenerator>

QString SessionStore::issue(qint64 uid) {
    QString id;
    do {
        id.clear();
        for (int i = 0; i < 4; ++i) {
            id += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
        }
    } while (m_sessions.count(id));
    m_sessions[id] = uid;
    return id;
}

qint64 SessionStore::userOf(const QString& sessionId) const {
    auto it = m_sessions.find(sessionId);
    return it == m_sessions.end() ? 0 : it->second;
}

void SessionStore::revokeUser(qint64 uid) {
    std::erase_if(m_sessions, [uid](const auto& entry) { return entry.second == uid; });
}

QString SessionStore::fromCookie(const QString& cookieHeader, const QString& name) {
    for (const QString& pair : cookieHeader.split(QLatin1Char(';'))) {
        const QString trimmed = pair.trimmed();
        if (trimmed.startsWith(name + QLatin1Char('='))) {
            return trimmed.mid(name.size() + 1);
        }
    }
    return {};
}
