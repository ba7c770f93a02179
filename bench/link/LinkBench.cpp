// Request round trips and pushed messages per second over loopback, through the link and, for
// comparison, over a bare WebSocket speaking the same frames to the same server.
//
// Like with like: the server runs on its own thread for both; the bare socket, like the link's,
// lives on a thread of its own and is handed each request from the main thread, one call per
// request; a round trip counts when its answer is seen on the main thread (where the link's
// completions run), a push when it reaches the socket's thread (where the link's parser hook
// runs). The request frames of both sides are the same bytes.
//
// The last lines printed give, for each pair, the best batch of each side and their ratio, so a
// busy machine disturbs the ratio less; Google Benchmark's own lines give the means.
#include "CommandRegistry.h"
#include "Dispatch.h"
#include "LinkHub.h"
#include "PlatformServer.h"
#include "RVIMClientCallbackDelegate.h"
#include "RVIMClientManager.h"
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
#include <cstdio>

namespace {

constexpr qint64 kUid = 10001;
constexpr qint64 kBareUid = kUid + 1; // another user, so pushes to one never reach the other
constexpr int kBatch = 100;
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

// Runs a QObject on a thread of its own and calls into it there.
class WorkerThread {
public:
    WorkerThread() {
        m_context.moveToThread(&m_thread);
        m_thread.start();
    }
    ~WorkerThread() {
        m_thread.quit();
        m_thread.wait();
    }
    void runAndWait(const std::function<void()>& fn) {
        QMetaObject::invokeMethod(&m_context, fn, Qt::BlockingQueuedConnection);
    }
    void run(std::function<void()> fn) { QMetaObject::invokeMethod(&m_context, std::move(fn)); }

private:
    QThread m_thread;
    QObject m_context;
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

struct LinkCounter : RVIMClientCallbackDelegate {
    Tally* pushes = nullptr;
    std::atomic<bool> ok{false};
    void imClientDidOk() override { ok = true; }
    void imClientDidReceiveMessage(const QString&) override { pushes->add(); }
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
        RVIMClientManager::shared().loginWithUid(int(kUid), linkSession);
        bare.connectAs(server->linkUrl(), bareSession);

        const QDeadlineTimer deadline(kWaitMs);
        while (!(counter.ok && isOnline(kBareUid)) && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
    }

    ~World() {
        bare.close();
        serverThread.runAndWait([this] { delete server; });
    }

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

// The shortest batch of the last run of each benchmark.
struct BestBatch {
    double seconds = 0;
    void reset() { seconds = 0; }
    void offer(double batchSeconds) {
        if (seconds == 0 || batchSeconds < seconds) {
            seconds = batchSeconds;
        }
    }
    [[nodiscard]] double perSecond() const { return seconds > 0 ? kBatch / seconds : 0; }
};

BestBatch g_linkRoundTrips;
BestBatch g_bareRoundTrips;
BestBatch g_linkPushes;
BestBatch g_barePushes;

// Times batches of kBatch: send starts one, the tally says when it is done.
void runBatches(benchmark::State& state, BestBatch& best, Tally& tally, const std::function<void()>& send) {
    best.reset();
    QElapsedTimer timer;
    for (auto _ : state) {
        const int target = tally.count() + kBatch;
        timer.start();
        send();
        if (!tally.waitUntil(target)) {
            state.SkipWithError("answers missing");
            break;
        }
        best.offer(double(timer.nsecsElapsed()) / 1e9);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_LinkRequestRoundTrips(benchmark::State& state) {
    auto& network = RVUdpNetwork::shared();
    Tally& tally = g_world->linkReplies;
    runBatches(state, g_linkRoundTrips, tally, [&] {
        for (int i = 0; i < kBatch; ++i) {
            network.reqWithInterface(
                kEchoCmd, {{QStringLiteral("i"), QString::number(i)}},
                [&tally](unsigned int, int, const QString&, const QVariant&) { tally.add(); });
        }
    });
}
BENCHMARK(BM_LinkRequestRoundTrips)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareWebSocketRoundTrips(benchmark::State& state) {
    runBatches(state, g_bareRoundTrips, g_world->bareReplies, [] {
        for (int i = 0; i < kBatch; ++i) {
            g_world->bare.send(i);
        }
    });
}
BENCHMARK(BM_BareWebSocketRoundTrips)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LinkPushesToParserHook(benchmark::State& state) {
    runBatches(state, g_linkPushes, g_world->linkPushes, [] { g_world->pushBatch(kUid); });
}
BENCHMARK(BM_LinkPushesToParserHook)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareWebSocketPushes(benchmark::State& state) {
    runBatches(state, g_barePushes, g_world->barePushes, [] { g_world->pushBatch(kBareUid); });
}
BENCHMARK(BM_BareWebSocketPushes)->Unit(benchmark::kMillisecond)->UseRealTime();

void printPair(const char* what, const BestBatch& link, const BestBatch& bare) {
    if (link.perSecond() > 0 && bare.perSecond() > 0) {
        std::printf("%s (best batch of %d): link %.1fk/s, bare WebSocket %.1fk/s, ratio link/bare %.2f\n",
                    what, kBatch, link.perSecond() / 1000, bare.perSecond() / 1000,
                    link.perSecond() / bare.perSecond());
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    g_world = new World();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printPair("request round trips", g_linkRoundTrips, g_bareRoundTrips);
    printPair("pushes", g_linkPushes, g_barePushes);
    delete g_world;
    return 0;
}
