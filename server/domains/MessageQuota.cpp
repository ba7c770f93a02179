/*
 * Adds the new bytes to the stored total; landing exactly on the limit is allowed.
 */
#include "MessageQuota.h"

#include "DataStore.h"

bool MessageQuota::allows(const DataStore& store, qint64 uid, qint64 bytes) const {
    return store.pushStore().sentContentBytes(uid) + bytes <= m_limitBytes;
}
