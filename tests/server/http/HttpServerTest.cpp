#include "HttpServer.h"
#include "BodySink.h"
#include "Clock.h"
#include "FileSender.h"
#include "HttpConnection.h"
#include "PlatformServer.h"
#include "RawHttpClient.h"
#include "ServerHarness.h"
#include "TestSupport.h"
#include "TransferPace.h"

#include <QHostAddress>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QTemporaryFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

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

// Counts what a streamed body brought; answers once it is all in.
class CountingSink : public BodySink {
public:
    CountingSink(qint64& total, HttpReply reply) : m_total(total), m_reply(std::move(reply)) {}
    bool write(QByteArrayView piece) override {
        m_total += piece.size();
        return true;
    }
    void finish() override { m_reply.json({{"done", true}}); }

private:
    qint64& m_total;
    HttpReply m_reply;
};

// A bare server on the virtual clock whose "/held" requests are answered only when the test says.
class HttpWaits : public ::testing::Test {
protected:
    HttpWaits() : http(QStringLiteral("/link"), [](std::unique_ptr<QWebSocket>) {}) {
        http.streamRoute(HttpRequest::Method::Post, QStringLiteral("/stream"),
                         [this](const HttpRequest&, const HttpReply& reply) {
                             ++streamsBegun;
                             return std::make_unique<CountingSink>(streamed, reply);
                         });
        http.route(HttpRequest::Method::Get, QStringLiteral("/ping"),
                   [](const HttpRequest&, const HttpReply& reply) {
                       reply.json({{"pong", true}});
                   });
        http.route(HttpRequest::Method::Get, QStringLiteral("/held"),
                   [this](const HttpRequest&, const HttpReply& reply) { held.push_back(reply); });
        http.route(HttpRequest::Method::Post, QStringLiteral("/size"),
                   [](const HttpRequest& request, const HttpReply& reply) {
                       reply.json({{"size", qint64(request.body().size())}});
                   });
        http.route(HttpRequest::Method::Get, QStringLiteral("/big"),
                   [](const HttpRequest&, const HttpReply& reply) {
                       reply.send(200, "application/octet-stream", QByteArray(kBigAnswerBytes, 'b'));
                   });
        http.route(HttpRequest::Method::Get, QStringLiteral("/large"),
                   [](const HttpRequest&, const HttpReply& reply) {
                       reply.send(200, "application/octet-stream", QByteArray(kLargeAnswerBytes, 'l'));
                   });
        // Counts its requests, and sees what of the answers before it still waits in the server.
        http.route(HttpRequest::Method::Get, QStringLiteral("/counted"),
                   [this](const HttpRequest&, const HttpReply& reply) {
                       ++counted;
                       queuedWhenCounted = std::max(queuedWhenCounted, reply.pendingBytes());
                       reply.send(200, "application/octet-stream", QByteArray(kCountedAnswerBytes, 'c'));
                   });
        port = http.listen(QHostAddress::LocalHost, 0);
    }

    // More than the kernel's buffers on both sides hold.
    static constexpr qsizetype kBigAnswerBytes = 16 * 1024 * 1024;
    static constexpr qint64 kPeerBuffer = 64 * 1024;
    // More than a peer's small receive buffer holds, little enough for many at once.
    static constexpr qsizetype kLargeAnswerBytes = 1024 * 1024;
    static constexpr qsizetype kCountedAnswerBytes = 64 * 1024;

