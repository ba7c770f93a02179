#include "ControlRoutes.h"
#include "ControlRequestGuard.h"
#include "JsonValues.h"
#include "KeptChange.h"
#include "KnownUser.h"
#include "ServerText.h"

#include "HttpServer.h"
#include "LinkHub.h"
#include "MediaPushContent.h"
#include "Paging.h"
#include "ServerContext.h"
#include "ServerDatabase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace {

using Method = HttpRequest::Method;

QString compact(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString randomGuid() {
    QString guid;
    for (int i = 0; i < 4; ++i) {
        guid += QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    }
    return guid;
}

// Reads a number sent either as a JSON number or as decimal text.

void badRequest(const HttpReply& reply, const QString& why) {
    reply.json(QJsonObject{{str("error"), why}}, 400);
}

// Runs handler with the request's JSON object body, or answers 400.
HttpServer::Handler withBody(std::function<void(const QJsonObject&, const HttpReply&)> handler) {
    return [handler = std::move(handler)](const HttpRequest& request, const HttpReply& reply) {
        const QJsonDocument document = QJsonDocument::fromJson(request.body());
        if (!document.isObject()) {
            badRequest(reply, str("the body must be a JSON object"));
            return;
        }
        handler(document.object(), reply);
    };
}

// Runs handler with the body's "uid" when it names a user the data has; else answers 400 or 404.
HttpServer::Handler withUser(ServerContext& context,
                             std::function<void(qint64, const QJsonObject&, const HttpReply&)> handler) {
    return withBody(
        [&context, handler = std::move(handler)](const QJsonObject& body, const HttpReply& reply) {
            const qint64 uid = integer(body.value(str("uid")));
            if (uid <= 0) {
                badRequest(reply, str("uid must be a positive number"));
                return;
            }
            if (requireKnownUser(context.store, uid, reply)) {
                handler(uid, body, reply);
            }
        });
}

QJsonObject chatPush(const QJsonObject& body, const QJsonObject& content) {
    const qint64 from = integer(body.value(str("from")));
    QString guid = body.value(str("guid")).toString();
    if (guid.isEmpty()) {
        guid = randomGuid();
    }
    return QJsonObject{{str("code"), 5},
                       {str("gid"), from},
                       {str("guid"), from},
                       {str("promsgid"), guid},
                       {str("read_state"), 0},
                       {str("state"), 0},
                       {str("content"), compact(content)}};
}

} // namespace

