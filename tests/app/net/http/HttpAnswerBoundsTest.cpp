// What a server sends back is taken only as far as the answer may go, in size and in time: past
// that the request fails as a failed request does, nothing more of it is read, and the next
// request goes through.
#include "HttpTestServer.h"

#include "RVHttpSession.h"
#include "RVNetwork.h"
#include "RVResumeData.h"

#include "Clock.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <optional>

using testing_support::processEvents;
using testing_support::TempHome;
using testing_support::waitFor;

namespace {

constexpr qint64 kMiB = 1024 * 1024;
// What a hostile answer offers at most: far past every bound, so a client that took it all shows.
constexpr qint64 kOffered = 160 * kMiB;
// What the system's socket buffers between the two ends take beyond what the client read.
constexpr qint64 kBufferSlack = 48 * kMiB;

struct CallOutcome {
    bool done = false;
    bool status = false;
    int code = 0;
    QString msg;
};

class HttpAnswerBounds : public ::testing::Test {
protected:
    void SetUp() override {
        RVNetwork::setupServer(server.url(QStringLiteral("/")));
        server.on(QStringLiteral("/api"), [this](const HttpTestServer::Request&) {
            std::lock_guard lock(replyMutex);
            return std::exchange(next, {}).value_or(HttpTestServer::Reply{200, {}, kOkBody});
        });
    }
    void TearDown() override { RVNetwork::setupServer(QUrl()); }

    void answerNextWith(HttpTestServer::Reply reply) {
        std::lock_guard lock(replyMutex);
        next = std::move(reply);
    }

    static std::shared_ptr<CallOutcome> call() {
        auto answer = std::make_shared<CallOutcome>();
        RVNetwork::reqWithMethod(QStringLiteral("customer.getSellerCustomerGroupList"), {}, true,
                                 [answer](bool status, int code, const QString& msg, const QVariant&) {
                                     *answer = CallOutcome{true, status, code, msg};
                                 });
        return answer;
    }

    // A call answered as it should be: the layer still works.
    static void expectAWorkingCall() {
        const auto answer = call();
        ASSERT_TRUE(waitFor([&] { return answer->done; }));
        EXPECT_TRUE(answer->status);
        EXPECT_EQ(answer->code, 0);
        EXPECT_EQ(answer->msg, QStringLiteral("ok"));
    }

    inline static const QByteArray kOkBody = R"({"code":0,"msg":"ok","data":{}})";

    TempHome home;
    HttpTestServer server;
    std::mutex replyMutex; // guards next
    std::optional<HttpTestServer::Reply> next;
};

// An envelope of exactly that many bytes, whole and well formed.
QByteArray envelopeOfSize(qint64 size) {
    const QByteArray head = R"({"code":0,"msg":"ok","data":")";
    const QByteArray tail = R"("})";
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

} // namespace

