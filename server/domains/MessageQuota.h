#pragma once

#include <QtGlobal>

class DataStore;

// What each user's sent messages keep on the server, in bytes of their content, as the store
// counts them with the messages it keeps: a send refused or lost counts for nothing.
class MessageQuota {
public:
    // Room for some 200,000 ordinary texts, or 80 of the longest the composer makes.
    static constexpr qint64 kDefaultBytes = 64LL * 1024 * 1024;

    explicit MessageQuota(qint64 limitBytes = kDefaultBytes) : m_limitBytes(limitBytes) {}

    // Whether the user may store `bytes` more.
    [[nodiscard]] bool allows(const DataStore& store, qint64 uid, qint64 bytes) const;

    static constexpr const char* kRefusal = "消息存储空间已满，无法继续发送";

private:
    qint64 m_limitBytes;
};
