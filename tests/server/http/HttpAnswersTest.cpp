// What the server answers where a peer would else wait in vain or be cut off without a word, and
// how every answer's status line reads.
#include "HttpServer.h"
#include "RawHttpClient.h"
#include "ServerHarness.h"
#include "TestSupport.h"

#include <QHostAddress>
#include <QWebSocket>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Builds the head of an upgrade request for /link. An empty connection, key or webSocketVersion
// leaves that header line out altogether instead of sending it with no value, so a case can drop a
// single header and keep the rest well formed.
QByteArray linkUpgrade(const QByteArray& host, const QByteArray& version, const QByteArray& connection,
                       const QByteArray& key, const QByteArray& webSocketVersion) {
    QByteArray head = "GET /link " + version + "\r\nHost: " + host + "\r\nUpgrade: websocket\r\n";
    head += connection.isEmpty() ? QByteArray() : "Connection: " + connection + "\r\n";
    head += key.isEmpty() ? QByteArray() : "Sec-WebSocket-Key: " + key + "\r\n";
    head += webSocketVersion.isEmpty() ? QByteArray() : "Sec-WebSocket-Version: " + webSocketVersion + "\r\n";
    return head + "\r\n";
}

} // namespace

// Each upgrade case departs from a good request in one point, so its 400 can be traced to that
// point. The closed connection is checked as well as the status.
TEST(HttpAnswers, HeadsThatCannotBeTakenAsTheyStandAreAnswered400AndTheConnectionEnds) {
    TempHome home;
    ServerHarness harness;
    const quint16 port = harness.server().port();
    const QByteArray host = "127.0.0.1:" + QByteArray::number(port);
    // Used by each upgrade case that is not about the key, so the key cannot be the cause of their
    // 400.
    const QByteArray key = "dGhlIHNhbXBsZSBub25jZQ==";
    const struct {
        const char* name;
        QByteArray request;
    } cases[] = {
        // Lines a proxy in front could end elsewhere; answered at once, not after the head's time.
        {"line ends of LF alone", "GET /control/ping HTTP/1.1\nHost: " + host + "\n\n"},
        {"one line ended by LF alone", "GET /control/ping HTTP/1.1\r\nHost: " + host + "\n\r\n"},
        // Link upgrades the WebSocket server would close without a word.
        {"an upgrade without a key", linkUpgrade(host, "HTTP/1.1", "Upgrade", "", "13")},
        {"an upgrade whose key is not 16 bytes", linkUpgrade(host, "HTTP/1.1", "Upgrade", "YWJj", "13")},
        {"an upgrade without a version", linkUpgrade(host, "HTTP/1.1", "Upgrade", key, "")},
        {"an upgrade that Connection does not name", linkUpgrade(host, "HTTP/1.1", "keep-alive", key, "13")},
        {"an upgrade in HTTP/1.0", linkUpgrade(host, "HTTP/1.0", "Upgrade", key, "13")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new connection for each case, since the server ends the one before it.
        RawHttpClient client(port);
        client.send(c.request);
        const auto response = client.response();
        ASSERT_TRUE(response.has_value());
        EXPECT_EQ(response->status, 400);
        EXPECT_TRUE(client.waitClosed());
    }
    // A well-formed upgrade still goes through, with Connection naming more than the upgrade.
    RawHttpClient link(port);
    // Connection is a comma-separated list, so the server has to find Upgrade among its entries
    // and not compare the whole value. The 101 also shows that the helper's request is good when
    // nothing is taken out of it.
    link.send(linkUpgrade(host, "HTTP/1.1", "keep-alive, Upgrade", key, "13"));
    const auto switched = link.response();
    ASSERT_TRUE(switched.has_value());
    EXPECT_EQ(switched->status, 101);
}

// Every status the server answers with goes out with its reason phrase.
TEST(HttpAnswers, EveryStatusCarriesItsReasonPhrase) {
    // A bare HttpServer is enough here. Its one route answers with the status named in the query,
    // so /status?code=416 brings back a 416 and no real failure has to be provoked.
    HttpServer http(QStringLiteral("/link"), [](std::unique_ptr<QWebSocket>) {});
    http.route(HttpRequest::Method::Get, QStringLiteral("/status"),
               [](const HttpRequest& request, const HttpReply& reply) {
                   reply.json({}, request.query().queryItemValue(QStringLiteral("code")).toInt());
               });
    // Port 0 lets the system pick a free port, and listen() returns the one it got.
    RawHttpClient client(http.listen(QHostAddress::LocalHost, 0));
    // The phrases are those of RFC 9110 and its companions, so 413 reads "Content Too Large" and
    // 422 "Unprocessable Content". A status newly used by the server needs a row here to be
    // covered.
    const struct {
        int status;
        const char* line;
    } cases[] = {
        {200, "HTTP/1.1 200 OK"},
        {206, "HTTP/1.1 206 Partial Content"},
        {400, "HTTP/1.1 400 Bad Request"},
        {401, "HTTP/1.1 401 Unauthorized"},
        {403, "HTTP/1.1 403 Forbidden"},
        {404, "HTTP/1.1 404 Not Found"},
        {405, "HTTP/1.1 405 Method Not Allowed"},
        {411, "HTTP/1.1 411 Length Required"},
        {413, "HTTP/1.1 413 Content Too Large"},
        {416, "HTTP/1.1 416 Range Not Satisfiable"},
        {422, "HTTP/1.1 422 Unprocessable Content"},
        {429, "HTTP/1.1 429 Too Many Requests"},
        {431, "HTTP/1.1 431 Request Header Fields Too Large"},
        {500, "HTTP/1.1 500 Internal Server Error"},
        {503, "HTTP/1.1 503 Service Unavailable"},
        {507, "HTTP/1.1 507 Insufficient Storage"},
    };
    // One client serves all the cases, so each response is read before the next request goes out.
    for (const auto& c : cases) {
        client.send(RawHttpClient::request("GET", "/status?code=" + QByteArray::number(c.status),
                                           {{"Host", "127.0.0.1"}}));
        const auto response = client.response();
        ASSERT_TRUE(response.has_value()) << c.status;
        // The whole line is compared, so the protocol version and the spacing count as well as the
        // phrase.
        EXPECT_EQ(response->statusLine, c.line);
    }
}
