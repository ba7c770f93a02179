// Pushed chat messages through the parser into the store, against the store's batch insert of
// the same rows: the parser's own cost per message (decode, duplicate check, insert, chat-list
// row, notification) with its pause switched off, and the pause-bound rate with it on.
//
// The parser holds at most RVMessageParserManager::kMaxHeldTexts pushed texts and leaves the rest
// to a sync, so the 10,000 of a round are pushed in parts of that many, each once the one before
// has been stored, as a flood that stays within the bound; every side of every round must have
// stored every message it was given, or the program ends with status 1.
//
// The two sides are measured in pairs, one pair per round, on a machine that may be busy: each
// side starts from an empty message table and a checkpointed log, the side that goes first
// alternates, and the ratio is taken within each pair. The summary gives the range and median
// of both rates and of the ratio over the rounds.
#include "CheckedBenchmarks.h"
#include "PairedRounds.h"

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

namespace {

constexpr int kMessages = 10'000;
constexpr int kRounds = 11;
constexpr int kPausedMessages = 40;
constexpr qint64 kPeer = 90001;

// The ratio is the cost of a message through the parser over the cost of a row of the batch.
PairedRounds g_rounds("store batch insert", "parser into store", "per s", "batch/parser (x the cost)");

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

// The messages the store holds.
qint64 storedMessages() {
    qint64 rows = -1;
    if (const auto database = RVDatabaseManager::userDatabaseForTransactionUse()) {
        database->query(QStringLiteral("SELECT count(*) FROM MessageTable"), {},
                        [&rows](const orm::SqlRow& row) { rows = std::get<qint64>(row.at(0)); });
    }
    return rows;
}

// Pushes every text in the live state, never more at once than the parser holds; seconds until
// the last one is stored.
double pushThroughParser(const QStringList& texts) {
    auto& parser = RVMessageParserManager::shared();
    parser.updateParserState(1);
    QElapsedTimer timer;
    timer.start();
    for (qsizetype first = 0; first < texts.size();
         first += qsizetype(RVMessageParserManager::kMaxHeldTexts)) {
        for (const QString& text : texts.mid(first, qsizetype(RVMessageParserManager::kMaxHeldTexts))) {
            parser.receivedOnlineMessage(text);
        }
        parser.waitUntilIdle();
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    QCoreApplication::processEvents(); // the announcements queued for the main thread
    return seconds;
}

// The same rows as the parser stores, decoded beforehand: only the insert is timed; < 0 when
// the store refused them.
double insertAsBatch(const QStringList& texts) {
    RVMessageList rows;
    rows.reserve(size_t(texts.size()));
    for (const QString& text : texts) {
        rows.push_back(RVPushedMessageDecoder::chatMessage(*RVPushedMessageDecoder::objectFromText(text)));
    }
    QElapsedTimer timer;
    timer.start();
    const bool stored = RVMessageDBHelper::insertMessages(rows);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    return stored ? seconds : -1;
}

// Reported time per round is the parser's; the ratio is a counter.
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
            if (storedMessages() != kMessages) {
                state.SkipWithError((side == 0) == parserFirst ? "the parser did not store every message"
                                                               : "the batch was not stored whole");
                return;
            }
        }
        g_rounds.add(kMessages / batchSeconds, kMessages / parserSeconds);
        state.SetIterationTime(parserSeconds);
        state.counters["ratio"] += g_rounds.lastRatio();
    }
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
        emptyStore();
        state.ResumeTiming();
        pushThroughParser(texts);
        if (storedMessages() != kPausedMessages) {
            state.SkipWithError("the parser did not store every message");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kPausedMessages);
    RVMessageParserManager::shared().setItemPause(0);
}
BENCHMARK(BM_ParserWithPause)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int status = checked_benchmarks::run(&argc, argv);
    g_rounds.print("10,000 pushed messages per side (the side that goes first alternates)");
    return status;
}
