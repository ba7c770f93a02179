// Text messages sent per second through the whole send line (factory, store writes, the line,
// the link, the server) over loopback, next to bare request round trips of the same interface,
// one at a time as the line sends them. "ratio_to_raw" is the line's rate over the bare rate.
#include "WQSendMessageManager.h"
#include "WQSendMessageManagerDelegate.h"

#include "PlatformServer.h"
#include "RVContactItem.h"
#include "RVDatabaseManager.h"
#include "RVIMClientCallbackDelegate.h"
#include "RVIMClientManager.h"
#include "RVMessageFactory.h"
#include "RVUdpConfig.h"
#include "RVUdpNetwork.h"
#include "ServerContext.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>

namespace {

constexpr int kUid = 10001;
constexpr qint64 kService = 90001;
constexpr int kBatch = 50;
const QString kSend = QStringLiteral("customer.visitor.msg.send");

bool pump(const std::function<bool()>& done, int timeoutMs = 20000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

struct Online : RVIMClientCallbackDelegate {
    std::atomic<bool> ok{false};
    void imClientDidOk() override { ok = true; }
};

struct Finished : WQSendMessageManagerDelegate {
    int sent = 0;
    int failed = 0;
    void sendMessageBeginSending(const QString&, int, bool) override {}
    void sendMessageFinishWithGuid(const QString&, qint64, qint64, int) override { ++sent; }
    void sendMessageFailWithGuid(const QString&, int) override { ++failed; }
};

struct World {
    QTemporaryDir home;
    PlatformServer server{PlatformServer::Options{QStringLiteral("demo"), {}}};
    Online online;
    RVContactItem contact;

    World() {
        qputenv("LANXU_HOME", home.path().toUtf8());
        server.listen(0);
        RVUdpConfig::configApp(9, 0);
        RVUdpConfig::setupServer(server.baseUrl());
        RVIMClientManager::shared().setCallbackDelegate(&online);
        RVIMClientManager::shared().loginWithUid(kUid, server.context().sessions.issue(kUid));
        pump([this] { return online.ok.load(); });
        RVDatabaseManager::openUserDatabaseForUid(kUid);
        contact.contactId = kService;
        contact.groupId = kService;
    }
};

World& world() {
    static World* instance = new World();
    return *instance;
}

double g_rawPerSecond = 0;

void BM_RawSendRoundTrips(benchmark::State& state) {
    world();
    int counter = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            bool answered = false;
            const QString content = QStringLiteral(R"({"type":"0","content":"raw %1"})").arg(counter);
            RVUdpNetwork::shared().reqWithInterface(
                kSend,
                {{QStringLiteral("content"), content},
                 {QStringLiteral("pro_msg_id"), QStringLiteral("raw-%1").arg(++counter)}},
                [&answered](unsigned int, int, const QString&, const QVariant&) { answered = true; });
            if (!pump([&] { return answered; })) {
                state.SkipWithError("reply missing");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    g_rawPerSecond = double(state.iterations() * kBatch) / (double(timer.nsecsElapsed()) / 1e9);
}
BENCHMARK(BM_RawSendRoundTrips)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SendLineTextMessages(benchmark::State& state) {
    auto& w = world();
    Finished finished;
    WQSendMessageManager manager;
    manager.setSendCommonMessageDelegate(&finished);
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        const int target = finished.sent + kBatch;
        for (int i = 0; i < kBatch; ++i) {
            manager.sendMessage(
                RVMessageFactory::factoryAndInsertMessageWithMsgType(
                    0, w.contact, QStringLiteral("line %1").arg(i), {}, {}, 0, 0, 0, {}, false, {}),
                1);
        }
        if (!pump([&] { return finished.sent >= target; }) || finished.failed > 0) {
            state.SkipWithError("messages not sent");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    const double perSecond = double(state.iterations() * kBatch) / (double(timer.nsecsElapsed()) / 1e9);
    if (g_rawPerSecond > 0) {
        state.counters["ratio_to_raw"] = perSecond / g_rawPerSecond;
    }
}
BENCHMARK(BM_SendLineTextMessages)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    world();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
