/*
 * Serves the control call that marks a user for a cleared sync, by adding a row with the uid to
 * the sync clear table. The uid is checked for form first (400), then against the data (404), and
 * only then is a change opened, so a refused request writes nothing.
 */
#include "MessageControlRoutes.h"

#include "DataStore.h"
#include "HttpServer.h"
#include "KeptChange.h"
#include "KnownUser.h"
#include "ServerContext.h"

#include <QJsonArray>
#include <QJsonDocument>

void installMessageControlRoutes(HttpServer& http, ServerContext& context) {
    http.route(HttpRequest::Method::Post, QStringLiteral("/control/syncclear"),
               [&context](const HttpRequest& request, const HttpReply& reply) {
                   const QJsonObject body = QJsonDocument::fromJson(request.body()).object();
                   const QJsonValue uidValue = body.value(QStringLiteral("uid"));
                   // Takes the uid as text or as a number: "42" and 42 both give 42. Text that is
                   // no number, or a missing uid, gives 0 and is refused below.
                   const qint64 uid =
                       uidValue.isString() ? uidValue.toString().toLongLong() : uidValue.toInteger();
                   if (uid <= 0) {
                       reply.json(QJsonObject{{QStringLiteral("error"),
                                               QStringLiteral("uid must be a positive number")}},
                                  400);
                       return;
                   }
                   // A row for a user the data does not have would stay for good.
                   if (!requireKnownUser(context.store, uid, reply)) {
                       return;
                   }
                   ServerDatabase::Change change(context.store.database());
                   // The table is written back whole, so the rows already there, other users'
                   // included, have to be read first and kept.
                   QJsonArray rows = context.store.table(kSyncClearTable);
                   rows.append(QJsonObject{{QStringLiteral("uid"), uid}});
                   context.store.setTable(kSyncClearTable, rows);
                   if (!keepOrRefuse(change, context.store, reply)) {
                       return;
                   }
                   reply.json(QJsonObject{{QStringLiteral("ok"), true}});
               });
}
