#include "MessageQuota.h"

#include "DataStore.h"

bool MessageQuota::allows(const DataStore& store, qint64 uid, qint64 bytes) {
    auto used = m_usedBytes.find(uid);
    if (used == m_usedBytes.end()) {
        const qint64 stored = store.pushStore().sentContentBytes(uid);
        used = m_usedBytes.emplace(uid, stored).first;
    }
    return used->second + bytes <= m_limitBytes;
}
