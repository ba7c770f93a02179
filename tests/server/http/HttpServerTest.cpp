#include "HttpServer.h"
#include "Clock.h"
#include "HttpConnection.h"
#include "PlatformServer.h"
#include "RawHttpClient.h"
#include "ServerHarness.h"
#include "TestSupport.h"

#include <QHostAddress>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <algorithm>

using namespace testing_support;

namespace {

class HttpLimits : public ::testing::Test {
protected:
    quint16 port() { return harness.server().port(); }
    QByteArray host() { return "127.0.0.1:" + QByteArray::number(port()); }

    TempHome home;
    ServerHarness harness;
};

// A bare server on the virtual clock whose "/held" requests are answered only when the test says.
class HttpWaits : public ::testing::Test {
protected:
    HttpWaits() : http(QStringLiteral("/link"), [](std::unique_ptr<QWebSocket>) {}) {
        http.route(HttpRequest::Method::Get, QStringLiteral("/ping"),
                   [](const HttpRequest&, const HttpReply& reply) {
                       reply.json({{"pong", true}});
                   });
        http.route(HttpRequest::Method::Get, QStringLiteral("/held"),
                   [this](const HttpRequest&, const HttpReply& reply) { held.push_back(reply); });
        port = http.listen(QHostAddress::LocalHost, 0);
    }

    static QByteArray get(const QByteArray& path) {
        return RawHttpClient::request("GET", path, {{"Host", "127.0.0.1"}});
    }
    // A connection that has been answered once and stays open.
    std::unique_ptr<RawHttpClient> answered() {
        auto client = std::make_unique<RawHttpClient>(port);
        client->send(get("/ping"));
        EXPECT_TRUE(client->response().has_value());
        return client;
    }
    // A connection whose request waits for its answer in `held`.
    std::unique_ptr<RawHttpClient> waiting() {
        const size_t before = held.size();
        auto client = std::make_unique<RawHttpClient>(port);
        client->send(get("/held"));
        EXPECT_TRUE(waitFor([&] { return held.size() > before; }));
        return client;
    }
    void advance(double seconds) {
        Clock::advance(seconds);
        processEvents();
    }

    VirtualTimeScope time;
    HttpServer http;
    std::vector<HttpReply> held;
    quint16 port = 0;
};

} // namespace

TEST_F(HttpLimits, BadHeadsAreRefusedAndTheConnectionEnds) {
    const struct {
        const char* name;
        QByteArray request;
        int status;
    } cases[] = {
        {"a head past the limit",
         "GET /control/ping HTTP/1.1\r\nHost: " + host() +
             "\r\nX-Filler: " + QByteArray(HttpConnection::kMaxHeadBytes, 'a') + "\r\n\r\n",
         431},
        {"not HTTP", "HELLO\r\n\r\n", 400},
        {"a folded header", "GET /control/ping HTTP/1.1\r\nHost: " + host() + "\r\n folded\r\n\r\n", 400},
        {"a chunked body", "POST /api HTTP/1.1\r\nHost: " + host() + "\r\nTransfer-Encoding: chunked\r\n\r\n",
         411},
        {"a length that is no number",
         "POST /api HTTP/1.1\r\nHost: " + host() + "\r\nContent-Length: 1x\r\n\r\n", 400},
    };
    for (const auto& c : cases) {
        RawHttpClient client(port());
        client.send(c.request);
        const auto response = client.response();
        ASSERT_TRUE(response.has_value()) << c.name;
        EXPECT_EQ(response->status, c.status) << c.name;
        EXPECT_TRUE(client.waitClosed()) << c.name;
    }
}

TEST_F(HttpLimits, AHundredMegabyteBodyIsRefusedBeforeItIsSent) {
    RawHttpClient client(port());
    client.send("POST /control/push HTTP/1.1\r\nHost: " + host() +
                "\r\nContent-Type: application/json\r\nContent-Length: 104857600\r\n\r\n");
    const auto response = client.response();
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->status, 413);

    // Other clients go on being answered.
    RawHttpClient other(port());
    other.send(RawHttpClient::request("GET", "/control/ping", {{"Host", host()}}));
    const auto pong = other.response();
    ASSERT_TRUE(pong.has_value());
    EXPECT_EQ(pong->status, 200);
}

