// What a server sends on the link is taken only as far as the link may go: a message past the
// bound ends that connection and fails the requests sent on it, an upgrade that does not finish
// is given up in time, a connection that stalls mid-frame is given up too (a read sent on it is
// asked again), and either way the link goes on with the next try.
#include "StandInLinkServer.h"

#include "Clock.h"
#include "ConfigApi.h"
#include "LinkConnection.h"
#include "RVUdpConfig.h"
#include "RVUdpNetwork.h"
#include "TestSupport.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>

using namespace testing_support;

namespace {

// What the system's socket buffers between the two ends take beyond what the client read.
constexpr qint64 kBufferSlack = 48 * 1024 * 1024;

struct LinkAnswer {
    bool done = false;
    unsigned int status = 99;
    int code = 99;
    QString msg;
};

class LinkBounds : public ::testing::Test {
protected:
    void SetUp() override {
        LinkConnection::setLogSink([this](const QString& line) {
            if (line.startsWith(QStringLiteral("link: reconnecting in"))) {
                ++plannedTries;
            }
            if (line.startsWith(QStringLiteral("link: disconnected"))) {
                std::lock_guard lock(endingsMutex);
                endings << line;
            }
        });
    }
    void TearDown() override {
        ConfigApi::setUid(0);
        ConfigApi::setServer(QUrl());
        LinkConnection::setLogSink(nullptr);
    }

    static std::shared_ptr<LinkAnswer> request(const QString& cmd = QStringLiteral("test.echo")) {
        auto answer = std::make_shared<LinkAnswer>();
        RVUdpNetwork::shared().reqWithInterface(
            cmd, {}, [answer](unsigned int status, int code, const QString& msg, const QVariant&) {
                *answer = LinkAnswer{true, status, code, msg};
            });
        return answer;
    }

    // Moves virtual time on in steps until the answer has come.
    static bool answeredWhileTimeMoves(const std::shared_ptr<LinkAnswer>& answer) {
        for (int step = 0; step < 70 && !answer->done; ++step) {
            waitFor([&] { return answer->done; }, 50);
            Clock::advance(0.5);
        }
        return waitFor([&] { return answer->done; });
    }

    TempHome home;
    StandInLinkServer server;
    std::atomic<int> plannedTries{0}; // the link's waits before a next try, as it logged them
    std::mutex endingsMutex;          // guards endings
    QStringList endings;              // the link's ends of connections, as it logged them
};

} // namespace

TEST_F(LinkBounds, AMessagePastTheBoundEndsTheConnectionAndFailsItsRequests) {
    using Mode = StandInLinkServer::Mode;
    const struct {
        const char* name;
        Mode mode;
    } rows[] = {
        {"one message a byte past the bound", Mode::OversizedMessage},
        {"a frame that announces far more", Mode::OversizedFrameHeader},
        {"fragments of one message without end", Mode::EndlessFragments},
    };
    RVUdpConfig::setupServer(server.baseUrl());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        server.setMode(row.mode);
        const qint64 writtenBefore = server.bytesWritten();
        const int closedBefore = server.closedConnections();
        // A read, which a connection that merely ended would ask again: the answer refused as too
        // large would only be refused again.
        const QString read = QStringLiteral("tamrino.goods.detail");
        const int askedBefore = server.requestsOf(read);
        const auto answer = request(read);
        ASSERT_TRUE(waitFor([&] { return answer->done; }));
        EXPECT_EQ(answer->status, 3u);
        EXPECT_EQ(answer->code, -1);
        EXPECT_EQ(answer->msg, RVUdpNetwork::kTimeoutText);
        // The link let the connection go instead of reading the rest.
        ASSERT_TRUE(waitFor([&] { return server.closedConnections() > closedBefore; }));
        EXPECT_LT(server.bytesWritten() - writtenBefore,
                  qint64(LinkConnection::kMaxIncomingBytes) + kBufferSlack);

        // The next try of the link is an ordinary one.
        server.setMode(Mode::Good);
        const auto next = request();
        ASSERT_TRUE(waitFor([&] { return next->done; }));
        EXPECT_EQ(next->status, 0u);
        EXPECT_EQ(next->msg, QStringLiteral("ok"));
        EXPECT_EQ(server.requestsOf(read), askedBefore + 1);
    }
}

TEST_F(LinkBounds, AnUpgradeRefusedOrNeverAnsweredIsGivenUpAndTheLinkTriesAgain) {
    using Mode = StandInLinkServer::Mode;
    VirtualTimeScope time;
    RVUdpConfig::setupServer(server.baseUrl());

    // A wrong Sec-WebSocket-Accept: the link lets the socket go at once.
    server.setMode(Mode::WrongAccept);
    const auto first = request();
    ASSERT_TRUE(waitFor([&] { return server.connections() == 1; }));
    ASSERT_TRUE(waitFor([&] { return server.closedConnections() == 1; }));

    // No answer at all: the link waits for the upgrade as long as its bound, and not longer.
    server.setMode(Mode::Silent);
    ASSERT_TRUE(waitFor([&] { return plannedTries == 1; }));
    Clock::advance(1); // the wait after a failed try
    ASSERT_TRUE(waitFor([&] { return server.connections() == 2; }));
    Clock::advance(LinkConnection::kHandshakeTimeoutSeconds - 0.1);
    processEvents();
    EXPECT_EQ(server.closedConnections(), 1);
    Clock::advance(0.2);
    ASSERT_TRUE(waitFor([&] { return server.closedConnections() == 2; }));
    // Meanwhile the request made before has had its time.
    ASSERT_TRUE(waitFor([&] { return first->done; }));
    EXPECT_EQ(first->msg, RVUdpNetwork::kTimeoutText);

    // The next try finds a working server.
    server.setMode(Mode::Good);
    const auto next = request();
    ASSERT_TRUE(answeredWhileTimeMoves(next));
    EXPECT_EQ(next->status, 0u);
    EXPECT_EQ(next->msg, QStringLiteral("ok"));
}

