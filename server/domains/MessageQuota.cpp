#include "MessageQuota.h"
#include "JsonValues.h"
#include "ServerText.h"

#include "DataStore.h"

#include <QJsonArray>
#include <QJsonObject>

bool MessageQuota::allows(const DataStore& store, qint64 uid, qint64 bytes) {
    auto used = m_usedBytes.find(uid);
    if (used == m_usedBytes.end()) {
        qint64 stored = 0;
        for (const QJsonValue& entry : store.pushes(uid)) {
            const QJsonObject push = entry.toObject();
            if (integer(push.value(str("code"))) == 5 && integer(push.value(str("guid"))) == uid) {
                stored += push.value(str("content")).toString().toUtf8().size();
            }
        }
        used = m_usedBytes.emplace(uid, stored).first;
    }
    return used->second + bytes <= m_limitBytes;
}