    static QByteArray get(const QByteArray& path) {
        return RawHttpClient::request("GET", path, {{"Host", "127.0.0.1"}});
    }
    static QByteArray post(const QByteArray& path, qint64 length) {
        return "POST " + path +
               " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + QByteArray::number(length) + "\r\n\r\n";
    }
    // A connection that has been answered once and stays open.
    std::unique_ptr<RawHttpClient> answered() {
        auto client = std::make_unique<RawHttpClient>(port);
        client->send(get("/ping"));
        EXPECT_TRUE(client->response().has_value());
        return client;
    }
    // A connection whose big answer the peer does not read: it stops taking it once its own
    // buffers are full, the kernel's kept well under a step of the pace.
    std::unique_ptr<RawHttpClient> unread() {
        auto client = std::make_unique<RawHttpClient>(port, 4096);
        client->socket().setReadBufferSize(kPeerBuffer);
        client->send(get("/big"));
        EXPECT_TRUE(waitFor([&] { return client->socket().bytesAvailable() >= kPeerBuffer; }));
        processEvents(20); // what the kernel still takes goes before the clock moves
        advance(HttpConnection::kTakenCheckSeconds); // and the server has looked at it
        return client;
    }
    // A connection whose large answer is under way and not read: its peer's buffers are small.
    std::unique_ptr<RawHttpClient> downloading() {
        auto client = std::make_unique<RawHttpClient>(port, 4096);
        client->socket().setReadBufferSize(kPeerBuffer);
        client->send(get("/large"));
        EXPECT_TRUE(waitFor([&] { return client->socket().bytesAvailable() >= kPeerBuffer; }));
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

    // Connections made while the event loop does not run: the system holds them in the listen
    // queue, with what each sent first, until the server accepts them.
    std::vector<std::unique_ptr<QTcpSocket>> burst(int count, const QByteArray& sentFirst = {}) {
        std::vector<int> descriptors;
        for (int i = 0; i < count; ++i) {
            const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            EXPECT_GE(descriptor, 0);
            descriptors.push_back(descriptor);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        }
        std::vector<pollfd> polls;
        for (const int descriptor : descriptors) {
            polls.push_back({descriptor, POLLOUT, 0});
        }
        const auto allConnected = [&] {
            ::poll(polls.data(), polls.size(), 0);
            return std::all_of(polls.begin(), polls.end(),
                               [](const pollfd& p) { return (p.revents & POLLOUT) != 0; });
        };
        QDeadlineTimer patience(kPatienceMs);
        while (!allConnected() && !patience.hasExpired()) {
            ::poll(nullptr, 0, 10);
        }
        EXPECT_TRUE(allConnected()) << "the handshake of every one is done before the server accepts";
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        for (const int descriptor : descriptors) {
            int error = 0;
            socklen_t size = sizeof error;
            ::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &size);
            EXPECT_EQ(error, 0);
            if (!sentFirst.isEmpty()) {
                EXPECT_EQ(::send(descriptor, sentFirst.constData(), size_t(sentFirst.size()), 0),
                          sentFirst.size());
            }
            sockets.push_back(std::make_unique<QTcpSocket>());
            sockets.back()->setSocketDescriptor(descriptor);
        }
        return sockets;
    }

    // An upload to "/stream" that has made its first step and has more to come.
    std::unique_ptr<RawHttpClient> uploading() {
        auto client = std::make_unique<RawHttpClient>(port);
        const qint64 before = streamed;
        client->send(post("/stream", 64 * TransferPace::kStepBytes));
        client->sendFiller(TransferPace::kStepBytes);
        EXPECT_TRUE(waitFor([&] { return streamed == before + TransferPace::kStepBytes; }));
        return client;
    }

    VirtualTimeScope time;
    HttpServer http;
    std::vector<HttpReply> held;
    int counted = 0;
    qint64 queuedWhenCounted = 0;
    int streamsBegun = 0;
    qint64 streamed = 0;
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
        // What follows the first length would be read as a request of its own.
        {"two lengths that differ",
         "POST /api HTTP/1.1\r\nHost: " + host() + "\r\nContent-Length: 3\r\nContent-Length: 40\r\n\r\n" +
             RawHttpClient::request("GET", "/control/ping", {{"Host", host()}}),
         400},
        {"a list of lengths",
         "POST /api HTTP/1.1\r\nHost: " + host() + "\r\nContent-Length: 3, 4\r\n\r\nabcd", 400},
        {"a length with leading zeros",
         "POST /api HTTP/1.1\r\nHost: " + host() + "\r\nContent-Length: 002\r\n\r\nab", 400},
        {"a NUL in a header value",
         "GET /control/ping HTTP/1.1\r\nHost: " + host() + "\r\nX-Name: a" + QByteArray(1, '\0') +
             "b\r\n\r\n",
         400},
        {"a lone CR in a header value",
         "GET /control/ping HTTP/1.1\r\nHost: " + host() + "\r\nX-Name: a\rb\r\n\r\n", 400},
        {"two Hosts", "GET /control/ping HTTP/1.1\r\nHost: " + host() + "\r\nHost: example.com\r\n\r\n", 400},
        {"a thousand Hosts",
         "GET /control/ping HTTP/1.1\r\n" + QByteArray("Host: " + host() + "\r\n").repeated(1000) + "\r\n",
         400},
        // The first bytes of what cannot be a request are answered at once, not after the head's time.
        {"a TLS hello", QByteArray::fromHex("16030100c4010000c00303"), 400},
        {"a method longer than any", QByteArray(HttpRequest::kMaxMethodBytes + 1, 'G'), 400},
        {"a target that is no path", "GET example", 400},
    };
    for (const auto& c : cases) {
        RawHttpClient client(port());
        client.send(c.request);
        const auto response = client.response();
        ASSERT_TRUE(response.has_value()) << c.name;
        EXPECT_EQ(response->status, c.status) << c.name;
        EXPECT_TRUE(client.waitClosed()) << c.name;
        EXPECT_FALSE(client.response(0).has_value()) << c.name << ": nothing after the refusal";
    }
}

