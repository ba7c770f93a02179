/*
 * Serves one HTML page from the program's resources under a set of GET paths and takes JSON
 * reports at POST /h5/seen. Both handlers turn the session ids they receive into user ids through
 * whoIsProven, add their own details and record the result in the context's request log before
 * they answer. They hold the context by reference, so it must outlive the routes.
 */
#include "WebPageRoutes.h"

#include "HttpServer.h"
#include "ServerContext.h"
#include "ServerText.h"

#include <QFile>
#include <QJsonDocument>

namespace {

using Method = HttpRequest::Method;

const QString kCookieName = QStringLiteral("rv_tessel_login_sid");
const QString kUserAgentMarker = QStringLiteral("/TesselUAID/");

// The login fields after the marker: product/project/device/session/platform/version/0/uid.
QString sessionInUserAgent(const QString& userAgent) {
    const qsizetype at = userAgent.indexOf(kUserAgentMarker);
    if (at < 0) {
        return {};
    }
    // After the marker, "a/b/c/SID/d" splits into a, b, c, SID, d, so index 3 is the session. With
    // fewer than four fields the result is empty.
    const QStringList fields = userAgent.mid(at + kUserAgentMarker.size()).split(QLatin1Char('/'));
    return fields.size() > 3 ? fields.at(3) : QString();
}

// ua_marked separates a user agent without the marker from one that has it but whose session leads
// to no user.
QJsonObject whoIsProven(const ServerContext& context, const QString& cookie, const QString& userAgent) {
    return QJsonObject{
        {str("cookie_uid"), context.sessions.userOf(SessionStore::fromCookie(cookie, kCookieName))},
        {str("ua_uid"), context.sessions.userOf(sessionInUserAgent(userAgent))},
        {str("ua_marked"), userAgent.contains(kUserAgentMarker)}};
}

QByteArray pageHtml() {
    QFile file(str(":/h5/index.html"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void installWebPageRoutes(HttpServer& http, ServerContext& context) {
    const auto servePage = [&context](const HttpRequest& request, const HttpReply& reply) {
        QJsonObject logged = whoIsProven(context, QString::fromUtf8(request.value("Cookie")),
                                         QString::fromUtf8(request.value("User-Agent")));
        // The paths share this one handler, so only the logged path tells which page was asked
        // for.
        logged.insert(str("path"), request.url().path());
        logged.insert(str("host"), request.url().host());
        context.requests.record(str("h5.request"), 0, logged);
        reply.send(200, "text/html; charset=utf-8", pageHtml());
    };
    for (const char* path :
         {"/mobile/H5/index.html", "/mobile/embedded/index.html", "/about/privacyProtocol.htm",
          "/about/userAgreement.htm", "/about/privacyPolicy", "/about/userAgreement", "/about/legalStatement",
          "/about/platformServiceAgreement", "/about/security.htm", "/about/rules.htm", "/about/jobs.htm",
          "/about/help.htm"}) {
        http.route(Method::Get, str(path), servePage);
    }
    http.route(Method::Post, str("/h5/seen"), [&context](const HttpRequest& request, const HttpReply& reply) {
        // A body that is not a JSON object becomes an empty one: the report is still recorded,
        // without the page's own fields, and answered.
        const QJsonObject seen = QJsonDocument::fromJson(request.body()).object();
        // The page's own request carries the cookie it was given; its script tells what it could read.
        QJsonObject logged = whoIsProven(context, QString::fromUtf8(request.value("Cookie")),
                                         seen.value(str("ua")).toString());
        logged.insert(str("script_cookie_uid"), context.sessions.userOf(SessionStore::fromCookie(
                                                    seen.value(str("cookie")).toString(), kCookieName)));
        // Keys the page did not send are left out rather than logged as null.
        for (const char* key : {"page", "href", "bridge", "answer"}) {
            if (seen.contains(str(key))) {
                logged.insert(str(key), seen.value(str(key)));
            }
        }
        context.requests.record(str("h5.seen"), 0, logged);
        reply.json(QJsonObject{{str("ok"), true}});
    });
}
