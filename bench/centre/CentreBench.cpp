// Pushed chat messages through the parser into the store, against the store's batch insert of
// the same rows: the parser's own cost per message (decode, duplicate check, insert, chat-list
// row, notification) with its pause switched off, and the pause-bound rate with it on.
//
// The two sides are measured in pairs, one pair per round, on a machine that may be busy: each
// side starts from an empty message table and a checkpointed log, the side that goes first
// alternates, and the ratio is taken within each pair. The summary gives the range and median
// of both rates and of the ratio over the rounds.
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
#include <vector>

namespace {

constexpr int kMessages = 10'000;
constexpr int kRounds = 11;
constexpr int kPausedMessages = 40;
constexpr qint64 kPeer = 90001;

struct Round {
    double parser = 0; // messages per second
    double batch = 0;  // rows per second
    [[nodiscard]] double ratio() const { return batch / parser; }
};
std::vector<Round> g_rounds;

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

// Texts of new messages: every call has its own guids and message ids.
QStringList nextTexts(const QString& kind, int count) {
    const int round = ++world().round;
    const QString prefix = kind + QString::number(round) + QLatin1Char('-');
    const qint64 firstMsgid = qint64(round) * 100'000;
    QStringList list;
    for (int i = 0; i < count; ++i) {
        list << pushedText(prefix + QString::number(i), firstMsgid + i);
    }
    return list;
}

// Both sides start alike: no stored messages and nothing waiting in the write-ahead log.
void emptyStore() {
    RVMessageDBHelper::deleteAllMessages();
    if (const auto database = RVDatabaseManager::userDatabaseForTransactionUse()) {
        database->query(QStringLiteral("PRAGMA wal_checkpoint(RESTART)"), {}, [](const orm::SqlRow&) {});
    }
}

// Pushes every text in the live state; seconds until the last one is stored.
double pushThroughParser(const QStringList& texts) {
    auto& parser = RVMessageParserManager::shared();
    parser.updateParserState(1);
    QElapsedTimer timer;
    timer.start();
    for (const QString& text : texts) {
        parser.receivedOnlineMessage(text);
    }
    parser.waitUntilIdle();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    QCoreApplication::processEvents(); // the announcements queued for the main thread
    return seconds;
}

// The same rows as the parser stores, decoded beforehand: only the insert is timed.
double insertAsBatch(const QStringList& texts) {
    RVMessageList rows;
    rows.reserve(size_t(texts.size()));
    for (const QString& text : texts) {
        rows.push_back(RVPushedMessageDecoder::chatMessage(*RVPushedMessageDecoder::objectFromText(text)));
    }
    QElapsedTimer timer;
    timer.start();
    benchmark::DoNotOptimize(RVMessageDBHelper::insertMessages(rows));
    return double(timer.nsecsElapsed()) / 1e9;
}

// Reported time per round is the parser's; the batch rate and the ratio are counters.
void BM_ParserAgainstBatchInsert(benchmark::State& state) {
    world();
    RVMessageParserManager::shared().setItemPause(0);
    // One pair that is not counted: the parser's thread, the prepared statements and the page
    // cache are then as warm for the first counted round as for the others.
    emptyStore();
    pushThroughParser(nextTexts(QStringLiteral("w"), kMessages));
    emptyStore();
    insertAsBatch(nextTexts(QStringLiteral("w"), kMessages));
    for (auto _ : state) {
        const QStringList parserTexts = nextTexts(QStringLiteral("p"), kMessages);
        const QStringList batchTexts = nextTexts(QStringLiteral("b"), kMessages);
        const bool parserFirst = g_rounds.size() % 2 == 0;
        double parserSeconds = 0;
        double batchSeconds = 0;
        for (int side = 0; side < 2; ++side) {
            emptyStore();
            if ((side == 0) == parserFirst) {
                parserSeconds = pushThroughParser(parserTexts);
            } else {
                batchSeconds = insertAsBatch(batchTexts);
            }
        }
        g_rounds.push_back({kMessages / parserSeconds, kMessages / batchSeconds});
        state.SetIterationTime(parserSeconds);
        state.counters["batch_rows_per_s"] += g_rounds.back().batch;
        state.counters["ratio"] += g_rounds.back().ratio();
    }
    state.counters["batch_rows_per_s"] /= double(state.iterations());
    state.counters["ratio"] /= double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_ParserAgainstBatchInsert)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRounds);

// With the pause the parser applies at most one message per 0.03 s, by design.
void BM_ParserWithPause(benchmark::State& state) {
    world();
    RVMessageParserManager::shared().setItemPause(0.03);
    for (auto _ : state) {
        state.PauseTiming();
        const QStringList texts = nextTexts(QStringLiteral("s"), kPausedMessages);
        state.ResumeTiming();
        pushThroughParser(texts);
    }
    state.SetItemsProcessed(state.iterations() * kPausedMessages);
    RVMessageParserManager::shared().setItemPause(0);
}
BENCHMARK(BM_ParserWithPause)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

struct Spread {
    double low = 0;
    double median = 0;
    double high = 0;
};

Spread spreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

void printSummary() {
    if (g_rounds.empty()) {
        return;
    }
    std::vector<double> parser;
    std::vector<double> batch;
    std::vector<double> ratio;
    for (const Round& round : g_rounds) {
        parser.push_back(round.parser);
        batch.push_back(round.batch);
        ratio.push_back(round.ratio());
    }
    const Spread p = spreadOf(parser);
    const Spread b = spreadOf(batch);
    const Spread r = spreadOf(ratio);
    std::printf("%d messages per side, %zu paired rounds:\n", kMessages, g_rounds.size());
    for (size_t i = 0; i < g_rounds.size(); ++i) {
        std::printf("  round %zu (%s first): parser %.0f messages/s, batch insert %.0f rows/s, ratio %.2fx\n",
                    i + 1, i % 2 == 0 ? "parser" : "batch", g_rounds[i].parser, g_rounds[i].batch,
                    g_rounds[i].ratio());
    }
    std::printf("low / median / high:\n");
    std::printf("  parser into store   %8.0f / %8.0f / %8.0f messages/s\n", p.low, p.median, p.high);
    std::printf("  store batch insert  %8.0f / %8.0f / %8.0f rows/s\n", b.low, b.median, b.high);
    std::printf("  ratio batch/parser  %8.2f / %8.2f / %8.2f x\n", r.low, r.median, r.high);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