TEST_F(HttpLimits, AHeadRequestIsAnsweredAsAGetWithoutTheBody) {
    RawHttpClient client(port());
    client.send(RawHttpClient::request("HEAD", "/control/ping", {{"Host", host()}}));
    QByteArray received;
    ASSERT_TRUE(waitFor([&] {
        received += client.socket().readAll();
        return received.contains("\r\n\r\n");
    }));
    EXPECT_TRUE(received.startsWith("HTTP/1.1 200 ")) << received.toStdString();
    const RawHttpClient::Response get = [&] {
        RawHttpClient other(port());
        other.send(RawHttpClient::request("GET", "/control/ping", {{"Host", host()}}));
        return other.response().value_or(RawHttpClient::Response{});
    }();
    EXPECT_TRUE(received.contains("Content-Length: " + QByteArray::number(get.body.size())))
        << "the length of the body a GET has";
    // Nothing of a body follows: the next answer on the connection comes whole, from its start.
    client.send(RawHttpClient::request("GET", "/control/ping", {{"Host", host()}}));
    const auto next = client.response();
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->status, 200);
    EXPECT_EQ(next->body, get.body);
    EXPECT_EQ(received.indexOf("\r\n\r\n") + 4, received.size()) << "no body after the head";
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
    VirtualTimeScope virtualTime;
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

    // Stalled, the holders keep only what has come of their bodies: the budget is free for
    // others, and a holder that comes back must find room for the rest as it comes.
    Clock::advance(TransferPace::kStallSeconds);
    processEvents();
    std::vector<std::unique_ptr<RawHttpClient>> newcomers;
    for (size_t i = 0; i < holding.size(); ++i) {
        newcomers.push_back(std::make_unique<RawHttpClient>(port()));
        newcomers.back()->send(wholeBody);
        newcomers.back()->sendFiller(64 * 1024);
    }
    processEvents(50);
    EXPECT_TRUE(
        std::all_of(newcomers.begin(), newcomers.end(), [](const auto& c) { return c->connected(); }));
    EXPECT_TRUE(std::all_of(holding.begin(), holding.end(), [](const auto& c) { return c->connected(); }));
    holding.front()->sendFiller(HttpConnection::kMaxBufferedBodyBytes - 64 * 1024);
    const auto late = holding.front()->response();
    ASSERT_TRUE(late.has_value());
    EXPECT_EQ(late->status, 503);
}

