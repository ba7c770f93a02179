// Request round trips and pushed messages per second over loopback, through the link and, for
// comparison, over a bare WebSocket speaking the same frames to the same server.
#include "CommandRegistry.h"
#include "LinkHub.h"
#include "PlatformServer.h"
#include "RVIMClientCallbackDelegate.h"
#include "RVIMClientManager.h"
#include "RVUdpConfig.h"
#include "RVUdpNetwork.h"
#include "ServerContext.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QWebSocket>

#include <benchmark/benchmark.h>

#include <atomic>

namespace {

constexpr qint64 kUid = 10001;
constexpr int kBatch = 100;

bool pump(const std::function<bool()>& done, int timeoutMs = 10000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

struct Counter : RVIMClientCallbackDelegate {
    std::atomic<int> messages{0};
    std::atomic<bool> ok{false};
    void imClientDidOk() override { ok = true; }
    void imClientDidReceiveMessage(const QString&) override { ++messages; }
};

struct World {
    QTemporaryDir home;
    PlatformServer server{PlatformServer::Options{QStringLiteral("demo"), {}}};
    Counter counter;
    QWebSocket raw;
    std::atomic<int> rawReplies{0};
    std::atomic<int> rawPushes{0};

    World() {
        qputenv("LANXU_HOME", home.path().toUtf8());
        server.listen(0);
        server.commands().add(QStringLiteral("bench.echo"),
                              [](const CommandRequest& request) { return Envelope::ok(request.params); });
        RVUdpConfig::configApp(9, 0);
        RVUdpConfig::setupServer(server.baseUrl());
        RVIMClientManager::shared().setCallbackDelegate(&counter);
        const QString session = server.context().sessions.issue(kUid);
        RVIMClientManager::shared().loginWithUid(int(kUid), session);
        pump([this] { return counter.ok.load(); });

        QObject::connect(&raw, &QWebSocket::textMessageReceived, [this](const QString& text) {
            if (text.startsWith(QLatin1String("{\"data\"")) ||
                text.contains(QLatin1String("\"t\":\"reply\""))) {
                ++rawReplies;
            } else {
                ++rawPushes;
            }
        });
        raw.open(server.linkUrl());
        pump([this] { return raw.state() == QAbstractSocket::ConnectedState; });
        // A second device of another user, so pushes to it do not reach the link client.
        const QString other = server.context().sessions.issue(kUid + 1);
        raw.sendTextMessage(
            QStringLiteral(R"({"t":"hello","uid":%1,"cookie":"session_id=%2"})").arg(kUid + 1).arg(other));
        raw.sendTextMessage(
            QStringLiteral(R"({"t":"login","record":{"uid":%1,"deviceid":"bench","token":"%2"}})")
                .arg(kUid + 1)
                .arg(other));
        pump([this] { return server.context().link->isOnline(kUid + 1); });
    }
};

World& world() {
    static World* instance = new World();
    return *instance;
}

void BM_LinkRequestRoundTrips(benchmark::State& state) {
    auto& network = RVUdpNetwork::shared();
    for (auto _ : state) {
        int answered = 0;
        for (int i = 0; i < kBatch; ++i) {
            network.reqWithInterface(
                QStringLiteral("bench.echo"), {{QStringLiteral("i"), QString::number(i)}},
                [&answered](unsigned int, int, const QString&, const QVariant&) { ++answered; });
        }
        if (!pump([&] { return answered == kBatch; })) {
            state.SkipWithError("replies missing");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_LinkRequestRoundTrips)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawWebSocketRoundTrips(benchmark::State& state) {
    auto& w = world();
    int id = 0;
    for (auto _ : state) {
        const int target = w.rawReplies + kBatch;
        for (int i = 0; i < kBatch; ++i) {
            w.raw.sendTextMessage(
                QStringLiteral(R"({"t":"req","id":%1,"cmd":"bench.echo","data":"{\n    \"i\": \"%2\"\n}\n"})")
                    .arg(++id)
                    .arg(i));
        }
        if (!pump([&] { return w.rawReplies >= target; })) {
            state.SkipWithError("replies missing");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_RawWebSocketRoundTrips)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LinkPushesToParserHook(benchmark::State& state) {
    auto& w = world();
    const QString text =
        QStringLiteral(R"({"code":5,"gid":10002,"content":"{\"type\":0,\"content\":\"你好\"}"})");
    for (auto _ : state) {
        const int target = w.counter.messages + kBatch;
        for (int i = 0; i < kBatch; ++i) {
            w.server.context().link->push(kUid, text);
        }
        if (!pump([&] { return w.counter.messages >= target; })) {
            state.SkipWithError("pushes missing");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_LinkPushesToParserHook)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawWebSocketPushes(benchmark::State& state) {
    auto& w = world();
    const QString text =
        QStringLiteral(R"({"code":5,"gid":10002,"content":"{\"type\":0,\"content\":\"你好\"}"})");
    for (auto _ : state) {
        const int target = w.rawPushes + kBatch;
        for (int i = 0; i < kBatch; ++i) {
            w.server.context().link->push(kUid + 1, text);
        }
        if (!pump([&] { return w.rawPushes >= target; })) {
            state.SkipWithError("pushes missing");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_RawWebSocketPushes)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    world();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
