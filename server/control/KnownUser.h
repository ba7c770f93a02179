#pragma once

#include "DataStore.h"
#include "HttpServer.h"
#include "JsonValues.h"

#include <QJsonArray>
#include <QJsonObject>

// What the control API issues or stores for a user (sessions, pushes, notices) or does to one
// (kicks, states, syncs) is done only for users the data has: one it does not have is answered
// 404 and false comes back.
inline bool requireKnownUser(const DataStore& store, qint64 uid, const HttpReply& reply) {
    if (!store.user(uid).isEmpty()) {
        return true;
    }
    reply.json(QJsonObject{{QStringLiteral("error"), QStringLiteral("no such user")}}, 404);
    return false;
}

// A chat message comes only from someone the data has: a user, or a customer of the contact sync.
inline bool requireKnownSender(const DataStore& store, qint64 from, const HttpReply& reply) {
    if (!store.user(from).isEmpty()) {
        return true;
    }
    for (const QJsonValue& customer : store.table(QStringLiteral("customers"))) {
        if (integer(customer.toObject().value(QStringLiteral("customer_uid"))) == from) {
            return true;
        }
    }
    reply.json(QJsonObject{{QStringLiteral("error"), QStringLiteral("no such sender")}}, 404);
    return false;
}
