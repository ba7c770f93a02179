/*
 * Takes requests for a client's log files, stores each one as a pull and sends it to the user over
 * the link. The POST route stores first and pushes second. A pull whose push fails stays unmarked,
 * and the login handler connected here tries it again. The GET route reads a pull back by its id.
 */
#include "LogPullControlRoutes.h"

#include "HttpServer.h"
#include "JsonValues.h"
#include "KeptChange.h"
#include "LinkHub.h"
#include "LogPulls.h"
#include "ServerContext.h"
#include "ServerText.h"

#include <QJsonDocument>
#include <QUrlQuery>

namespace {

// Pushes the request when a client of its user is online; one that is not waits for the
// user's next login (deliverWaitingPulls), so a pull asked for while the client is away is
// never lost.
bool pushPull(ServerContext& context, const QJsonObject& pull) {
    if (!context.link->push(integer(pull.value(str("uid"))), log_pulls::pushText(pull))) {
        return false;
    }
    // Marked only after the push succeeded; marking it earlier would take a pull that never went
    // out off the waiting ones.
    log_pulls::markDelivered(context.store, pull.value(str("pull_id")).toString());
    return true;
}

void deliverWaitingPulls(ServerContext& context, qint64 uid) {
    // Pulls that go out are marked by pushPull, so the next login does not repeat them; one that
    // fails again keeps waiting.
    for (const QJsonObject& pull : log_pulls::undelivered(context.store, uid)) {
        pushPull(context, pull);
    }
}

} // namespace

void installLogPullControlRoutes(HttpServer& http, ServerContext& context) {
    // The hub is also the receiver, so the connection ends with it. The context is captured by
    // reference and must outlive the hub and the routes.
    QObject::connect(context.link, &LinkHub::userLoggedIn, context.link,
                     [&context](qint64 uid) { deliverWaitingPulls(context, uid); });
    http.route(HttpRequest::Method::Post, str("/control/logpull"),
               [&context](const HttpRequest& request, const HttpReply& reply) {
                   const QJsonObject body = QJsonDocument::fromJson(request.body()).object();
                   const qint64 uid = integer(body.value(str("uid")));
                   const qint64 start = integer(body.value(str("stime")));
                   const qint64 end = integer(body.value(str("etime")));
                   // Equal ends are a valid range: stime 100 with etime 100 passes, stime 100 with
                   // etime 99 is answered 400.
                   if (uid <= 0 || start <= 0 || end < start) {
                       reply.json(
                           QJsonObject{
                               {str("error"), str("a positive uid and a range stime <= etime are required")}},
                           400);
                       return;
                   }
                   ServerDatabase::Change change(context.store.database());
                   const QJsonObject pull = log_pulls::create(context.store, uid, start, end);
                   if (!keepOrRefuse(change, context.store, reply)) {
                       return;
                   }
                   // Pushed only once the pull is kept, so a client never gets an id the data
                   // lost. When delivered is false the pull still exists and waits for a login.
                   const bool delivered = pushPull(context, pull);
                   reply.json(QJsonObject{{str("pull_id"), pull.value(str("pull_id"))},
                                          {str("delivered"), delivered}});
               });
    http.route(HttpRequest::Method::Get, str("/control/logpull"),
               [&context](const HttpRequest& request, const HttpReply& reply) {
                   const QJsonObject pull =
                       log_pulls::find(context.store, request.query().queryItemValue(str("pull_id")));
                   if (pull.isEmpty()) {
                       reply.json(QJsonObject{{str("error"), str("no such pull")}}, 404);
                       return;
                   }
                   reply.json(pull);
               });
}