TEST_F(HttpLimits, ABodyTrickleKeepsTheRequestAlive) {
    VirtualTimeScope virtualTime;
    RawHttpClient client(port());
    const QByteArray body = R"({"uid":10001})";
    client.send("POST /control/session HTTP/1.1\r\nHost: " + host() +
                "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
                "\r\n\r\n");
    for (const char c : body) {
        Clock::advance(HttpConnection::kBodyStallSeconds - 5);
        client.send(QByteArray(1, c));
    }
    const auto response = client.response();
    ASSERT_TRUE(response.has_value());
    EXPECT_TRUE(response->json().contains("session_id"));
}

TEST_F(HttpLimits, PipelinedRequestsAreAnsweredInOrder) {
    RawHttpClient client(port());
    client.send(RawHttpClient::request("GET", "/control/ping", {{"Host", host()}}) +
                RawHttpClient::request("POST", "/control/session",
                                       {{"Host", host()}, {"Content-Type", "application/json"}},
                                       R"({"uid":10001})") +
                RawHttpClient::request("GET", "/nothing-here", {{"Host", host()}}));
    const auto first = client.response();
    const auto second = client.response();
    const auto third = client.response();
    ASSERT_TRUE(first && second && third);
    EXPECT_TRUE(first->json().value("pong").toBool());
    EXPECT_TRUE(second->json().contains("session_id"));
    EXPECT_EQ(third->status, 404);
}

TEST_F(HttpLimits, BodiesHeldAcrossConnectionsStayWithinOneBudgetAndTheRestIsShed) {
    const int holders = int(HttpServer::kMaxBufferedBytes / HttpConnection::kMaxBufferedBodyBytes);
    const QByteArray wholeBody = "POST /api HTTP/1.1\r\nHost: " + host() + "\r\nContent-Length: " +
                                 QByteArray::number(HttpConnection::kMaxBufferedBodyBytes) + "\r\n\r\n";
    std::vector<std::unique_ptr<RawHttpClient>> holding;
    for (int i = 0; i < holders; ++i) {
        holding.push_back(std::make_unique<RawHttpClient>(port()));
        holding.back()->send(wholeBody);
        holding.back()->sendFiller(64 * 1024); // and then it trickles, or stops
    }
    processEvents(50);
    RawHttpClient refused(port());
    refused.send(wholeBody);
    const auto busy = refused.response();
    ASSERT_TRUE(busy.has_value());
    EXPECT_EQ(busy->status, 503);
    EXPECT_TRUE(refused.waitClosed());

    // Requests without a body still come through, and a holder that leaves frees its share.
    RawHttpClient ping(port());
    ping.send(RawHttpClient::request("GET", "/control/ping", {{"Host", host()}}));
    ASSERT_TRUE(ping.response().has_value());
    holding.pop_back();
    const auto postWhole = [&] {
        RawHttpClient next(port());
        next.send(wholeBody);
        next.sendFiller(HttpConnection::kMaxBufferedBodyBytes);
        const auto answered = next.response();
        return answered ? answered->status : 0;
    };
    // The server hears of the leaving peer on a later turn.
    EXPECT_TRUE(waitFor([&] { return postWhole() == 200; })) << "a whole body fits again";
}

