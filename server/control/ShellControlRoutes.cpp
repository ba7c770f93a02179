/*
 * Lets a test set the app version on offer and edit a user's row in place. Both routes write a
 * whole table inside a change and answer ok only once that change is kept.
 */
#include "ShellControlRoutes.h"
#include "JsonValues.h"

#include "HttpServer.h"
#include "KeptChange.h"
#include "ServerContext.h"
#include "ServerText.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {} // namespace

void installShellControlRoutes(HttpServer& http, ServerContext& context) {
    http.route(HttpRequest::Method::Post, str("/control/version"),
               [&context](const HttpRequest& request, const HttpReply& reply) {
                   const QJsonObject body = QJsonDocument::fromJson(request.body()).object();
                   ServerDatabase::Change change(context.store.database());
                   // The new array holds just this body, so it replaces whatever the table held
                   // instead of adding to it.
                   context.store.setTable(str("app_version"), QJsonArray{body});
                   if (!keepOrRefuse(change, context.store, reply)) {
                       return;
                   }
                   reply.json(QJsonObject{{str("ok"), true}});
               });
    http.route(HttpRequest::Method::Post, str("/control/user"),
               [&context](const HttpRequest& request, const HttpReply& reply) {
                   const QJsonObject body = QJsonDocument::fromJson(request.body()).object();
                   const qint64 uid = integer(body.value(str("uid")));
                   QJsonArray users = context.store.table(str("users"));
                   for (int i = 0; i < users.size(); ++i) {
                       QJsonObject row = users[i].toObject();
                       if (integer(row[str("uid")]) != uid) {
                           continue;
                       }
                       // Merges the body into the row: {"uid":7,"nickname":"B"} changes the
                       // nickname of user 7 and leaves the other fields as they were. Names the
                       // row lacks are added. The uid is skipped because it selects the row and
                       // keeps its stored form.
                       for (auto it = body.begin(); it != body.end(); ++it) {
                           if (it.key() != str("uid")) {
                               row.insert(it.key(), it.value());
                           }
                       }
                       // The row is a copy, so it must be put back into the array before the table
                       // is stored.
                       users[i] = row;
                       ServerDatabase::Change change(context.store.database());
                       context.store.setTable(str("users"), users);
                       if (!keepOrRefuse(change, context.store, reply)) {
                           return;
                       }
                       reply.json(QJsonObject{{str("ok"), true}});
                       return;
                   }
                   // Reached only when no row matched; no change was opened by then.
                   reply.json(QJsonObject{{str("error"), str("no such user")}}, 404);
               });
}
