/*
 * Settles a change for a control route: a kept one returns true with no answer written, a lost one
 * is answered here, so callers just return.
 */
#include "KeptChange.h"

#include "DataStore.h"

#include <QJsonObject>

bool keepOrRefuse(ServerDatabase::Change& change, const DataStore& store, const HttpReply& reply) {
    if (change.keep()) {
        return true;
    }
    // With no database to ask, the fault counts as Other.
    const DataFault fault = store.database() ? store.database()->lastFault() : DataFault::Other;
    reply.json(QJsonObject{{QStringLiteral("error"), ServerDatabase::faultText(fault)},
                           {QStringLiteral("msg"), ServerDatabase::refusalText(fault)}},
               httpStatusOf(fault));
    return false;
}
