// Pushed chat messages through the parser into the store, against the store's batch insert of
// the same rows: the parser's own cost per message (decode, duplicate look-up, insert, chat-list
// row, notification) with its pause switched off, and the pause-bound rate with it on.
#include "RVDatabaseManager.h"
#include "RVMessageDBHelper.h"
#include "RVMessageItem.h"
#include "RVMessageParserManager.h"
#include "RVPushedMessageDecoder.h"

#include "Paths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kMessages = 10'000;
constexpr int kPausedMessages = 40;
constexpr qint64 kPeer = 90001;

// The best round of each, so that a busy machine disturbs the ratio less.
struct Rates {
    double parser = 0;
    double batch = 0;
};
Rates g_rates;

QString pushedText(const QString& guid, qint64 msgid) {
    const QJsonObject content{
        {"type", 0}, {"content", QStringLiteral("第%1条消息，内容长度接近一条普通的聊天文字。").arg(msgid)}};
    const QJsonObject item{
        {"code", 5},
        {"gid", kPeer},
        {"guid", kPeer},
        {"promsgid", guid},
        {"msgid", QString::number(msgid)},
        {"time", 1'700'000'000 + msgid},
        {"version", msgid},
        {"state", 0},
        {"read_state", 0},
        {"content", QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact))}};
    return QString::fromUtf8(QJsonDocument(item).toJson(QJsonDocument::Compact));
}

QStringList texts(const QString& prefix, int count, qint64 firstMsgid) {
    QStringList list;
    for (int i = 0; i < count; ++i) {
        list << pushedText(prefix + QString::number(i), firstMsgid + i);
    }
    return list;
}

struct CentreWorld {
    CentreWorld() {
        Paths::setHome(dir.path());
        RVDatabaseManager::openUserDatabaseForUid(10001);
    }
    QTemporaryDir dir;
    int round = 0;
};

CentreWorld& world() {
    static CentreWorld instance;
    return instance;
}

// Texts of new messages: every round has its own guids and message ids.
QStringList nextBatch(const QString& kind, int count) {
    const int round = ++world().round;
    return texts(kind + QString::number(round) + QLatin1Char('-'), count, qint64(round) * 100'000);
}

// Pushes every text in the live state and waits until the last one is stored.
double pushThroughParser(const QStringList& batch) {
    auto& parser = RVMessageParserManager::shared();
    parser.updateParserState(1);
    QElapsedTimer timer;
    timer.start();
    for (const QString& text : batch) {
        parser.receivedOnlineMessage(text);
    }
    parser.waitUntilIdle();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    QCoreApplication::processEvents(); // the announcements queued for the main thread
    return seconds;
}

void BM_ParserIntoStore(benchmark::State& state) {
    world();
    RVMessageParserManager::shared().setItemPause(0);
    double best = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QStringList batch = nextBatch(QStringLiteral("p"), kMessages);
        state.ResumeTiming();
        best = std::max(best, double(kMessages) / pushThroughParser(batch));
    }
    g_rates.parser = best;
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_ParserIntoStore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_StoreBatchInsert(benchmark::State& state) {
    world();
    double best = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RVMessageList rows;
        for (const QString& text : nextBatch(QStringLiteral("b"), kMessages)) {
            rows.push_back(
                RVPushedMessageDecoder::chatMessage(*RVPushedMessageDecoder::objectFromText(text)));
        }
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(RVMessageDBHelper::insertMessages(rows));
        best = std::max(best, double(kMessages) / (double(timer.nsecsElapsed()) / 1e9));
    }
    g_rates.batch = best;
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_StoreBatchInsert)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// With the pause the parser applies at most one message per 0.03 s, by design.
void BM_ParserWithPause(benchmark::State& state) {
    world();
    RVMessageParserManager::shared().setItemPause(0.03);
    for (auto _ : state) {
        state.PauseTiming();
        const QStringList batch = nextBatch(QStringLiteral("s"), kPausedMessages);
        state.ResumeTiming();
        pushThroughParser(batch);
    }
    state.SetItemsProcessed(state.iterations() * kPausedMessages);
    RVMessageParserManager::shared().setItemPause(0);
}
BENCHMARK(BM_ParserWithPause)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_rates.parser > 0 && g_rates.batch > 0) {
        std::printf("parser into store: %.0f messages/s; store batch insert: %.0f rows/s; ratio %.2fx\n",
                    g_rates.parser, g_rates.batch, g_rates.batch / g_rates.parser);
    }
    return 0;
}