void installControlRoutes(HttpServer& http, ServerContext& context) {
    http.guard(str("/control/"), [&context](const HttpRequest& request) {
        return controlRequestRefusal(request, quint16(context.baseUrl.port()));
    });
    http.route(Method::Get, str("/control/ping"), [&context](const HttpRequest&, const HttpReply& reply) {
        reply.json(QJsonObject{{str("pong"), true},
                               {str("tables"), QJsonArray::fromStringList(context.store.tableNames())}});
    });

    http.route(Method::Post, str("/control/session"),
               // A session of a made-up user would be a user of its own, upload quota included.
               withUser(context, [&context](qint64 uid, const QJsonObject&, const HttpReply& reply) {
                   ServerDatabase::Change change(context.store.database());
                   const QString session = context.sessions.issue(uid);
                   if (!keepOrRefuse(change, context.store, reply)) {
                       return;
                   }
                   reply.json(QJsonObject{{str("session_id"), session}});
               }));

    http.route(Method::Post, str("/control/push"),
               withUser(context, [&context](qint64 uid, const QJsonObject& body, const HttpReply& reply) {
                   if (body.contains(str("raw"))) {
                       const bool delivered = context.link->push(uid, body.value(str("raw")).toString());
                       reply.json(QJsonObject{{str("delivered"), delivered}});
                       return;
                   }
                   const qint64 from = integer(body.value(str("from")));
                   if (from <= 0) {
                       badRequest(reply, str("from must be a positive number"));
                       return;
                   }
                   if (!requireKnownSender(context.store, from, reply)) {
                       return;
                   }
                   const auto content = MediaPushContent::make(body, context.filesDir, context.baseUrl);
                   if (!content.error.isEmpty()) {
                       badRequest(reply, content.error);
                       return;
                   }
                   ServerDatabase::Change change(context.store.database());
                   const QJsonObject stored = context.store.addPush(uid, chatPush(body, content.content));
                   if (!keepOrRefuse(change, context.store, reply)) {
                       return;
                   }
                   const bool delivered = context.link->push(uid, compact(stored));
                   reply.json(QJsonObject{{str("msgid"), stored.value(str("msgid"))},
                                          {str("guid"), stored.value(str("promsgid"))},
                                          {str("delivered"), delivered}});
               }));

    http.route(Method::Post, str("/control/notice"),
               withBody([&context](const QJsonObject& body, const HttpReply& reply) {
                   const qint64 uid = integer(body.value(str("uid")));
                   if (uid <= 0 || !body.value(str("notice")).isObject()) {
                       badRequest(reply, str("uid and a notice object are required"));
                       return;
                   }
                   if (!requireKnownUser(context.store, uid, reply)) {
                       return;
                   }
                   const QJsonObject push{{str("code"), 2},
                                          {str("read_state"), 0},
                                          {str("content"), compact(body.value(str("notice")).toObject())}};
                   ServerDatabase::Change change(context.store.database());
                   const QJsonObject stored = context.store.addPush(uid, push);
                   if (!keepOrRefuse(change, context.store, reply)) {
                       return;
                   }
                   const bool delivered = context.link->push(uid, compact(stored));
                   reply.json(QJsonObject{{str("msgid"), stored.value(str("msgid"))},
                                          {str("delivered"), delivered}});
               }));

    http.route(Method::Post, str("/control/kick"),
               withUser(context, [&context](qint64 uid, const QJsonObject&, const HttpReply& reply) {
                   // The sessions end in the store first: a kick the disk refused leaves them as
                   // they were, and nobody is told of a sign-out that did not happen.
                   ServerDatabase::Change change(context.store.database());
                   context.sessions.revokeUser(uid);
                   if (!keepOrRefuse(change, context.store, reply)) {
                       return;
                   }
                   context.link->kick(uid);
                   reply.json(QJsonObject{{str("ok"), true}});
               }));

    http.route(Method::Post, str("/control/disconnect"),
               withUser(context, [&context](qint64 uid, const QJsonObject&, const HttpReply& reply) {
                   reply.json(QJsonObject{{str("closed"), context.link->disconnectUser(uid)}});
               }));

    http.route(Method::Post, str("/control/state"),
               withUser(context, [&context](qint64 uid, const QJsonObject& body, const HttpReply& reply) {
                   const bool sent = context.link->sendState(uid, int(integer(body.value(str("state")))));
                   reply.json(QJsonObject{{str("ok"), sent}});
               }));

    http.route(Method::Post, str("/control/fail"),
               withBody([&context](const QJsonObject& body, const HttpReply& reply) {
                   if (!context.faults.addFailure(body)) {
                       badRequest(reply, str("cmd is required"));
                       return;
                   }
                   reply.json(QJsonObject{{str("ok"), true}});
               }));

    http.route(Method::Post, str("/control/delay"),
               withBody([&context](const QJsonObject& body, const HttpReply& reply) {
                   const QString cmd = body.value(str("cmd")).toString();
                   if (cmd.isEmpty()) {
                       badRequest(reply, str("cmd is required"));
                       return;
                   }
                   context.faults.setDelay(cmd, body.value(str("seconds")).toVariant().toDouble());
                   reply.json(QJsonObject{{str("ok"), true}});
               }));

    http.route(Method::Post, str("/control/throttle"),
               withBody([&context](const QJsonObject& body, const HttpReply& reply) {
                   context.downloadBytesPerSecond =
                       std::max<qint64>(0, integer(body.value(str("bytes_per_second"))));
                   reply.json(QJsonObject{{str("ok"), true}});
               }));

    http.route(Method::Get, str("/control/requests"),
               [&context](const HttpRequest& request, const HttpReply& reply) {
                   const QUrlQuery query = request.query();
                   const QString cmd = query.queryItemValue(str("cmd"), QUrl::FullyDecoded);
                   const QString limit = query.queryItemValue(str("limit"));
                   const auto page =
                       context.requests.page(cmd, query.queryItemValue(str("after")).toLongLong(),
                                             limit.isEmpty() ? RequestLog::kMaxPageSize : limit.toInt());
                   reply.json(QJsonObject{
                       {str("requests"), page.entries}, {str("last"), page.last}, {str("more"), page.more}});
               });

    http.route(Method::Get, str("/control/messages"),
               [&context](const HttpRequest& request, const HttpReply& reply) {
                   const QUrlQuery query = request.query();
                   // In a change of its own, which a read that meets damage loses: a page read
                   // short is never answered as the whole.
                   ServerDatabase::Change reading(context.store.database());
                   const RowPage page =
                       context.store.pushPage(query.queryItemValue(str("uid")).toLongLong(),
                                              query.queryItemValue(str("after")).toLongLong(),
                                              query.queryItemValue(str("limit")).toLongLong());
                   if (!reading.keep()) {
                       reply.json(QJsonObject{{str("error"), context.store.database()->refusal()}}, 500);
                       return;
                   }
                   reply.json(QJsonObject{
                       {str("messages"), page.rows}, {str("last"), page.last}, {str("more"), page.more}});
               });
}
