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
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

using testing_support::processEvents;
using testing_support::TempHome;
using testing_support::waitFor;
using testing_support::writeFile;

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

namespace {

// A download through its own session, its result handed to the main thread.
struct DownloadRun {
    explicit DownloadRun(const QString& folder)
        : session([this](quint64, RVHttpTaskResult done) {
              QMetaObject::invokeMethod(QCoreApplication::instance(), [this, done] { result = done; });
          }) {
        spec.taskId = 1;
        spec.downloadTarget = folder + QStringLiteral("/file.bin");
        spec.resumeDataPath = folder + QStringLiteral("/resume");
        spec.downloadProgress = [this](const RVProgress& progress) {
            received = progress.completedUnitCount;
        };
    }
    // What an attempt paused after four bytes keeps for the request's address.
    void keepAPausedAttempt() {
        writeFile(RVResumeData::partialFilePath(spec.resumeDataPath), "kept");
        writeFile(spec.resumeDataPath, RVResumeData{spec.request.url().toString(), 4, "\"v1\""}.toBytes());
    }
    void expectStoppedWith(int code) {
        ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
        ASSERT_TRUE(result->error.has_value());
        EXPECT_EQ(result->error->domain, RVNetworkErrorDomainRequest);
        EXPECT_EQ(result->error->code, code);
        EXPECT_TRUE(result->downloadedFile.isEmpty());
        EXPECT_FALSE(QFile::exists(spec.downloadTarget));
        EXPECT_FALSE(QFile::exists(RVResumeData::partialFilePath(spec.resumeDataPath)));
        EXPECT_FALSE(QFile::exists(spec.resumeDataPath));
    }

    std::optional<RVHttpTaskResult> result;
    std::atomic<qint64> received{0};
    RVHttpTaskSpec spec;
    RVHttpSession session;
};

} // namespace

// A download bound by the size its caller expects: an answer that states more is refused by its
// head, one that states nothing is cut as it passes the bound, and nothing of either stays.
TEST_F(HttpAnswerBounds, ADownloadPastTheSizeItsCallerExpectsIsStoppedAndRemoved) {
    constexpr qint64 kBound = 64 * 1024;
    struct Row {
        const char* name;
        HttpTestServer::Reply reply;
    };
    const Row rows[] = {
        {"states three thousand million bytes and sends on",
         {200, {{"Content-Length", "3000000000"}}, {}, -1, false, kOffered}},
        {"states a byte past the bound", {200, {}, QByteArray(kBound + 1, 'x')}},
        {"chunked without end", {200, {}, {}, -1, false, kOffered, 0, true}},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = QStringLiteral("/file%1").arg(++n);
        server.on(path, [reply = row.reply](const HttpTestServer::Request&) { return reply; });
        const qint64 writtenBefore = server.bytesWritten();
        const int closedBefore = server.closedConnections();
        DownloadRun run(home.path());
        run.spec.request = QNetworkRequest(server.url(path));
        run.spec.maxBodyBytes = kBound;
        run.session.startTask(run.spec);
        run.expectStoppedWith(RVNetworkErrorDownloadTooLarge);
        if (row.reply.streamBytes > 0) {
            // The client let the connection go instead of reading the rest.
            ASSERT_TRUE(waitFor([&] { return server.closedConnections() > closedBefore; }));
            EXPECT_LT(server.bytesWritten() - writtenBefore, kBound + kBufferSlack);
        }
    }

    // Within the bound, it lands.
    server.on(QStringLiteral("/fits"), [](const HttpTestServer::Request&) {
        return HttpTestServer::Reply{200, {}, QByteArray(kBound, 'x')};
    });
    DownloadRun fits(home.path());
    fits.spec.request = QNetworkRequest(server.url(QStringLiteral("/fits")));
    fits.spec.maxBodyBytes = kBound;
    fits.session.startTask(fits.spec);
    ASSERT_TRUE(waitFor([&] { return fits.result.has_value(); }));
    EXPECT_FALSE(fits.result->error.has_value());
    EXPECT_EQ(QFileInfo(fits.spec.downloadTarget).size(), kBound);
}

