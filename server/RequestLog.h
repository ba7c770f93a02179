#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <vector>

// Every interface call clients sent, oldest first, for tests that check what went out.
class RequestLog {
public:
    void record(const QString& cmd, qint64 uid, const QJsonObject& params);
    // Calls of one interface (all when cmd is empty) as {"cmd","uid","params","time"}.
    [[nodiscard]] QJsonArray entries(const QString& cmd = {}) const;

private:
    std::vector<QJsonObject> m_entries;
};
