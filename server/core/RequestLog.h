#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <deque>

// The interface calls clients sent, oldest first, for tests and demos that check what went out.
// Only the newest calls are kept, by count and by size, so a long-running server or a peer that
// sends large parameters does not grow it without end. Every call gets a sequence number, and
// the log is read a page at a time.
class RequestLog {
public:
    static constexpr size_t kCapacity = 10'000;
    static constexpr qint64 kMaxBytes = 32 * 1024 * 1024;
    // Larger parameters are kept as {"omitted_bytes": N}.
    static constexpr qint64 kMaxEntryBytes = 1024 * 1024;
    static constexpr int kMaxPageSize = 1000;

    struct Page {
        QJsonArray entries; // {"seq","cmd","uid","params","time"}
        qint64 last = 0;    // the sequence number to ask after for the next page
        bool more = false;
    };

    void record(const QString& cmd, qint64 uid, const QJsonObject& params);
    // Calls of one interface (all when cmd is empty) after the sequence number, oldest first,
    // at most limit of them (capped to kMaxPageSize).
    [[nodiscard]] Page page(const QString& cmd, qint64 after = 0, int limit = kMaxPageSize) const;
    [[nodiscard]] QJsonArray entries(const QString& cmd = {}) const { return page(cmd).entries; }
    [[nodiscard]] qint64 bytes() const { return m_bytes; }
    [[nodiscard]] size_t size() const { return m_entries.size(); }

private:
    struct Entry {
        qint64 seq = 0;
        QString cmd;
        qint64 uid = 0;
        QJsonObject params;
        qint64 timeMs = 0;
        qint64 bytes = 0;
    };
    std::deque<Entry> m_entries;
    qint64 m_bytes = 0;
    qint64 m_nextSeq = 1;
};
