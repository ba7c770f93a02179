#include "ContactControlRoutes.h"
#include "JsonValues.h"
#include "KeptChange.h"
#include "ServerText.h"

#include "HttpServer.h"
#include "ServerContext.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {} // namespace

void installContactControlRoutes(HttpServer& http, ServerContext& context) {
    http.route(HttpRequest::Method::Post, str("/control/contact"),
               [&context](const HttpRequest& request, const HttpReply& reply) {
                   const QJsonObject body = QJsonDocument::fromJson(request.body()).object();
                   const qint64 uid = integer(body.value(str("customer_uid")));
                   QJsonArray rows = context.store.table(str("customers"));
                   qint64 stamp = 0;
                   int found = -1;
                   for (int i = 0; i < rows.size(); ++i) {
                       stamp = std::max(stamp, integer(rows[i][str("updated")]));
                       if (integer(rows[i][str("customer_uid")]) == uid) {
                           found = i;
                       }
                   }
                   if (found < 0) {
                       reply.json(QJsonObject{{str("error"), str("no such customer")}}, 404);
                       return;
                   }
                   QJsonObject row = rows[found].toObject();
                   for (const char* key : {"c_name", "avatarUrl", "phone"}) {
                       if (body.contains(str(key))) {
                           row.insert(str(key), body.value(str(key)));
                       }
                   }
                   if (body.value(str("delete")).toBool()) {
                       row.insert(str("isDelete"), 1);
                   }
                   row.insert(str("updated"), stamp + 1);
                   rows[found] = row;
                   ServerDatabase::Change change(context.store.database());
                   context.store.setTable(str("customers"), rows);
                   if (!keepOrRefuse(change, context.store, reply)) {
                       return;
                   }
                   reply.json(QJsonObject{{str("time"), QString::number(stamp + 1)}});
               });
}