// A download that moves keeps going; once it brings less than the floor in the watched time it
// stops, and what it wrote goes.
TEST_F(HttpAnswerBounds, ADownloadThatStopsMovingIsStoppedAndItsBytesRemoved) {
    VirtualTimeScope time;
    constexpr qint64 kSent = RVHttpSession::kStallBytes + 4096;
    server.on(QStringLiteral("/held"), [](const HttpTestServer::Request&) {
        return HttpTestServer::Reply{200, {{"Content-Length", "1000000"}}, QByteArray(kSent, 'x'), kSent};
    });
    const int pendingBefore = Clock::pendingCount();
    DownloadRun run(home.path());
    run.spec.request = QNetworkRequest(server.url(QStringLiteral("/held")));
    run.session.startTask(run.spec);
    ASSERT_TRUE(waitFor([&] { return run.received == kSent; }));
    Clock::advance(RVHttpSession::kStallSeconds + 0.1);
    // The first look found it moving and set the next.
    ASSERT_TRUE(waitFor([&] { return Clock::pendingCount() == pendingBefore + 1; }));
    processEvents();
    EXPECT_FALSE(run.result.has_value()) << "it moved enough in the first look";
    EXPECT_TRUE(QFile::exists(RVResumeData::partialFilePath(run.spec.resumeDataPath)));
    Clock::advance(RVHttpSession::kStallSeconds);
    run.expectStoppedWith(RVNetworkErrorDownloadStalled);
    EXPECT_EQ(run.result->error->localizedDescription, RVHttpSession::kStalledText);

    // A trickle does not count as moving.
    server.on(QStringLiteral("/drip"), [](const HttpTestServer::Request&) {
        return HttpTestServer::Reply{200, {{"Content-Length", "100000"}}, "x", -1, false, 99999, 20};
    });
    DownloadRun drip(home.path());
    drip.spec.request = QNetworkRequest(server.url(QStringLiteral("/drip")));
    drip.session.startTask(drip.spec);
    ASSERT_TRUE(waitFor([&] { return drip.received > 2; }));
    ASSERT_EQ(Clock::pendingCount(), pendingBefore + 1);
    Clock::advance(RVHttpSession::kStallSeconds + 0.1);
    drip.expectStoppedWith(RVNetworkErrorDownloadStalled);
}

// A download whose address leads round in circles, or away from http(s), fails as one the layer
// stopped itself, and what was kept of an earlier attempt goes with it.
TEST_F(HttpAnswerBounds, ADownloadWhoseRedirectsCannotBeFollowedStopsAndItsBytesAreRemoved) {
    const auto redirect = [this](const QString& path, const QByteArray& location) {
        server.on(path, [location](const HttpTestServer::Request&) {
            return HttpTestServer::Reply{302, {{"Location", location}}, {}};
        });
    };
    redirect(QStringLiteral("/loop"), "/loop");
    redirect(QStringLiteral("/to-ftp"), "ftp://127.0.0.1/file.bin");
    redirect(QStringLiteral("/to-file"), "file:///etc/hostname");
    for (const QString& path :
         {QStringLiteral("/loop"), QStringLiteral("/to-ftp"), QStringLiteral("/to-file")}) {
        SCOPED_TRACE(path.toStdString());
        DownloadRun run(home.path());
        run.spec.request = QNetworkRequest(server.url(path));
        run.keepAPausedAttempt();
        run.session.startTask(run.spec);
        run.expectStoppedWith(RVNetworkErrorDownloadRedirectRefused);
        EXPECT_EQ(run.result->error->localizedDescription, RVHttpSession::kRedirectRefusedText);
    }
}

// A download answered with an error status fails with it, and what was kept of an earlier attempt
// goes with it: the server no longer serves the file those bytes began.
TEST_F(HttpAnswerBounds, ADownloadAnsweredWithAnErrorStatusRemovesWhatWasKept) {
    for (const int status : {404, 410, 500, 503}) {
        SCOPED_TRACE(status);
        const QString path = QStringLiteral("/status%1").arg(status);
        server.on(path, [status](const HttpTestServer::Request&) {
            return HttpTestServer::Reply{status, {}, "<html>no</html>"};
        });
        DownloadRun run(home.path());
        run.spec.request = QNetworkRequest(server.url(path));
        run.keepAPausedAttempt();
        run.session.startTask(run.spec);
        ASSERT_TRUE(waitFor([&] { return run.result.has_value(); }));
        ASSERT_TRUE(run.result->error.has_value());
        EXPECT_EQ(run.result->error->domain, RVNetworkErrorDomainHttpStatus);
        EXPECT_EQ(run.result->error->code, status);
        EXPECT_FALSE(QFile::exists(run.spec.downloadTarget));
        EXPECT_FALSE(QFile::exists(RVResumeData::partialFilePath(run.spec.resumeDataPath)));
        EXPECT_FALSE(QFile::exists(run.spec.resumeDataPath));
    }
}
