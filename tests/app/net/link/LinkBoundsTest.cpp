// What a server sends on the link is taken only as far as the link may go: a message past the
// bound ends that connection and fails the requests sent on it, an upgrade that does not finish
// is given up in time, and either way the link goes on with the next try.
#include "StandInLinkServer.h"

#include "Clock.h"
#include "ConfigApi.h"
#include "LinkConnection.h"
#include "RVUdpConfig.h"
#include "RVUdpNetwork.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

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
        });
    }
    void TearDown() override {
        ConfigApi::setServer(QUrl());
        LinkConnection::setLogSink(nullptr);
    }

    static std::shared_ptr<LinkAnswer> request() {
        auto answer = std::make_shared<LinkAnswer>();
        RVUdpNetwork::shared().reqWithInterface(
            QStringLiteral("test.echo"), {},
            [answer](unsigned int status, int code, const QString& msg, const QVariant&) {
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
        const auto answer = request();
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
