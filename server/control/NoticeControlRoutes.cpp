/*
 * Sends a user a notice built from a card template. The content is built and checked first, then
 * stored as a push, and only the stored form goes out over the link, since that is the one
 * carrying the msgid the answer reports. A failed push does not undo the stored notice.
 */
#include "NoticeControlRoutes.h"

#include "HttpServer.h"
#include "JsonValues.h"
#include "KeptChange.h"
#include "KnownUser.h"
#include "LinkHub.h"
#include "NoticeTemplates.h"
#include "ServerContext.h"

#include <QJsonDocument>

void installNoticeControlRoutes(HttpServer& http, ServerContext& context) {
    http.route(HttpRequest::Method::Post, QStringLiteral("/control/notice/template"),
               [&context](const HttpRequest& request, const HttpReply& reply) {
                   const QJsonObject body = QJsonDocument::fromJson(request.body()).object();
                   const qint64 uid = integer(body.value(QStringLiteral("uid")));
                   // Going through a variant lets the template be sent as "5" or as 5.
                   const QString tplId = body.value(QStringLiteral("template")).toVariant().toString();
                   // Only a JSON false turns the link off; a missing value, or one of another type
                   // such as the text "false", leaves it on.
                   const bool withLink = body.value(QStringLiteral("link")).toBool(true);
                   const QJsonObject content =
                       notice_templates::content(context.store, tplId, withLink, context.baseUrl.toString(),
                                                 integer(body.value(QStringLiteral("msg_type"))));
                   // Empty content is how an unknown template shows, so it shares the 400 with a
                   // bad uid.
                   if (uid <= 0 || content.isEmpty()) {
                       reply.json(
                           QJsonObject{{QStringLiteral("error"),
                                        QStringLiteral("a positive uid and a known template are required")}},
                           400);
                       return;
                   }
                   if (!requireKnownUser(context.store, uid, reply)) {
                       return;
                   }
                   ServerDatabase::Change change(context.store.database());
                   const QJsonObject stored = context.store.addPush(uid, notice_templates::push(content));
                   if (!keepOrRefuse(change, context.store, reply)) {
                       return;
                   }
                   // Comes after the change is kept, so the client is not shown a notice the data
                   // lost.
                   const bool delivered = context.link->push(
                       uid, QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
                   reply.json(QJsonObject{{QStringLiteral("msgid"), stored.value(QStringLiteral("msgid"))},
                                          {QStringLiteral("delivered"), delivered}});
               });
}