TEST_F(HttpWaits, EachWaitEndsOnTheClockAtItsOwnLimit) {
    static_assert(HttpConnection::kSendStallSeconds <= HttpConnection::kKeepAliveSeconds);
    const auto notTaken = unread();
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
    EXPECT_TRUE(notTaken->connected());
    EXPECT_TRUE(silent.connected());
    EXPECT_TRUE(keptAlive->connected());

    advance(HttpConnection::kKeepAliveSeconds - HttpConnection::kBodyStallSeconds);
    EXPECT_TRUE(silent.waitClosed()) << "a connection that never asks";
    EXPECT_TRUE(keptAlive->waitClosed()) << "a kept-alive connection that asks nothing more";
    EXPECT_TRUE(notTaken->waitClosed()) << "an answer the peer does not take";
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

TEST_F(HttpWaits, WithEverySlotTakenTheConnectionIdleOrStalledTheLongestGivesWay) {
    // The oldest waits for its answer and never goes; the others go in the order they stopped.
    const auto awaiting = waiting();
    const auto notTaken = unread();
    advance(1);
    RawHttpClient stalledBody(port);
    stalledBody.send(post("/size", 1000) + "{");
    advance(1);
    const auto oldestIdle = answered();
    advance(1);
    std::vector<std::unique_ptr<RawHttpClient>> others;
    while (int(others.size()) + 4 < HttpServer::kMaxConnections) {
        others.push_back(std::make_unique<RawHttpClient>(port));
    }
    processEvents(20);
    ASSERT_EQ(http.connectionCount(), HttpServer::kMaxConnections);
    advance(TransferPace::kStallSeconds);

    const struct {
        const char* name;
        RawHttpClient* goes;
    } order[] = {
        {"the answer not taken", notTaken.get()},
        {"the body that stopped", &stalledBody},
        {"the idle one", oldestIdle.get()},
    };
    std::vector<std::unique_ptr<RawHttpClient>> newcomers; // each stays, so the next needs room again
    for (const auto& step : order) {
        newcomers.push_back(std::make_unique<RawHttpClient>(port));
        newcomers.back()->send(get("/ping"));
        const auto pong = newcomers.back()->response();
        ASSERT_TRUE(pong.has_value()) << step.name;
        EXPECT_EQ(pong->status, 200) << step.name;
        EXPECT_TRUE(step.goes->waitClosed()) << step.name;
    }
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

TEST_F(HttpWaits, ABodyThatMovesIsKeptHoweverLongItTakesAndOneThatTricklesIsDroppedAtItsLimit) {
    // A step of the pace just inside each stall window, for twice the body limit.
    const double every = TransferPace::kStallSeconds - 1;
    const int steps = int(2 * HttpConnection::kBodyStallSeconds / every);
    RawHttpClient moving(port);
    moving.send(post("/size", steps * TransferPace::kStepBytes));
    RawHttpClient trickling(port);
    trickling.send(post("/size", 1000) + "{");
    double elapsed = 0;
    double dropped = -1;
    for (int i = 0; i < steps; ++i) {
        moving.sendFiller(TransferPace::kStepBytes);
        if (trickling.connected()) {
            trickling.send("x");
        } else if (dropped < 0) {
            dropped = elapsed;
        }
        advance(every);
        elapsed += every;
    }
    const auto answer = moving.response();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->json().value("size").toInteger(), steps * TransferPace::kStepBytes);
    EXPECT_GE(dropped, HttpConnection::kBodyStallSeconds) << "a byte now and then is no progress";
    EXPECT_LT(dropped, HttpConnection::kBodyStallSeconds + 2 * every);
}

TEST_F(HttpWaits, APipelinedRequestWaitsForTheAnswerBeforeIt) {
    RawHttpClient client(port);
    client.send(get("/held") + get("/ping"));
    ASSERT_TRUE(waitFor([&] { return !held.empty(); }));
    EXPECT_FALSE(client.response(200).has_value()) << "the second answer waits for the first";
    advance(HttpConnection::kHeadSeconds + 1);
    EXPECT_TRUE(client.connected()) << "a whole head waiting behind an answer is no slow head";

    held.back().json({{"first", true}});
    held.clear();
    const auto first = client.response();
    const auto second = client.response();
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->json().value("first").toBool());
    EXPECT_TRUE(second->json().value("pong").toBool());
}

TEST_F(HttpWaits, HeadsWhoseBodiesNeverBeginGiveWayAtOnceToNewRequests) {
    const auto moving = uploading();
    std::vector<std::unique_ptr<RawHttpClient>> heads;
    while (int(heads.size()) + 1 < HttpServer::kMaxConnections) {
        heads.push_back(std::make_unique<RawHttpClient>(port));
        heads.back()->send(post("/stream", 1000));
    }
    ASSERT_TRUE(waitFor([&] { return streamsBegun == HttpServer::kMaxConnections; }));

    // No time passes: however fresh, a head with nothing after it is no work under way.
    std::vector<std::unique_ptr<RawHttpClient>> newcomers;
    for (int i = 0; i < 3; ++i) {
        newcomers.push_back(std::make_unique<RawHttpClient>(port));
        newcomers.back()->send(get("/ping"));
        const auto pong = newcomers.back()->response();
        ASSERT_TRUE(pong.has_value()) << i;
        EXPECT_EQ(pong->status, 200) << i;
    }
    EXPECT_TRUE(moving->connected()) << "a body that has begun to move keeps its slot";
}

TEST_F(HttpWaits, BodiesThatKeepMovingHoldNoMoreThanHalfTheSlots) {
    // One body past their share, the first to step the oldest, all within a stall window of each
    // other; the other slots wait for answers.
    std::vector<std::unique_ptr<RawHttpClient>> bodies;
    while (int(bodies.size()) <= HttpServer::kMaxMovingTransfers) {
        bodies.push_back(uploading());
        advance(0.01);
    }
    std::vector<std::unique_ptr<RawHttpClient>> awaiting;
    while (int(bodies.size() + awaiting.size()) < HttpServer::kMaxConnections) {
        awaiting.push_back(waiting());
    }

    const auto newcomer = waiting();
    EXPECT_TRUE(bodies.front()->waitClosed()) << "the body that stepped longest ago";
    EXPECT_TRUE(std::all_of(bodies.begin() + 1, bodies.end(), [](const auto& c) { return c->connected(); }));

    // At their share, bodies keep their slots: with every other one busy, a newcomer is refused.
    RawHttpClient refused(port);
    const auto busy = refused.response();
    ASSERT_TRUE(busy.has_value());
    EXPECT_EQ(busy->status, 503);
    EXPECT_TRUE(std::all_of(bodies.begin() + 1, bodies.end(), [](const auto& c) { return c->connected(); }));
}

