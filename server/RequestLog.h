#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <deque>

// The interface calls clients sent, oldest first, for tests and demos that check what went out.
// Only the newest calls are kept, so a long-running server does not grow without end.
class RequestLog {
public:
    static constexpr size_t kCapacity = 10'000;

    void record(const QString& cmd, qint64 uid, const QJsonObject& params);
    // Calls of one interface (all when cmd is empty) as {"cmd","uid","params","time"}.
    [[nodiscard]] QJsonArray entries(const QString& cmd = {}) const;

private:
    struct Entry {
        QString cmd;
        qint64 uid = 0;
        QJsonObject params;
        qint64 timeMs = 0;
    };
    std::deque<Entry> m_entries;
};
