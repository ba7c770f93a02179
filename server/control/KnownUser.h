#pragma once

#include "DataStore.h"
#include "HttpServer.h"

#include <QJsonObject>

// What the control API issues or stores for a user (sessions, pushes, notices) is kept only for
// users the data has: one it does not have is answered 404 and false comes back.
inline bool requireKnownUser(const DataStore& store, qint64 uid, const HttpReply& reply) {
    if (!store.user(uid).isEmpty()) {
        return true;
    }
    reply.json(QJsonObject{{QStringLiteral("error"), QStringLiteral("no such user")}}, 404);
    return false;
}
