// The store's hot paths on a 100,000-message conversation, and a hand-written SQLite insert of
// the same rows as the yardstick for the table-binding layer's batch insert.
//
// History pages are read two ways: by offset (what a count of loaded rows asks for; its cost
// grows with the depth) and after the key of the last row loaded (what the chat screen asks
// for). The keyed pages are timed in rounds of kPagesPerRound reads at each depth; the closing
// lines give the median and range of a page's time over the rounds.
#include "BenchSpread.h"
#include "CheckedBenchmarks.h"
#include "RVChatListDBHelper.h"
#include "RVDatabaseManager.h"
#include "RVMessageDBHelper.h"

#include "Paths.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <ctime>
#include <map>

namespace {

// The conversation that both the seeded rows and the inserted batches belong to, so every history
// read and every insert works on one chat.
constexpr qint64 kChatId = 7;
// The deepest page asked for below starts at 99,980 and so has just 20 rows left. Shrinking this
// number, or reading pages of more than 20, makes that depth fail as a short page.
constexpr int kConversationSize = 100'000;
constexpr int kBatchSize = 10'000;
// Seeded msgids run from 1 to 100,000 and batch msgids from 1,000,000 to 1,009,999. The gap lets
// insertedRows and removeInsertedRows tell the two apart by msgid alone, so the conversation must
// stay smaller than this number.
constexpr qint64 kBatchFirstMsgid = 1'000'000;
constexpr int kPagesPerRound = 200;
// Used as the iteration count of the keyed benchmark, where one iteration is one round: 15 rounds
// of 200 reads make 3,000 reads per depth.
constexpr int kPageRounds = 15;

// Microseconds per keyed page in each round, by depth: wall-clock and this thread's processor
// time, which a machine busy with other work inflates much less.
std::map<qint64, std::vector<double>> g_keyedPageRounds;
// Gets one value for each value in g_keyedPageRounds, under the same depth, which is why main can
// look up here the depths it finds there.
std::map<qint64, std::vector<double>> g_keyedPageCpuRounds;

// Only the difference between two calls on the same thread means anything. A reading of 2 s and
// 500,000,000 ns comes back as 2.5, and work done on other threads is not counted.
double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The version, time and text all follow from msgid, so rows sort the same way by msgid, version or
// time. Message 1 gets the time 1,700,000,001.
std::shared_ptr<RVMessageItem> benchMessage(const QString& guid, qint64 msgid) {
    auto message = std::make_shared<RVMessageItem>();
    message->guid = guid;
    message->chatId = kChatId;
    message->fromId = 90001;
    message->msgid = msgid;
    message->versionId = msgid;
    message->msgTime = 1'700'000'000 + msgid;
    message->msgType = 0;
    message->messageCode = 5;
    message->viewed = true;
    message->content = QStringLiteral("第%1条消息，内容长度接近一条普通的聊天文字。").arg(msgid);
    return message;
}

// Guids count from 0 while msgids count from firstMsgid: the seed batch runs from seed-0 with
// msgid 1 to seed-99999 with msgid 100,000. BM_GuidLookup rebuilds guids by this pattern, so the
// two must change together.
RVMessageList batch(const QString& prefix, int count, qint64 firstMsgid) {
    RVMessageList messages;
    messages.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        messages.push_back(benchMessage(prefix + QString::number(i), firstMsgid + i));
    }
    return messages;
}

// One home and one signed-in user with a 100,000-message conversation for the whole run.
struct StoreWorld {
    StoreWorld() {
        // The member dir is already constructed when this body runs, so its path can become the
        // home before the user's database is opened.
        Paths::setHome(dir.path());
        RVDatabaseManager::openUserDatabaseForUid(1);
        seeded = RVMessageDBHelper::insertMessages(batch(QStringLiteral("seed-"), kConversationSize, 1));
        for (int i = 1; i <= 200; ++i) {
            auto row = std::make_shared<RVChatListItem>();
            row->groupId = i;
            // Every twentieth row gets category 1, which is 10 of the 200. The unread counts cycle
            // 1, 2, 0 and add up to 201 over all rows, so there is something for
            // BM_ChatListUnreadTotal to count.
            row->categoryType = i % 20 == 0 ? 1 : 0;
            row->unReadCount = i % 3;
            row->markUnRead = i % 7 == 0;
            row->lastMsgTime = i;
            // The insert stands left of && so that it runs even after an earlier failure, while
            // one failure keeps seeded false for good.
            seeded = RVChatListDBHelper::insertOrUpdateChatListItem(*row) && seeded;
        }
    }
    // Lives as long as the static world, so the folder is there for the whole run and is removed
    // when the program ends.
    QTemporaryDir dir;
    // Shared by both insert benchmarks and never reset, so each batch gets a guid prefix of its
    // own, such as ours-0- and then ours-1-, even when a benchmark function is called again.
    int batches = 0;
    bool seeded = false;
};

