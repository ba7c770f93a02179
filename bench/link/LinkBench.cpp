// Request round trips and pushed messages per second over loopback, through the link and, for
// comparison, over a bare WebSocket speaking the same frames to the same server.
//
// Like with like: the server runs on its own thread for both; the bare socket, like the link's,
// lives on a thread of its own and is handed each request from the main thread, one call per
// request; a round trip counts when its answer is seen on the main thread (where the link's
// completions run), a push when it reaches the socket's thread (where the link's parser hook
// runs). The request frames of both sides are the same bytes.
//
// The two sides are measured in paired rounds (see PairedRounds.h); the last lines printed give
// every round and the low, median and high of both rates and of their ratio over all rounds,
// repetitions included. Google Benchmark's own lines give the link's time per batch.
#include "CheckedBenchmarks.h"
#include "PairedRounds.h"
#include "WorkerThread.h"

#include "CommandRegistry.h"
#include "Dispatch.h"
#include "LinkHub.h"
#include "PlatformServer.h"
#include "RVIMClientCallbackDelegate.h"
#include "RVIMClientManager.h"
#include "RVPushedTextReceiver.h"
#include "RVUdpConfig.h"
#include "RVUdpNetwork.h"
#include "ServerContext.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWebSocket>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>

namespace {

constexpr qint64 kUid = 10001;
constexpr qint64 kBareUid = kUid + 1; // another user, so pushes to one never reach the other
constexpr int kBatch = 100;
constexpr int kBatchesPerRound = 20;
constexpr int kRounds = 9; // per repetition; every repetition's rounds join the summary
constexpr int kWaitMs = 10000;

const QString kEchoCmd = QStringLiteral("bench.echo");
const QString kPushText =
    QStringLiteral(R"({"code":5,"gid":10002,"content":"{\"type\":0,\"content\":\"你好\"}"})");

// A count that any thread adds to and the main thread waits on, asleep in its event loop.
class Tally {
public:
    void add() {
        if (++m_count == m_wakeAt.load()) {
            dispatch::mainAsync([this] {
                if (m_loop) {
                    m_loop->quit();
                }
            });
        }
    }

    [[nodiscard]] int count() const { return m_count; }

    bool waitUntil(int target) {
        m_wakeAt = target;
        const QDeadlineTimer deadline(kWaitMs);
        while (m_count < target) {
            if (deadline.hasExpired()) {
                return false;
            }
            QEventLoop loop;
            m_loop = &loop;
            QTimer::singleShot(int(std::max<qint64>(1, deadline.remainingTime())), &loop, &QEventLoop::quit);
            loop.exec();
            m_loop = nullptr;
        }
        return true;
    }

private:
    std::atomic<int> m_count{0};
    std::atomic<int> m_wakeAt{-1};
    QEventLoop* m_loop = nullptr; // main thread only
};

// A bare WebSocket client: builds the link's frames from a template, recognises replies and
// pushes by their text, nothing more.
class BareClient {
public:
    BareClient(WorkerThread& thread, Tally& replies, Tally& pushes)
        : m_thread(thread), m_replies(replies), m_pushes(pushes) {}

    void connectAs(const QUrl& url, const QString& session) {
        m_thread.runAndWait([this, url] {
            m_socket = new QWebSocket();
            QObject::connect(m_socket, &QWebSocket::textMessageReceived, m_socket,
                             [this](const QString& text) { onFrame(text); });
            m_socket->open(url);
        });
        const QDeadlineTimer deadline(kWaitMs);
        bool open = false;
        while (!open && !deadline.hasExpired()) {
            m_thread.runAndWait([&] { open = m_socket->state() == QAbstractSocket::ConnectedState; });
            QThread::msleep(5);
        }
        m_thread.runAndWait([this, session] {
            m_socket->sendTextMessage(QStringLiteral(R"({"t":"hello","uid":%1,"cookie":"session_id=%2"})")
                                          .arg(kBareUid)
                                          .arg(session));
            m_socket->sendTextMessage(
                QStringLiteral(R"({"t":"login","record":{"uid":%1,"deviceid":"bench","token":"%2"}})")
                    .arg(kBareUid)
                    .arg(session));
        });
    }

    void close() {
        m_thread.runAndWait([this] { delete m_socket; });
    }

    // The frame the link sends for an echo request with parameter i.
    static QString requestFrame(int id, int i) {
        return QStringLiteral(R"({"cmd":"bench.echo","data":"{\n    \"i\": \"%1\"\n}\n","id":%2,"t":"req"})")
            .arg(i)
            .arg(id);
    }

    // Called on the main thread, one request at a time, as the link is called.
    void send(int i) {
        m_thread.run([this, frame = requestFrame(++m_lastId, i)] { m_socket->sendTextMessage(frame); });
    }

private:
    void onFrame(const QString& text) {
        if (text.endsWith(QLatin1String(R"("t":"reply"})"))) {
            dispatch::mainAsync([this] { m_replies.add(); });
        } else if (text.startsWith(QLatin1String(R"({"t":"push")"))) {
            m_pushes.add();
        }
    }

    WorkerThread& m_thread;
    Tally& m_replies;
    Tally& m_pushes;
    QWebSocket* m_socket = nullptr; // lives on m_thread
    int m_lastId = 0;               // main thread only
};

struct LinkCounter : RVIMClientCallbackDelegate, RVPushedTextReceiver {
    Tally* pushes = nullptr;
    std::atomic<bool> ok{false};
    void imClientDidOk() override { ok = true; }
    void receivedOnlineMessage(const QString&) override { pushes->add(); }
};

struct World {
    QTemporaryDir home;
    WorkerThread serverThread;
    WorkerThread bareThread;
    PlatformServer* server = nullptr; // lives on serverThread
    Tally linkReplies;
    Tally linkPushes;
    Tally bareReplies;
    Tally barePushes;
    LinkCounter counter;
    BareClient bare{bareThread, bareReplies, barePushes};
    int linkRequestsRefused = 0; // main thread only

