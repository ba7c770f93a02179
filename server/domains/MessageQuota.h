#pragma once

#include <QtGlobal>

#include <map>

class DataStore;

// What each user's sent messages keep on the server, in bytes of their content. A user's count
// is read from the store at the user's first send after the server starts, then kept by the sends.
class MessageQuota {
public:
    // Room for some 200,000 ordinary texts, or 80 of the longest the composer makes.
    static constexpr qint64 kDefaultBytes = 64LL * 1024 * 1024;

    explicit MessageQuota(qint64 limitBytes = kDefaultBytes) : m_limitBytes(limitBytes) {}

    // Whether the user may store `bytes` more.
    [[nodiscard]] bool allows(const DataStore& store, qint64 uid, qint64 bytes);
    // Counts a message the user stored.
    void add(qint64 uid, qint64 bytes) { m_usedBytes[uid] += bytes; }

    static constexpr const char* kRefusal = "消息存储空间已满，无法继续发送";

private:
    qint64 m_limitBytes;
    std::map<qint64, qint64> m_usedBytes;
};