// Built on the first call. The benchmarks make that call through seededWorld before their loops,
// so the seeding is not part of any measured time.
StoreWorld& world() {
    static StoreWorld instance;
    return instance;
}

// The store every benchmark reads; null, and the benchmark told it measures nothing, when the
// conversation was not stored.
StoreWorld* seededWorld(benchmark::State& state) {
    if (!world().seeded) {
        state.SkipWithError("the conversation was not stored");
        return nullptr;
    }
    return &world();
}

// Rows of the conversation above the seeded ones: what an insert added and did not remove.
qint64 insertedRows() {
    qint64 rows = -1;
    RVDatabaseManager::userTableOfMessage().database()->query(
        QStringLiteral("SELECT count(*) FROM MessageTable WHERE msgid >= ?"), {kBatchFirstMsgid},
        [&rows](const orm::SqlRow& row) { rows = std::get<qint64>(row.at(0)); });
    return rows;
}

// A null QString becomes SQL NULL, while an empty one that is not null is stored as empty text.
void bindText(sqlite3_stmt* statement, int index, const QString& text) {
    if (text.isNull()) {
        sqlite3_bind_null(statement, index);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy. The bytes in utf8 are gone when this
    // function returns, before the statement is stepped.
    sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// The insert a hand-written data layer would do: one prepared statement, every column bound
// straight from the record, one transaction. False unless every row was stored.
bool rawInsert(sqlite3* db, const RVMessageList& messages) {
    static const char* sql =
        "INSERT INTO "
        "MessageTable(autoIncrementId,chatId,fromId,versionId,isMyMsg,msgType,voiceTranslateStatus,"
        "voiceTranslateText,contentParamer,content,filename,fileurl,filepath,localIdentifier,isOriginal,"
        "filesize,"
        "width,height,duration,longitude,latitude,redPacketId,giftId,getId,trafficId,amount,subTime,status,"
        "isRead,"
        "readTime,viewed,recordId,msgid,messageCode,msgTime,guid) "
        "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
        "?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        return false;
    }
    bool stored = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (const auto& m : messages) {
        // Parameters are numbered from 1, so ++i comes before each use. The binds must keep the
        // order of the column list, 36 in all; one left out or moved shifts every later value into
        // the wrong column.
        int i = 0;
        sqlite3_bind_int64(statement, ++i, m->autoIncrementId);
        sqlite3_bind_int64(statement, ++i, m->chatId);
        sqlite3_bind_int64(statement, ++i, m->fromId);
        sqlite3_bind_int64(statement, ++i, m->versionId);
        sqlite3_bind_int(statement, ++i, m->isMyMsg);
        sqlite3_bind_int64(statement, ++i, qint64(m->msgType));
        sqlite3_bind_int64(statement, ++i, m->voiceTranslateStatus);
        bindText(statement, ++i, m->voiceTranslateText);
        // Holds the place of contentParamer, the ninth column, which is stored as NULL.
        sqlite3_bind_null(statement, ++i);
        bindText(statement, ++i, m->content);
        bindText(statement, ++i, m->filename);
        bindText(statement, ++i, m->fileurl);
        bindText(statement, ++i, m->storedFilepath());
        bindText(statement, ++i, m->localIdentifier);
        sqlite3_bind_int(statement, ++i, m->isOriginal);
        sqlite3_bind_int64(statement, ++i, m->filesize);
        sqlite3_bind_int(statement, ++i, m->width);
        sqlite3_bind_int(statement, ++i, m->height);
        sqlite3_bind_double(statement, ++i, m->duration);
        sqlite3_bind_double(statement, ++i, m->longitude);
        sqlite3_bind_double(statement, ++i, m->latitude);
        // Columns 22 to 27, in the order of the column list.
        for (const QString* text :
             {&m->redPacketId, &m->giftId, &m->getId, &m->trafficId, &m->amount, &m->subTime}) {
            bindText(statement, ++i, *text);
        }
        sqlite3_bind_int64(statement, ++i, qint64(m->status));
        sqlite3_bind_int(statement, ++i, m->isRead);
        sqlite3_bind_int64(statement, ++i, m->readTime);
        sqlite3_bind_int(statement, ++i, m->viewed);
        sqlite3_bind_int64(statement, ++i, m->recordId);
        sqlite3_bind_int64(statement, ++i, m->msgid);
        sqlite3_bind_int64(statement, ++i, qint64(m->messageCode));
        sqlite3_bind_int64(statement, ++i, m->msgTime);
        bindText(statement, ++i, m->guid);
        // The step comes first in the expression, so the remaining rows are still tried after one
        // fails.
        stored = sqlite3_step(statement) == SQLITE_DONE && stored;
        // A statement must be reset before it can be bound and stepped again. Reset keeps the old
        // bindings, but each one is overwritten for the next row.
        sqlite3_reset(statement);
    }
    // Runs whatever stored says, so the transaction does not stay open on this connection when a
    // row failed.
    stored = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && stored;
    sqlite3_finalize(statement);
    return stored;
}

// Every timed batch starts from the same 100,000-row conversation.
void removeInsertedRows() {
    RVDatabaseManager::userTableOfMessage().remove(RVMessageItem::Columns::msgid >= kBatchFirstMsgid);
}

} // namespace

