/*
 * Keeps a rolling log of calls in a deque and serves it in pages. Each recorded call gets a rising
 * number and an estimated size, and the oldest entries are dropped until the new one fits. Entries
 * join only at the back and leave only at the front, so the deque stays sorted by number, which
 * the binary search in page() depends on.
 */
#include "RequestLog.h"

#include "Clock.h"

#include <algorithm>

namespace {

constexpr qint64 kEntryOverheadBytes = 64;

// About what the value holds in memory, without writing it out as JSON.
qint64 approximateBytes(const QJsonValue& value) {
    // Strings are charged two bytes per UTF-16 unit and each value a flat 16, so {"a":1} comes to
    // 16 + 2 + 16 = 34.
    switch (value.type()) {
    case QJsonValue::String:
        return 2 * value.toString().size() + 16;
    case QJsonValue::Object: {
        qint64 bytes = 16;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            bytes += 2 * it.key().size() + approximateBytes(it.value());
        }
        return bytes;
    }
    case QJsonValue::Array: {
        qint64 bytes = 16;
        for (const auto& item : value.toArray()) {
            bytes += approximateBytes(item);
        }
        return bytes;
    }
    default:
        return 16;
    }
}

} // namespace

void RequestLog::record(const QString& cmd, qint64 uid, const QJsonObject& params) {
    Entry entry{m_nextSeq++, cmd.left(256), uid, params, Clock::nowMs(), 0};
    const qint64 paramBytes = approximateBytes(params);
    if (paramBytes > kMaxEntryBytes) {
        entry.params = QJsonObject{{QStringLiteral("omitted_bytes"), paramBytes}};
    }
    entry.bytes = kEntryOverheadBytes + 2 * entry.cmd.size() + std::min(paramBytes, kMaxEntryBytes);
    // An entry is charged at most 64 + 512 bytes beyond kMaxEntryBytes, far below kMaxBytes, so
    // the loop ends with room for it.
    while (!m_entries.empty() && (m_entries.size() >= kCapacity || m_bytes + entry.bytes > kMaxBytes)) {
        m_bytes -= m_entries.front().bytes;
        m_entries.pop_front();
    }
    m_bytes += entry.bytes;
    m_entries.push_back(std::move(entry));
}

RequestLog::Page RequestLog::page(const QString& cmd, qint64 after, int limit) const {
    Page page;
    // When nothing matches, the caller gets back the position to ask from again.
    page.last = after;
    const int size = std::clamp(limit, 1, kMaxPageSize);
    // Sequence numbers rise along the deque: skip to the first entry after the one asked for.
    auto it = std::upper_bound(m_entries.begin(), m_entries.end(), after,
                               [](qint64 seq, const Entry& entry) { return seq < entry.seq; });
    for (; it != m_entries.end(); ++it) {
        if (!cmd.isEmpty() && it->cmd != cmd) {
            continue;
        }
        // Tested only when one more match turns up, so a page ending exactly at the last match
        // leaves more false.
        if (page.entries.size() == size) {
            page.more = true;
            break;
        }
        page.entries.append(QJsonObject{{QStringLiteral("seq"), it->seq},
                                        {QStringLiteral("cmd"), it->cmd},
                                        {QStringLiteral("uid"), it->uid},
                                        {QStringLiteral("params"), it->params},
                                        {QStringLiteral("time"), it->timeMs}});
        page.last = it->seq;
    }
    return page;
}