TEST_F(HttpWaits, UnderSlotPressureADownloadReadAtTheFloorKeepsItsSlotAndOneFarBelowGivesWay) {
    constexpr int kSeconds = 120;
    static_assert(HttpConnection::kDownloadFloorBytesPerSecond * kSeconds < kBigAnswerBytes);
    // A stored file goes out a piece at a time, each written as the socket tells of the last.
    QTemporaryFile stored;
    ASSERT_TRUE(stored.open());
    ASSERT_EQ(stored.write(QByteArray(kBigAnswerBytes, 'f')), kBigAnswerBytes);
    ASSERT_TRUE(stored.flush());
    http.route(HttpRequest::Method::Get, QStringLiteral("/file"),
               [&](const HttpRequest&, const HttpReply& reply) {
                   auto file = std::make_unique<QFile>(stored.fileName());
                   ASSERT_TRUE(file->open(QIODevice::ReadOnly));
                   reply.beginBody(200, {{"Content-Length", QByteArray::number(kBigAnswerBytes)}});
                   FileSender::start(reply, std::move(file), {{{}, 0, kBigAnswerBytes}}, 0, &http);
               });
    const struct {
        const char* name;
        QByteArray path;
        qint64 perSecond;
        bool kept;
    } cases[] = {
        {"at the floor", "/big", HttpConnection::kDownloadFloorBytesPerSecond, true},
        {"a stored file at the floor", "/file", HttpConnection::kDownloadFloorBytesPerSecond, true},
        {"at a quarter of it", "/big", HttpConnection::kDownloadFloorBytesPerSecond / 4, false},
    };
    // The system's receive buffer as it starts (it doubles what is asked), held there: one that
    // grows takes the answer in larger pieces, further apart.
    constexpr int kReceiveBuffer = 64 * 1024;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reader = std::make_unique<RawHttpClient>(port, kReceiveBuffer);
        reader->socket().setReadBufferSize(c.perSecond);
        reader->send(get(c.path));
        std::vector<std::unique_ptr<RawHttpClient>> awaiting;
        while (int(awaiting.size()) + 1 < HttpServer::kMaxConnections) {
            awaiting.push_back(waiting());
        }
        qint64 read = 0;
        int second = 0;
        for (; second < kSeconds; ++second) {
            ASSERT_TRUE(waitFor(
                [&] { return reader->socket().bytesAvailable() >= c.perSecond || !reader->connected(); }));
            read += reader->socket().read(c.perSecond).size();
            processEvents(); // the peer's system takes more as its buffer empties
            advance(1);
            // A newcomer each second: while the download moves, nothing gives way to it; once it
            // counts as stalled, it is the one that goes.
            RawHttpClient newcomer(port);
            newcomer.send(get("/ping"));
            const auto answer = newcomer.response();
            ASSERT_TRUE(answer.has_value());
            if (answer->status != 503) {
                EXPECT_EQ(answer->status, 200);
                break;
            }
        }
        if (c.kept) {
            EXPECT_EQ(second, kSeconds) << "the download gave way after " << second << " s";
            EXPECT_EQ(read, c.perSecond * kSeconds);
        } else {
            EXPECT_LT(second, kSeconds) << "a download read that slowly kept its slot";
            EXPECT_TRUE(reader->waitClosed());
        }

        for (const auto& reply : held) {
            reply.json({{"done", true}});
        }
        held.clear();
        awaiting.clear();
        reader.reset();
        ASSERT_TRUE(waitFor([&] { return http.connectionCount() == 0; }));
    }
}