    World() {
        qputenv("LANXU_HOME", home.path().toUtf8());
        QString linkSession;
        QString bareSession;
        serverThread.runAndWait([&] {
            server = new PlatformServer(PlatformServer::Options{QStringLiteral("demo"), {}});
            server->listen(0);
            server->commands().add(
                kEchoCmd, [](const CommandRequest& request) { return Envelope::ok(request.params); });
            linkSession = server->context().sessions.issue(kUid);
            bareSession = server->context().sessions.issue(kBareUid);
        });

        counter.pushes = &linkPushes;
        RVUdpConfig::configApp(9, 0);
        RVUdpConfig::setupServer(server->baseUrl());
        RVIMClientManager::shared().setCallbackDelegate(&counter);
        RVIMClientManager::shared().setPushReceiver(&counter);
        RVIMClientManager::shared().loginWithUid(int(kUid), linkSession);
        bare.connectAs(server->linkUrl(), bareSession);

        const QDeadlineTimer deadline(kWaitMs);
        while (!signedIn() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
    }

    ~World() {
        bare.close();
        serverThread.runAndWait([this] { delete server; });
    }

    bool signedIn() { return counter.ok && isOnline(kBareUid); }

    bool isOnline(qint64 uid) {
        bool online = false;
        serverThread.runAndWait([&] { online = server->context().link->isOnline(uid); });
        return online;
    }

    void pushBatch(qint64 uid) {
        serverThread.run([this, uid] {
            for (int i = 0; i < kBatch; ++i) {
                server->context().link->push(uid, kPushText);
            }
        });
    }
};

World* g_world = nullptr;

PairedRounds g_roundTrips("link", "bare WebSocket", "round trips/s", "link/bare");
PairedRounds g_pushes("link", "bare WebSocket", "pushes/s", "link/bare");

// Seconds for one batch of kBatch: send starts it, the tally says when it is done; < 0 when
// answers are missing.
double timeBatch(Tally& tally, const std::function<void()>& send) {
    const int target = tally.count() + kBatch;
    QElapsedTimer timer;
    timer.start();
    send();
    if (!tally.waitUntil(target)) {
        return -1;
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

struct Side {
    Tally& tally;
    std::function<void()> send;
};

// One round is kBatchesPerRound batches of each side, taken turn about (the side that starts
// alternates from round to round), so both sides see the same stretch of a busy machine. The
// reported time is the link's; the ratio of the round is the link's rate over the bare one's.
void runPairedRounds(benchmark::State& state, PairedRounds& rounds, const Side& link, const Side& bare) {
    if (!g_world->signedIn()) {
        state.SkipWithError("the link or the bare socket did not sign in");
        return;
    }
    // A batch of each side that is not counted: the first batches of a side set up what later
    // ones reuse (buffers, the server's session), which would tilt the first round.
    if (timeBatch(link.tally, link.send) < 0 || timeBatch(bare.tally, bare.send) < 0) {
        state.SkipWithError("answers missing");
        return;
    }
    for (auto _ : state) {
        double linkSeconds = 0;
        double bareSeconds = 0;
        const bool linkFirst = rounds.size() % 2 == 0;
        for (int batch = 0; batch < 2 * kBatchesPerRound; ++batch) {
            const bool linkTurn = (batch % 2 == 0) == linkFirst;
            const Side& side = linkTurn ? link : bare;
            const double seconds = timeBatch(side.tally, side.send);
            if (seconds < 0) {
                state.SkipWithError("answers missing");
                return;
            }
            (linkTurn ? linkSeconds : bareSeconds) += seconds;
        }
        const double items = double(kBatch * kBatchesPerRound);
        rounds.add(items / linkSeconds, items / bareSeconds);
        state.SetIterationTime(linkSeconds / kBatchesPerRound);
        state.counters["ratio"] += rounds.lastRatio();
    }
    if (g_world->linkRequestsRefused > 0) {
        state.SkipWithError("the link's requests were not all answered with the echo");
        return;
    }
    state.counters["ratio"] /= double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void sendLinkRequests() {
    auto& network = RVUdpNetwork::shared();
    World& world = *g_world;
    for (int i = 0; i < kBatch; ++i) {
        network.reqWithInterface(kEchoCmd, {{QStringLiteral("i"), QString::number(i)}},
                                 [&world](unsigned int status, int code, const QString&, const QVariant&) {
                                     world.linkRequestsRefused += status != 0 || code != 0;
                                     world.linkReplies.add();
                                 });
    }
}

void sendBareRequests() {
    for (int i = 0; i < kBatch; ++i) {
        g_world->bare.send(i);
    }
}

void BM_RequestRoundTrips(benchmark::State& state) {
    runPairedRounds(state, g_roundTrips, {g_world->linkReplies, sendLinkRequests},
                    {g_world->bareReplies, sendBareRequests});
}
BENCHMARK(BM_RequestRoundTrips)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRounds);

void BM_Pushes(benchmark::State& state) {
    runPairedRounds(state, g_pushes, {g_world->linkPushes, [] { g_world->pushBatch(kUid); }},
                    {g_world->barePushes, [] { g_world->pushBatch(kBareUid); }});
}
BENCHMARK(BM_Pushes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRounds);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    g_world = new World();
    const int status = checked_benchmarks::run(&argc, argv);
    g_roundTrips.print("request round trips (batches of 100 requests in flight)");
    g_pushes.print("pushes (batches of 100)");
    delete g_world;
    return status;
}