// The argument is the number of rows to skip. The size check keeps a page cut short by missing
// rows from being timed as a full one.
static void BM_HistoryPageByOffset(benchmark::State& state) {
    if (!seededWorld(state)) {
        return;
    }
    for (auto _ : state) {
        const RVMessageList page = RVMessageDBHelper::selectMessageListWithChatId(kChatId, state.range(0));
        if (page.size() != size_t(RVMessageDBHelper::kPageSize)) {
            state.SkipWithError("short page");
            return;
        }
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_HistoryPageByOffset)->Arg(0)->Arg(5'000)->Arg(99'980)->Unit(benchmark::kMicrosecond);

// The key behind the first depth rows of the conversation, found by walking the pages.
std::optional<RVMessagePageKey> keyAtDepth(qint64 depth) {
    std::optional<RVMessagePageKey> key;
    for (qint64 walked = 0; walked < depth; walked += RVMessageDBHelper::kPageSize) {
        key = RVMessageDBHelper::selectMessagePageWithChatId(kChatId, key).last;
    }
    return key;
}

static void BM_HistoryPageAfterKey(benchmark::State& state) {
    if (!seededWorld(state)) {
        return;
    }
    const qint64 depth = state.range(0);
    // Found before the loop, since walking to a deep key takes many reads that must not count as
    // part of a page's time.
    const std::optional<RVMessagePageKey> after = keyAtDepth(depth);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = threadCpuSeconds();
        for (int i = 0; i < kPagesPerRound; ++i) {
            // The key does not advance, so a round reads the same page 200 times and its average
            // belongs to exactly this depth.
            const RVMessagePage page = RVMessageDBHelper::selectMessagePageWithChatId(kChatId, after);
            if (page.messages.size() != size_t(RVMessageDBHelper::kPageSize)) {
                state.SkipWithError("short page");
                return;
            }
            benchmark::DoNotOptimize(page);
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        g_keyedPageCpuRounds[depth].push_back((threadCpuSeconds() - cpuStart) / kPagesPerRound * 1e6);
        // Seconds per round become microseconds per page: a round of 0.01 s is 0.01 / 200 * 1e6 =
        // 50.
        g_keyedPageRounds[depth].push_back(seconds / kPagesPerRound * 1e6);
        // Manual timing needs this in each iteration. It is given the time of one page, not of the
        // round, so the reported figure compares directly with the offset benchmark.
        state.SetIterationTime(seconds / kPagesPerRound);
    }
}
// With a fixed iteration count the library makes no trial runs to find one; their rounds would
// also land in the maps that main summarises.
BENCHMARK(BM_HistoryPageAfterKey)
    ->Arg(0)
    ->Arg(5'000)
    ->Arg(50'000)
    ->Arg(99'980)
    ->Iterations(kPageRounds)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

static void BM_GuidLookup(benchmark::State& state) {
    if (!seededWorld(state)) {
        return;
    }
    int i = 0;
    for (auto _ : state) {
        const auto found = RVMessageDBHelper::selectMessageWithGuid(
            QStringLiteral("seed-%1").arg((i++ * 7919) % kConversationSize));
        if (!found) {
            state.SkipWithError("a stored guid was not found");
            return;
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_GuidLookup)->Unit(benchmark::kMicrosecond);

static void BM_BatchInsert10000(benchmark::State& state) {
    StoreWorld* store = seededWorld(state);
    if (!store) {
        return;
    }
    for (auto _ : state) {
        // Building the messages, counting the rows and deleting them all happen with the clock
        // stopped, so only the insert itself is measured.
        state.PauseTiming();
        const RVMessageList messages =
            batch(QStringLiteral("ours-%1-").arg(store->batches++), kBatchSize, kBatchFirstMsgid);
        state.ResumeTiming();
        const bool stored = RVMessageDBHelper::insertMessages(messages);
        state.PauseTiming();
        // The count equals one batch only because each earlier batch was removed before the next
        // began.
        if (!stored || insertedRows() != kBatchSize) {
            state.SkipWithError("the batch was not stored whole");
            return;
        }
        removeInsertedRows();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBatchSize);
}
BENCHMARK(BM_BatchInsert10000)->Iterations(5)->Unit(benchmark::kMillisecond);

static void BM_RawSqliteInsert10000(benchmark::State& state) {
    StoreWorld* store = seededWorld(state);
    if (!store) {
        return;
    }
    sqlite3* db = nullptr;
    sqlite3_open(RVDatabaseManager::sharedManager().userDatabasePath().toUtf8().constData(), &db);
    // The same settings as the store's own connection, so only the layers in between differ.
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL; PRAGMA cache_size=-16384", nullptr, nullptr, nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        const RVMessageList messages =
            batch(QStringLiteral("raw-%1-").arg(store->batches++), kBatchSize, kBatchFirstMsgid);
        state.ResumeTiming();
        const bool stored = rawInsert(db, messages);
        state.PauseTiming();
        if (!stored || insertedRows() != kBatchSize) {
            state.SkipWithError("the batch was not stored whole");
            // Leaves the loop instead of the function, so the connection is still closed.
            break;
        }
        removeInsertedRows();
        state.ResumeTiming();
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kBatchSize);
}
BENCHMARK(BM_RawSqliteInsert10000)->Iterations(5)->Unit(benchmark::kMillisecond);

static void BM_ChatListUnreadTotal(benchmark::State& state) {
    if (!seededWorld(state)) {
        return;
    }
    int unread = 0;
    for (auto _ : state) {
        unread = RVChatListDBHelper::selectUnReadMessageCount();
        benchmark::DoNotOptimize(unread);
    }
    // Checked once after the loop, outside the measured time. The seeded rows hold unread
    // messages, so a total of zero means they were not read.
    if (unread <= 0) {
        state.SkipWithError("the unread rows were not counted");
    }
}
BENCHMARK(BM_ChatListUnreadTotal)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // Must come before the summary, because the benchmarks fill the maps it prints. They stay
    // empty when no keyed round was completed, for instance when a filter left that benchmark out.
    const int status = checked_benchmarks::run(&argc, argv);
    if (!g_keyedPageRounds.empty()) {
        std::printf("history page of %lld after a key, %d rounds of %d reads per depth:\n",
                    static_cast<long long>(RVMessageDBHelper::kPageSize), kPageRounds, kPagesPerRound);
        double worst = 0;
        double worstCpu = 0;
        for (const auto& [depth, rounds] : g_keyedPageRounds) {
            const BenchSpread wall = BenchSpread::of(rounds);
            const BenchSpread cpu = BenchSpread::of(g_keyedPageCpuRounds[depth]);
            // The two maxima are kept apart, so the closing line may take its wall and processor
            // figures from different depths.
            worst = std::max(worst, wall.median);
            worstCpu = std::max(worstCpu, cpu.median);
            std::printf(
                "  depth %6lld: wall median %.1f us (range %.1f-%.1f), processor median %.1f us (range "
                "%.1f-%.1f)\n",
                static_cast<long long>(depth), wall.median, wall.low, wall.high, cpu.median, cpu.low,
                cpu.high);
        }
        std::printf(
            "costliest depth: wall median %.1f us, processor median %.1f us (aim < 100 us at any depth)\n",
            worst, worstCpu);
    }
    // The summary is for reading only: a median above the printed aim does not change the exit
    // status.
    return status;
}