TEST_F(HttpAnswerBounds, AnAnswerPastTheBoundFailsTheCallAndIsNotReadFurther) {
    struct Row {
        const char* name;
        HttpTestServer::Reply reply;
    };
    const Row rows[] = {
        {"announces two thousand million bytes and sends on",
         {200, {{"Content-Length", "2000000000"}}, {}, -1, false, kOffered}},
        {"chunked without end", {200, {}, {}, -1, false, kOffered, 0, true}},
        {"a whole envelope a byte past the bound",
         {200, {}, envelopeOfSize(RVHttpSession::kMaxAnswerBytes + 1)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const qint64 writtenBefore = server.bytesWritten();
        const int closedBefore = server.closedConnections();
        answerNextWith(row.reply);
        const auto answer = call();
        ASSERT_TRUE(waitFor([&] { return answer->done; }));
        EXPECT_FALSE(answer->status);
        EXPECT_EQ(answer->code, -1);
        EXPECT_EQ(answer->msg, RVNetwork::kRequestFailedText);
        // The client let the connection go instead of reading the rest.
        ASSERT_TRUE(waitFor([&] { return server.closedConnections() > closedBefore; }));
        EXPECT_LT(server.bytesWritten() - writtenBefore, RVHttpSession::kMaxAnswerBytes + kBufferSlack);
        expectAWorkingCall();
    }
}

TEST_F(HttpAnswerBounds, AnAnswerJustWithinTheBoundIsRead) {
    answerNextWith({200, {}, envelopeOfSize(RVHttpSession::kMaxAnswerBytes)});
    const auto answer = call();
    ASSERT_TRUE(waitFor([&] { return answer->done; }));
    EXPECT_TRUE(answer->status);
    EXPECT_EQ(answer->code, 0);
}

// A trickle keeps the transfer's own time-out from ever firing; the answer's time ends it.
TEST_F(HttpAnswerBounds, AnAnswerThatTricklesFailsWhenItsTimeIsUp) {
    VirtualTimeScope time;
    answerNextWith({200, {{"Content-Length", "100000"}}, "{", -1, false, 99999, 100});
    const auto answer = call();
    ASSERT_TRUE(waitFor([&] { return !server.requestsFor(QStringLiteral("/api")).empty(); }));
    Clock::advance(RVHttpSession::kMaxAnswerSeconds - 0.1);
    processEvents();
    EXPECT_FALSE(answer->done);
    Clock::advance(0.2);
    ASSERT_TRUE(waitFor([&] { return answer->done; }));
    EXPECT_FALSE(answer->status);
    EXPECT_EQ(answer->code, -1);
    EXPECT_EQ(answer->msg, RVNetwork::kRequestFailedText);
    expectAWorkingCall();
}

// A download that states no length stops at its bound, and nothing of it stays on disk.
TEST_F(HttpAnswerBounds, ADownloadWithoutAStatedLengthStopsAtItsBound) {
    constexpr qint64 kBound = 4 * kMiB;
    server.on(QStringLiteral("/file"), [](const HttpTestServer::Request&) {
        return HttpTestServer::Reply{200, {}, {}, -1, false, kOffered, 0, true};
    });
    std::optional<RVHttpTaskResult> result;
    RVHttpSession session([&result](quint64, RVHttpTaskResult done) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [&result, done] { result = done; });
    });
    RVHttpTaskSpec spec;
    spec.taskId = 1;
    spec.request = QNetworkRequest(server.url(QStringLiteral("/file")));
    spec.downloadTarget = home.path() + QStringLiteral("/file.bin");
    spec.resumeDataPath = home.path() + QStringLiteral("/resume");
    spec.maxBodyBytes = kBound;
    session.startTask(spec);
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    ASSERT_TRUE(result->error.has_value());
    EXPECT_EQ(result->error->localizedDescription, RVHttpSession::kTooLongText);
    EXPECT_TRUE(result->downloadedFile.isEmpty());
    EXPECT_FALSE(QFile::exists(spec.downloadTarget));
    EXPECT_FALSE(QFile::exists(RVResumeData::partialFilePath(spec.resumeDataPath)));
    EXPECT_FALSE(QFile::exists(spec.resumeDataPath));
    ASSERT_TRUE(waitFor([&] { return server.closedConnections() > 0; }));
    EXPECT_LT(server.bytesWritten(), kBound + kBufferSlack);
}

// A finished or cancelled request takes its answer's time with it: a burst leaves nothing waiting.
TEST_F(HttpAnswerBounds, AnEndedRequestLeavesNoTimeRunning) {
    VirtualTimeScope time;
    const int pendingBefore = Clock::pendingCount();
    std::mutex doneMutex; // guards done
    int done = 0;
    RVHttpSession session([&](quint64, RVHttpTaskResult) {
        std::lock_guard lock(doneMutex);
        ++done;
    });
    constexpr int kRequests = 20;
    for (int i = 1; i <= kRequests; ++i) {
        RVHttpTaskSpec spec;
        spec.taskId = quint64(i);
        spec.request = QNetworkRequest(server.url(QStringLiteral("/api")));
        session.startTask(spec);
    }
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard lock(doneMutex);
        return done == kRequests;
    }));
    EXPECT_EQ(Clock::pendingCount(), pendingBefore);

    // One that never answers, cancelled while it waits.
    server.on(QStringLiteral("/stall"), [](const HttpTestServer::Request&) {
        return HttpTestServer::Reply{200, {{"Content-Length", "100"}}, "{", -1, false, 0, 0};
    });
    RVHttpTaskSpec stalled;
    stalled.taskId = kRequests + 1;
    stalled.request = QNetworkRequest(server.url(QStringLiteral("/stall")));
    session.startTask(stalled);
    ASSERT_TRUE(waitFor([&] { return Clock::pendingCount() == pendingBefore + 1; }));
    session.cancelTask(stalled.taskId);
    EXPECT_TRUE(waitFor([&] { return Clock::pendingCount() == pendingBefore; }));
}