TEST_F(LinkBounds, ALongChineseTextGoesOutInOneFrame) {
    // Past Qt's 512 KiB frames, which a cut by bytes would end inside a character: a server that
    // checks UTF-8 frame by frame refuses that.
    QString text;
    while (text.toUtf8().size() <= 600 * 1000) {
        text += QStringLiteral("澜序通的长消息，一字不差地发出。");
    }
    RVUdpConfig::setupServer(server.baseUrl());
    auto answer = std::make_shared<LinkAnswer>();
    RVUdpNetwork::shared().reqWithInterface(
        QStringLiteral("test.echo"), {{QStringLiteral("text"), text}},
        [answer](unsigned int status, int code, const QString& msg, const QVariant&) {
            *answer = LinkAnswer{true, status, code, msg};
        });
    ASSERT_TRUE(waitFor([&] { return answer->done; }));
    EXPECT_EQ(answer->status, 0u) << answer->msg.toStdString();
    EXPECT_EQ(server.fragmentedMessages(), 0);
}

TEST_F(LinkBounds, AConnectionStalledMidReplyGivesWayAndOnlyAReadIsAskedAgain) {
    // Qt's WebSocket waits about 5 s of real time for the rest of a frame it has begun, then ends
    // the connection. A read changes nothing on the server, so the link reconnects at once (the
    // virtual clock does not move until the answer has come) and sends it again, and the caller
    // gets its answer; anything else might have been done already, so it fails, is not sent
    // twice, and the link comes back after its usual wait.
    VirtualTimeScope time;
    const struct {
        const char* cmd;
        bool read;
    } rows[] = {
        {"tamrino.goods.detail", true},
        {"customer.visitor.msg.send", false},
    };
    RVUdpConfig::setupServer(server.baseUrl());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.cmd);
        const QString cmd = QString::fromLatin1(row.cmd);
        server.setMode(StandInLinkServer::Mode::StallMidReply);
        const int connectionsBefore = server.connections();
        const auto answer = request(cmd);
        ASSERT_TRUE(waitFor([&] { return answer->done; }));
        if (row.read) {
            EXPECT_EQ(answer->status, 0u) << answer->msg.toStdString();
            EXPECT_EQ(answer->msg, QStringLiteral("ok"));
            EXPECT_EQ(server.requestsOf(cmd), 2);
            EXPECT_GT(server.connections(), connectionsBefore);
        } else {
            EXPECT_EQ(answer->status, 3u);
            EXPECT_EQ(answer->code, -1);
            EXPECT_EQ(answer->msg, RVUdpNetwork::kTimeoutText);
        }
        {
            std::lock_guard lock(endingsMutex);
            ASSERT_FALSE(endings.isEmpty());
            EXPECT_TRUE(endings.last().contains(QStringLiteral("Timeout when reading data from socket")))
                << endings.last().toStdString();
        }
        // The next connection answers as usual, and what failed was not sent again on it.
        const auto next = request();
        ASSERT_TRUE(answeredWhileTimeMoves(next));
        EXPECT_EQ(next->status, 0u);
        EXPECT_EQ(server.requestsOf(cmd), row.read ? 2 : 1);
    }
}

TEST_F(LinkBounds, AReadKeptForTheNextConnectionFailsWhenTheLinksSettingsChangeFirst) {
    // The link's next connection never finishes its upgrade: its time-out is on the virtual
    // clock, which does not move until later. Qt's wait for the rest of a frame is real time.
    VirtualTimeScope time;
    const QString read = QStringLiteral("tamrino.goods.detail");
    RVUdpConfig::setupServer(server.baseUrl());
    server.setMode(StandInLinkServer::Mode::StallMidReply);
    const auto answer = request(read);
    ASSERT_TRUE(waitFor([&] { return server.requestsOf(read) == 1; }));
    server.setMode(StandInLinkServer::Mode::Silent);
    ASSERT_TRUE(waitFor([&] { return server.connections() == 2; }));
    // Another user signs in before the link is back: what the first one asked is not asked for it.
    ConfigApi::setUid(10002);
    ASSERT_TRUE(waitFor([&] { return answer->done; }));
    EXPECT_EQ(answer->status, 3u);
    EXPECT_EQ(answer->msg, RVUdpNetwork::kTimeoutText);
    // The upgrade is given up in time, and the try after it finds a working server.
    server.setMode(StandInLinkServer::Mode::Good);
    Clock::advance(LinkConnection::kHandshakeTimeoutSeconds);
    const auto next = request();
    ASSERT_TRUE(answeredWhileTimeMoves(next));
    EXPECT_EQ(next->status, 0u);
    EXPECT_EQ(server.requestsOf(read), 1);
}

TEST_F(LinkBounds, AReadOnAConnectionClosedAsReplacedFailsAtOnce) {
    // The link does not come back after that close: a read kept for it would only wait for its
    // time-out, which this clock never reaches.
    VirtualTimeScope time;
    const QString read = QStringLiteral("tamrino.goods.detail");
    RVUdpConfig::setupServer(server.baseUrl());
    LinkConnection::shared().login(QStringLiteral(R"({"uid":10001})"));
    server.setMode(StandInLinkServer::Mode::CloseAsReplaced);
    const auto answer = request(read);
    ASSERT_TRUE(waitFor([&] { return answer->done; }));
    EXPECT_EQ(answer->status, 3u);
    EXPECT_EQ(answer->msg, RVUdpNetwork::kTimeoutText);
    EXPECT_EQ(server.requestsOf(read), 1);
}
