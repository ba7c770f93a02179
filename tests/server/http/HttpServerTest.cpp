#include "Clock.h"
#include "HttpConnection.h"
#include "HttpServer.h"
#include "PlatformServer.h"
#include "RawHttpClient.h"
#include "ServerHarness.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

class HttpLimits : public ::testing::Test {
protected:
    quint16 port() { return harness.server().port(); }
    QByteArray host() { return "127.0.0.1:" + QByteArray::number(port()); }

    TempHome home;
    ServerHarness harness;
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

TEST_F(HttpLimits, HalfSentRequestsTimeOutOnTheClockWhileIdleKeptAliveOnesStay) {
    VirtualTimeScope virtualTime;
    RawHttpClient halfHead(port());
    halfHead.send("GET /control/ping HTTP/1.1\r\nHost: ");
    RawHttpClient halfBody(port());
    halfBody.send("POST /control/session HTTP/1.1\r\nHost: " + host() +
                  "\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"uid\":");
    RawHttpClient done(port());
    done.send(RawHttpClient::request("GET", "/control/ping", {{"Host", host()}}));
    ASSERT_TRUE(done.response().has_value());

    Clock::advance(HttpConnection::kIdleSeconds - 1);
    processEvents();
    EXPECT_TRUE(halfHead.connected());
    EXPECT_TRUE(halfBody.connected());

    Clock::advance(1.5);
    EXPECT_TRUE(halfHead.waitClosed());
    EXPECT_TRUE(halfBody.waitClosed());
    processEvents();
    EXPECT_TRUE(done.connected());
}

TEST_F(HttpLimits, ABodyTrickleKeepsTheRequestAlive) {
    VirtualTimeScope virtualTime;
    RawHttpClient client(port());
    const QByteArray body = R"({"uid":10001})";
    client.send("POST /control/session HTTP/1.1\r\nHost: " + host() +
                "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
                "\r\n\r\n");
    for (const char c : body) {
        Clock::advance(HttpConnection::kIdleSeconds - 5);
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

TEST_F(HttpLimits, ConnectionsPastTheBoundAreAnswered503AndClosed) {
    std::vector<std::unique_ptr<RawHttpClient>> idle;
    for (int i = 0; i < HttpServer::kMaxConnections; ++i) {
        idle.push_back(std::make_unique<RawHttpClient>(port()));
    }
    processEvents(50);
    RawHttpClient extra(port());
    const auto busy = extra.response();
    ASSERT_TRUE(busy.has_value());
    EXPECT_EQ(busy->status, 503);
    EXPECT_TRUE(extra.waitClosed());

    idle.clear();
    EXPECT_TRUE(waitFor([&] {
        RawHttpClient again(port());
        again.send(RawHttpClient::request("GET", "/control/ping", {{"Host", host()}}));
        const auto pong = again.response(2000);
        return pong && pong->status == 200;
    }));
}