TEST_F(HttpWaits, AnswersUnderWayShareTheHalfOfTheSlotsThatBodiesHave) {
    // Two transfers past their share, all moving (the clock stands still); the other slots wait
    // for answers.
    const struct {
        const char* name;
        int bodies;
    } cases[] = {
        {"answers only", 0},
        {"bodies and answers", HttpServer::kMaxMovingTransfers / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<RawHttpClient>> transfers;
        while (int(transfers.size()) < c.bodies) {
            transfers.push_back(uploading());
        }
        while (int(transfers.size()) < HttpServer::kMaxMovingTransfers + 2) {
            transfers.push_back(downloading());
        }
        std::vector<std::unique_ptr<RawHttpClient>> awaiting;
        while (int(transfers.size() + awaiting.size()) < HttpServer::kMaxConnections) {
            awaiting.push_back(waiting());
        }
        const auto noWaitingOneWent = [&] {
            return std::all_of(held.begin(), held.end(),
                               [](const HttpReply& reply) { return reply.alive(); });
        };

        // A request without a body finds room, and so does a link upgrade: a transfer gives way to
        // each, not a request waiting for its answer.
        awaiting.push_back(waiting());
        RawHttpClient upgrade(port);
        upgrade.send(RawHttpClient::linkUpgrade());
        const auto switched = upgrade.response();
        ASSERT_TRUE(switched.has_value());
        EXPECT_EQ(switched->status, 101);
        EXPECT_TRUE(noWaitingOneWent());

        // At their share, transfers keep their slots: with every other one busy, a newcomer is
        // refused. The upgrade has left the HTTP connections; another takes its slot.
        ASSERT_TRUE(waitFor([&] { return http.connectionCount() < HttpServer::kMaxConnections; }));
        awaiting.push_back(waiting());
        RawHttpClient refused(port);
        const auto busy = refused.response();
        ASSERT_TRUE(busy.has_value());
        EXPECT_EQ(busy->status, 503);
        EXPECT_TRUE(noWaitingOneWent());
        EXPECT_EQ(http.connectionCount(), HttpServer::kMaxConnections);

        for (const auto& reply : held) {
            reply.json({{"done", true}});
        }
        held.clear();
        transfers.clear();
        awaiting.clear();
        ASSERT_TRUE(waitFor([&] { return http.connectionCount() == 0; }));
    }
}

TEST_F(HttpWaits, TransfersPastTheirShareGiveWayBeforeAConnectionWhoseRequestIsNotReadYet) {
    // Each new one moves once its first piece is read: were the newest connection the quiet one to
    // go, every new peer would be cut off before its request is read.
    std::vector<std::unique_ptr<RawHttpClient>> bodies;
    while (int(bodies.size()) + 1 < HttpServer::kMaxConnections) {
        bodies.push_back(uploading());
        advance(0.01);
    }
    RawHttpClient fresh(port);
    ASSERT_TRUE(waitFor([&] { return http.connectionCount() == HttpServer::kMaxConnections; }));

    RawHttpClient next(port);
    next.send(get("/ping"));
    const auto pong = next.response();
    ASSERT_TRUE(pong.has_value());
    EXPECT_EQ(pong->status, 200);
    EXPECT_TRUE(bodies.front()->waitClosed()) << "the body that stepped longest ago";
    fresh.send(get("/ping"));
    const auto freshPong = fresh.response();
    ASSERT_TRUE(freshPong.has_value()) << "the connection not read yet was closed";
    EXPECT_EQ(freshPong->status, 200);
}

TEST_F(HttpWaits, ABurstOfConnectionsWhileTheServerIsBusyIsHeldUntilItAccepts) {
    // Then each is accepted, and answered.
    const auto sockets = burst(HttpServer::kMaxConnections - 8);
    for (const auto& socket : sockets) {
        socket->write(get("/ping"));
    }
    EXPECT_TRUE(waitFor([&] {
        return std::all_of(sockets.begin(), sockets.end(),
                           [](const auto& socket) { return socket->peek(12).startsWith("HTTP/1.1 200"); });
    }));
}

TEST_F(HttpWaits, RequestsThatCameBeforeTheServerReadThemAreNotCutOffForNewerOnes) {
    // A few slots are free; the rest wait for answers.
    constexpr int kFree = 4;
    std::vector<std::unique_ptr<RawHttpClient>> awaiting;
    while (int(awaiting.size()) + kFree < HttpServer::kMaxConnections) {
        awaiting.push_back(waiting());
    }
    // Three times as many requests, each in whole before the server accepts any: the first to be
    // accepted are not read yet when the next ones come, and have not stalled; those come too late.
    const auto sockets = burst(3 * kFree, get("/ping"));
    const auto answered = [](const auto& socket) { return socket->peek(12).startsWith("HTTP/1.1 "); };
    EXPECT_TRUE(waitFor([&] {
        return std::all_of(sockets.begin(), sockets.end(), [&](const auto& socket) {
            return answered(socket) || socket->state() != QAbstractSocket::ConnectedState;
        });
    }));
    int served = 0;
    for (const auto& socket : sockets) {
        EXPECT_TRUE(answered(socket)) << "cut off with nothing";
        served += socket->peek(12).startsWith("HTTP/1.1 200") ? 1 : 0;
    }
    // Those read in time may be answered, fall idle and give way in turn: at least the free slots.
    EXPECT_GE(served, kFree);
}

TEST_F(HttpWaits, HeadsThatHaveNotAllComeGiveWayToAWholeRequestThoughNoneIsReadYet) {
    // A few slots are free; the rest wait for answers.
    constexpr int kFree = 4;
    std::vector<std::unique_ptr<RawHttpClient>> awaiting;
    while (int(awaiting.size()) + kFree < HttpServer::kMaxConnections) {
        awaiting.push_back(waiting());
    }
    // Before the server accepts any: heads of which only the start has come take the free slots,
    // then a whole request comes.
    const auto trickling = burst(kFree, "GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: s");
    const auto whole = burst(1, get("/ping"));
    ASSERT_TRUE(waitFor([&] {
        return whole.front()->peek(12).startsWith("HTTP/1.1 ") ||
               whole.front()->state() != QAbstractSocket::ConnectedState;
    }));
    EXPECT_TRUE(whole.front()->peek(12).startsWith("HTTP/1.1 200"));
    EXPECT_TRUE(std::all_of(awaiting.begin(), awaiting.end(), [](const auto& c) { return c->connected(); }));
}

TEST_F(HttpWaits, ARequestThatDoesNotKeepItsConnectionIsAnsweredThenTheConnectionCloses) {
    const struct {
        const char* name;
        QByteArray version;
        QByteArray connection;
        QByteArray answerSays;
        bool closes;
    } cases[] = {
        {"HTTP/1.1", "HTTP/1.1", "", "", false},
        {"HTTP/1.1 asking to close", "HTTP/1.1", "close", "close", true},
        {"HTTP/1.1 asking to close among other options", "HTTP/1.1", "TE, Close", "close", true},
        {"HTTP/1.0", "HTTP/1.0", "", "close", true},
        {"HTTP/1.0 asking to keep it", "HTTP/1.0", "Keep-Alive", "keep-alive", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray head = "GET /ping " + c.version + "\r\nHost: 127.0.0.1\r\n";
        if (!c.connection.isEmpty()) {
            head += "Connection: " + c.connection + "\r\n";
        }
        // Another request right behind it: answered only on a connection that stays.
        RawHttpClient client(port);
        client.send(head + "\r\n" + get("/ping"));
        const auto answer = client.response();
        ASSERT_TRUE(answer.has_value());
        EXPECT_TRUE(answer->json().value("pong").toBool());
        EXPECT_EQ(answer->header("connection"), c.answerSays);
        if (c.closes) {
            EXPECT_TRUE(client.waitClosed()) << "closed with no time passing";
            EXPECT_FALSE(client.response(0).has_value());
        } else {
            EXPECT_TRUE(client.response().has_value());
            EXPECT_TRUE(client.connected());
        }
    }

    // An answer that comes later closes its connection once it is out.
    RawHttpClient later(port);
    later.send("GET /held HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    ASSERT_TRUE(waitFor([&] { return !held.empty(); }));
    EXPECT_TRUE(later.connected());
    held.back().json({{"late", true}});
    held.clear();
    const auto late = later.response();
    ASSERT_TRUE(late.has_value());
    EXPECT_TRUE(late->json().value("late").toBool());
    EXPECT_TRUE(later.waitClosed());
}

TEST_F(HttpWaits, AWholeRequestFollowedByThePeersHalfCloseIsAnswered) {
    const struct {
        const char* name;
        QByteArray requests;
        int answers;
    } cases[] = {
        {"GET", get("/ping"), 1},
        {"POST", RawHttpClient::request("POST", "/size", {{"Host", "127.0.0.1"}}, "abc"), 1},
        // Pipelined requests are read a turn apart, but not once the peer's end is all that comes.
        {"a pipeline",
         get("/ping").repeated(3) + RawHttpClient::request("POST", "/size", {{"Host", "127.0.0.1"}}, "abc"),
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawHttpClient client(port);
        client.sendThenHalfClose(c.requests);
        for (int i = 0; i < c.answers; ++i) {
            const auto answer = client.response();
            ASSERT_TRUE(answer.has_value()) << i;
            EXPECT_EQ(answer->status, 200);
        }
        EXPECT_TRUE(client.waitClosed());
    }
}

TEST_F(HttpWaits, RepeatsOfOneLengthFrameOneBody) {
    const struct {
        const char* name;
        QByteArray lengths;
        QByteArray body;
    } cases[] = {
        {"one length", "Content-Length: 3\r\n", "abc"},
        {"a zero length", "Content-Length: 0\r\n", ""},
        {"two lines of one length", "Content-Length: 3\r\nContent-Length: 3\r\n", "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawHttpClient client(port);
        client.send("POST /size HTTP/1.1\r\nHost: 127.0.0.1\r\n" + c.lengths + "\r\n" + c.body +
                    get("/ping"));
        const auto size = client.response();
        const auto pong = client.response();
        ASSERT_TRUE(size && pong);
        EXPECT_EQ(size->json().value("size").toInteger(), c.body.size());
        EXPECT_TRUE(pong->json().value("pong").toBool()) << "the next request begins where the body ends";
    }
}

TEST_F(HttpWaits, APeerThatDoesNotReadItsAnswersIsNotReadFurtherAndLeavesNothingWhenItGoes) {
    CapturedQtWarnings warnings;
    // Far more answers than the kernel's buffers hold, behind requests that fill more than the
    // server reads of a connection at a time.
    constexpr int kRequests = 400;
    QByteArray pipeline;
    for (int i = 0; i < kRequests; ++i) {
        pipeline += RawHttpClient::request("GET", "/counted",
                                           {{"Host", "127.0.0.1"}, {"X-Pad", QByteArray(256, 'p')}});
    }
    static_assert(kRequests * kCountedAnswerBytes > 16 * 1024 * 1024);
    const auto serverHolds = [&] {
        // The server's end of the one connection holds some of an answer the kernel would not take.
        const auto sockets = http.findChildren<QTcpSocket*>();
        return sockets.size() == 1 && sockets.front()->bytesToWrite() > 0;
    };

    auto reader = std::make_unique<RawHttpClient>(port, 4096);
    reader->send(pipeline);
    ASSERT_TRUE(waitFor(serverHolds));
    processEvents();
    EXPECT_LT(counted, kRequests / 4) << "requests behind answers the peer has not taken are not read";
    // Taken, the answers come, every one in order.
    for (int i = 0; i < kRequests; ++i) {
        const auto answer = reader->response();
        ASSERT_TRUE(answer.has_value()) << i;
        ASSERT_EQ(answer->body.size(), kCountedAnswerBytes) << i;
    }
    EXPECT_EQ(counted, kRequests);
    EXPECT_EQ(queuedWhenCounted, 0) << "an answer waited in the server when the next request was read";
    reader.reset();
    ASSERT_TRUE(waitFor([&] { return http.connectionCount() == 0; }));

    // A peer that goes without reading: what it asked is not read after it has gone.
    counted = 0;
    auto leaver = std::make_unique<RawHttpClient>(port, 4096);
    leaver->send(pipeline);
    ASSERT_TRUE(waitFor(serverHolds));
    processEvents();
    const int readBeforeItWent = counted;
    leaver->socket().abort();
    ASSERT_TRUE(waitFor([&] { return http.connectionCount() == 0; }));
    processEvents();
    EXPECT_EQ(counted, readBeforeItWent);
    EXPECT_LT(counted, kRequests / 4);
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.lines().join(QLatin1Char('\n')).toStdString();
}

TEST_F(HttpWaits, PeersThatPipelineManyRequestsTakeTurnsWithANewOne) {
    // Their answers are small, so the kernel takes every one and nothing holds their reading back:
    // only taking turns keeps a request that comes behind theirs from waiting for them all.
    int tallied = 0;
    int talliedAtProbe = -1;
    http.route(HttpRequest::Method::Get, QStringLiteral("/tally"),
               [&](const HttpRequest&, const HttpReply& reply) {
                   ++tallied;
                   reply.json({{"n", tallied}});
               });
    http.route(HttpRequest::Method::Get, QStringLiteral("/probe"),
               [&](const HttpRequest&, const HttpReply& reply) {
                   talliedAtProbe = tallied;
                   reply.json({{"probe", true}});
               });
    constexpr int kPeers = 8;
    // More than the server reads of a connection at a time.
    constexpr int kRequests = 400;
    QByteArray pipeline;
    for (int i = 0; i < kRequests; ++i) {
        pipeline +=
            RawHttpClient::request("GET", "/tally", {{"Host", "127.0.0.1"}, {"X-Pad", QByteArray(200, 'p')}});
    }
    std::vector<std::unique_ptr<RawHttpClient>> peers;
    for (int i = 0; i < kPeers; ++i) {
        peers.push_back(std::make_unique<RawHttpClient>(port));
    }
    RawHttpClient probe(port);
    ASSERT_TRUE(waitFor([&] { return http.connectionCount() == kPeers + 1; }));

    // Into the kernel with no turn of the event loop in between: the server finds them all at once.
    for (auto& peer : peers) {
        peer->socket().write(pipeline);
        peer->socket().flush();
    }
    probe.socket().write(get("/probe"));
    probe.socket().flush();
    const auto answer = probe.response();
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->json().value("probe").toBool());
    EXPECT_LE(talliedAtProbe, 2 * kPeers) << "of " << kPeers * kRequests << " pipelined requests";
    ASSERT_TRUE(waitFor([&] { return tallied == kPeers * kRequests; })) << "and theirs are all answered";
}
