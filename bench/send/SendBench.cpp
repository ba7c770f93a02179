// Text messages sent per second through the whole send line (factory, store writes, the line,
// the link, the server) over loopback, next to bare request round trips of the same interface,
// one at a time as the line sends them, in paired rounds (see PairedRounds.h). The last lines
// printed give every round and the low, median and high of both rates and of their ratio.
#include "CheckedBenchmarks.h"
#include "PairedRounds.h"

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
constexpr int kBatchesPerRound = 4;
constexpr int kRounds = 9; // per repetition; every repetition's rounds join the summary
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

PairedRounds g_rounds("send line", "raw round trips", "messages/s", "line/raw");
int g_rawCounter = 0;

// Seconds for kBatch raw requests of the send interface, each sent when the one before was
// answered, as the line sends; < 0 when a reply is missing or refuses the send.
double rawBatch() {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kBatch; ++i) {
        bool answered = false;
        bool accepted = false;
        ++g_rawCounter;
        RVUdpNetwork::shared().reqWithInterface(
            kSend,
            {{QStringLiteral("content"),
              QStringLiteral(R"({"type":"0","content":"raw %1"})").arg(g_rawCounter)},
             {QStringLiteral("pro_msg_id"), QStringLiteral("raw-%1").arg(g_rawCounter)}},
            [&](unsigned int status, int code, const QString&, const QVariant&) {
                answered = true;
                accepted = status == 0 && code == 0;
            });
        if (!pump([&] { return answered; }) || !accepted) {
            return -1;
        }
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

// Seconds for kBatch text messages made, stored and sent through the line, until the last is
// reported sent; < 0 when one is missing or failed.
double lineBatch(WQSendMessageManager& manager, Finished& finished) {
    auto& w = world();
    const int target = finished.sent + kBatch;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kBatch; ++i) {
        manager.sendMessage(
            RVMessageFactory::factoryAndInsertMessageWithMsgType(
                0, w.contact, QStringLiteral("line %1").arg(i), {}, {}, 0, 0, 0, {}, false, {}),
            1);
    }
    if (!pump([&] { return finished.sent >= target; }) || finished.failed > 0) {
        return -1;
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

// One round is kBatchesPerRound batches of each side, taken turn about (the side that starts
// alternates from round to round). The reported time is the line's per batch; the ratio of the
// round is the line's rate over the raw one's.
void BM_SendLineAgainstRawRoundTrips(benchmark::State& state) {
    if (!world().online.ok) {
        state.SkipWithError("the link did not sign in");
        return;
    }
    Finished finished;
    WQSendMessageManager manager;
    manager.addSendObserver(&finished);
    // A batch of each side that is not counted: the first messages prepare the statements and
    // the conversation's chat-list row that later ones reuse.
    if (lineBatch(manager, finished) < 0 || rawBatch() < 0) {
        state.SkipWithError("warm-up failed");
        return;
    }
    for (auto _ : state) {
        double lineSeconds = 0;
        double rawSeconds = 0;
        const bool lineFirst = g_rounds.size() % 2 == 0;
        for (int batch = 0; batch < 2 * kBatchesPerRound; ++batch) {
            const bool lineTurn = (batch % 2 == 0) == lineFirst;
            const double seconds = lineTurn ? lineBatch(manager, finished) : rawBatch();
            if (seconds < 0) {
                state.SkipWithError(lineTurn ? "messages not sent"
                                             : "a send was not answered or was refused");
                return;
            }
            (lineTurn ? lineSeconds : rawSeconds) += seconds;
        }
        const double items = double(kBatch * kBatchesPerRound);
        g_rounds.add(items / lineSeconds, items / rawSeconds);
        state.SetIterationTime(lineSeconds / kBatchesPerRound);
        state.counters["ratio"] += g_rounds.lastRatio();
    }
    state.counters["ratio"] /= double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_SendLineAgainstRawRoundTrips)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kRounds);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    world();
    const int status = checked_benchmarks::run(&argc, argv);
    g_rounds.print("text messages, one at a time (batches of 50)");
    return status;
}
