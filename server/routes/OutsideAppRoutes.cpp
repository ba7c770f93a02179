/*
 * Plays a carrier's login service and a messaging app over HTTP, with control routes that read or
 * script what they answer. The POST handlers go through withBody, which parses the body, and then
 * work on state in ServerContext: login for tokens and codes, shares for recorded requests and
 * their outcomes. An outcome has to be scripted before the share or authorisation it is meant for.
 * The handlers hold the context by reference, so it must outlive them.
 */
#include "OutsideAppRoutes.h"

#include "Clock.h"
#include "HttpServer.h"
#include "Paging.h"
#include "ServerContext.h"
#include "ServerText.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace {

using Method = HttpRequest::Method;

// A wrapped handler can rely on getting an object: unparsable text, an empty body or an array is
// answered 400 and never reaches it. Fields are not checked here, so each handler deals with
// missing ones itself.
HttpServer::Handler withBody(std::function<void(const QJsonObject&, const HttpReply&)> handler) {
    return [handler = std::move(handler)](const HttpRequest& request, const HttpReply& reply) {
        const QJsonDocument document = QJsonDocument::fromJson(request.body());
        if (!document.isObject()) {
            reply.json(QJsonObject{{str("error"), str("the body must be a JSON object")}}, 400);
            return;
        }
        handler(document.object(), reply);
    };
}

// Works on its own copy and replaces a time field sent by the client, so the recorded time is the
// server's.
QJsonObject withTime(QJsonObject request) {
    request.insert(str("time"), Clock::nowMs());
    return request;
}

void installCarrierRoutes(HttpServer& http, ServerContext& context) {
    // The carrier vouches for the SIM's number; the client never sees the number itself.
    http.route(Method::Post, str("/carrier/token"),
               withBody([&context](const QJsonObject& body, const HttpReply& reply) {
                   const QString phone = body.value(str("phone")).toString();
                   // This refusal travels in the body's code, with no HTTP error status passed.
                   if (phone.isEmpty() || body.value(str("appKey")).toString().isEmpty()) {
                       reply.json(QJsonObject{{str("code"), 6001}, {str("content"), str("no number")}});
                       return;
                   }
                   reply.json(QJsonObject{
                       {str("code"), 6000},
                       {str("loginToken"), context.login.issueToken(phone, Clock::nowSeconds())}});
               }));
    http.route(Method::Get, str("/control/verification"),
               [&context](const HttpRequest& request, const HttpReply& reply) {
                   const QString phone = request.query().queryItemValue(str("phone"));
                   reply.json(QJsonObject{{str("code"), context.login.currentCode(phone)}});
               });
}

void installMessagingRoutes(HttpServer& http, ServerContext& context) {
    using Kind = ShareRecorder::Kind;
    http.route(Method::Post, str("/messaging/share"),
               withBody([&context](const QJsonObject& body, const HttpReply& reply) {
                   // Recorded before the outcome is taken, so a share scripted to fail is recorded
                   // like one that succeeds.
                   context.shares.record(Kind::Share, withTime(body));
                   reply.json(QJsonObject{{str("errCode"), context.shares.takeOutcome(Kind::Share)}});
               }));
    http.route(Method::Post, str("/messaging/auth"),
               withBody([&context](const QJsonObject& body, const HttpReply& reply) {
                   context.shares.record(Kind::Auth, withTime(body));
                   const int errCode = context.shares.takeOutcome(Kind::Auth);
                   QJsonObject answer{{str("errCode"), errCode}, {str("state"), body.value(str("state"))}};
                   // Only a successful authorisation carries a code: a random 64-bit number in
                   // base 36, at most 13 characters long.
                   if (errCode == 0) {
                       answer.insert(str("code"),
                                     QString::number(QRandomGenerator::global()->generate64(), 36));
                   }
                   reply.json(answer);
               }));
    http.route(Method::Post, str("/control/messaging/outcome"),
               withBody([&context](const QJsonObject& body, const HttpReply& reply) {
                   // Any kind other than auth, a missing one included, counts as a share.
                   const Kind kind =
                       body.value(str("kind")).toString() == str("auth") ? Kind::Auth : Kind::Share;
                   // A missing errCode scripts 0, which lets an authorisation succeed. A missing
                   // times means once, and zero or a negative number is raised to 1.
                   context.shares.scriptOutcome(kind, body.value(str("errCode")).toInt(),
                                                std::max(1, body.value(str("times")).toInt(1)));
                   reply.json(QJsonObject{{str("ok"), true}});
               }));
    http.route(
        Method::Get, str("/control/shares"), [&context](const HttpRequest& request, const HttpReply& reply) {
            const QUrlQuery query = request.query();
            const Kind kind = query.queryItemValue(str("kind")) == str("auth") ? Kind::Auth : Kind::Share;
            // Missing or unreadable after and limit values reach rowPage as 0.
            const RowPage page =
                rowPage(context.shares.entries(kind), query.queryItemValue(str("after")).toLongLong(),
                        query.queryItemValue(str("limit")).toLongLong());
            reply.json(
                QJsonObject{{str("shares"), page.rows}, {str("last"), page.last}, {str("more"), page.more}});
        });
}

} // namespace

void installOutsideAppRoutes(HttpServer& http, ServerContext& context) {
    installCarrierRoutes(http, context);
    installMessagingRoutes(http, context);
}