TEST_F(HttpWaits, EachWaitEndsOnTheClockAtItsOwnLimit) {
    RawHttpClient halfHead(port);
    halfHead.send("GET /ping HTTP/1.1\r\nHost: ");
    RawHttpClient halfBody(port);
    halfBody.send("POST /ping HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n{\"uid\":");
    RawHttpClient silent(port);
    const auto keptAlive = answered();
    const auto awaiting = waiting();
    processEvents();

    advance(HttpConnection::kHeadSeconds - 0.5);
    EXPECT_TRUE(halfHead.connected());
    advance(1);
    EXPECT_TRUE(halfHead.waitClosed()) << "a head must be in whole within its limit";

    advance(HttpConnection::kBodyStallSeconds - HttpConnection::kHeadSeconds);
    EXPECT_TRUE(halfBody.waitClosed()) << "a body that stops arriving";
    EXPECT_TRUE(silent.connected());
    EXPECT_TRUE(keptAlive->connected());

    advance(HttpConnection::kKeepAliveSeconds - HttpConnection::kBodyStallSeconds);
    EXPECT_TRUE(silent.waitClosed()) << "a connection that never asks";
    EXPECT_TRUE(keptAlive->waitClosed()) << "a kept-alive connection that asks nothing more";
    EXPECT_TRUE(awaiting->connected()) << "an answer still to come keeps its connection";

    held.back().json({{"late", true}});
    held.clear();
    const auto late = awaiting->response();
    ASSERT_TRUE(late.has_value());
    EXPECT_TRUE(late->json().value("late").toBool());
    advance(HttpConnection::kKeepAliveSeconds + 1);
    EXPECT_TRUE(awaiting->waitClosed());
}

TEST_F(HttpWaits, AHeadTricklingAByteASecondIsClosedAtTheHeadLimit) {
    RawHttpClient slow(port);
    const QByteArray head = "GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + QByteArray(64, 's');
    int seconds = 0;
    for (; seconds < head.size() && slow.connected(); ++seconds) {
        slow.send(head.mid(seconds, 1));
        processEvents();
        advance(1);
        processEvents();
    }
    EXPECT_TRUE(slow.waitClosed());
    EXPECT_EQ(seconds, int(HttpConnection::kHeadSeconds));
}

TEST_F(HttpWaits, WithEverySlotTakenTheOldestIdleConnectionGivesWay) {
    // The oldest waits for its answer, so the next oldest, idle, is the one to go.
    const auto awaiting = waiting();
    advance(1);
    const auto oldestIdle = answered();
    advance(1);
    std::vector<std::unique_ptr<RawHttpClient>> others;
    while (int(others.size()) + 2 < HttpServer::kMaxConnections) {
        others.push_back(std::make_unique<RawHttpClient>(port));
    }
    processEvents(20);
    ASSERT_EQ(http.connectionCount(), HttpServer::kMaxConnections);

    RawHttpClient newcomer(port);
    newcomer.send(get("/ping"));
    const auto pong = newcomer.response();
    ASSERT_TRUE(pong.has_value());
    EXPECT_EQ(pong->status, 200);
    EXPECT_TRUE(oldestIdle->waitClosed());
    EXPECT_TRUE(awaiting->connected());
    EXPECT_TRUE(std::all_of(others.begin(), others.end(), [](const auto& c) { return c->connected(); }));

    held.back().json({{"late", true}});
    EXPECT_TRUE(awaiting->response().has_value());
}

TEST_F(HttpWaits, OnlyWhenEveryConnectionIsBusyIsANewOneAnswered503) {
    std::vector<std::unique_ptr<RawHttpClient>> busy;
    for (int i = 0; i < HttpServer::kMaxConnections; ++i) {
        busy.push_back(waiting());
    }
    RawHttpClient extra(port);
    const auto refused = extra.response();
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->status, 503);
    EXPECT_TRUE(extra.waitClosed());

    // One answered is idle again, and gives way to the next newcomer.
    held.front().json({{"done", true}});
    held.erase(held.begin());
    ASSERT_TRUE(busy.front()->response().has_value());
    RawHttpClient next(port);
    next.send(get("/ping"));
    const auto pong = next.response();
    ASSERT_TRUE(pong.has_value());
    EXPECT_EQ(pong->status, 200);
    EXPECT_TRUE(busy.front()->waitClosed());
}
