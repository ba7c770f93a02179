// Turning message contents (".^|" segment texts) into what the emoji label shows: face codes to
// boxes, mentions, and typed links. "First" empties the display cache before every pass, as when
// a conversation is opened for the first time; "Cached" reads the same contents again, as when
// rows scroll back into view.
#include "CheckedBenchmarks.h"
#include "KzEmojiDisplayCache.h"
#include "WQEmojiBundle.h"
#include "WQMessageSegments.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

// Messages per pass. Every content carries its own index in its text, so no two are equal and a
// cache that keeps them all holds this many entries.
constexpr int kContents = 1000;

WQMessageSplitItem splitItem(quint64 type, const QString& content = {}) {
    WQMessageSplitItem item;
    item.messageSplitType = type;
    item.content = content;
    return item;
}

// Builds a fixed mix with no randomness, so runs are comparable. Every content has two texts;
// every fifth also starts with a quote and every third has a mention between the texts. Index 0
// gets both, 1 neither, 3 only the mention, 5 only the quote.
QStringList makeContents() {
    const QStringList& faces = WQEmojiBundle::faceList();
    QStringList contents;
    for (int i = 0; i < kContents; ++i) {
        const QString face = faces.isEmpty() ? QStringLiteral("[微笑]") : faces.at(i % faces.size());
        // Steps through the faces at a different stride from the first one, so pairings vary:
        // index 0 asks for faces 0 and 3, index 1 for faces 1 and 10, each wrapped to the list
        // size.
        const QString other = faces.isEmpty() ? face : faces.at((i * 7 + 3) % faces.size());
        QList<WQMessageSplitItem> items;
        if (i % 5 == 0) {
            WQMessageSplitItem quote =
                splitItem(WQMessageSplitItem::Quote, QStringLiteral("上一条消息 %1").arg(i));
            quote.atUid = QStringLiteral("10002");
            quote.applyMsgid = QStringLiteral("77");
            quote.applyTime = QStringLiteral("1700000000");
            items.append(quote);
        }
        items.append(splitItem(WQMessageSplitItem::Text,
                               QStringLiteral("第%1条：好的%2，明天下午三点见").arg(i).arg(face)));
        if (i % 3 == 0) {
            WQMessageSplitItem mention = splitItem(WQMessageSplitItem::Mention);
            mention.atUid = QStringLiteral("10003");
            mention.atName = QStringLiteral("王五");
            items.append(mention);
        }
        // One arg fills both %2 places, so the order number and the link end alike. Index 7 gives
        // order 2023121380012100007, a link ending in /o/100007 and phone 13800001007; the modulo
        // keeps the phone's last part at four digits.
        items.append(splitItem(
            WQMessageSplitItem::Text,
            QStringLiteral("%1 订单号 2023121380012%2 详情 https://lanxu.example.com/o/%2 电话 1380000%3")
                .arg(other)
                .arg(100000 + i)
                .arg(1000 + i % 9000)));
        contents.append(WQMessageSegments::join(items));
    }
    return contents;
}

const QStringList& contents() {
    // Built on the first call and kept until exit, so both benchmarks and the check read the same
    // strings.
    static const QStringList made = makeContents();
    return made;
}

// Whether every content came out as shown: its faces as boxes and its link found.
bool everyContentShown() {
    for (const QString& content : contents()) {
        const auto shown = KzEmojiDisplayCache::shared().messageDisplayText(content, {});
        if (!shown || shown->faces.isEmpty() || shown->links.isEmpty()) {
            return false;
        }
    }
    return true;
}

void BM_DisplayTextFirst(benchmark::State& state) {
    auto& cache = KzEmojiDisplayCache::shared();
    for (auto _ : state) {
        // Emptying the cache is kept off the clock; only the lookups that follow are timed.
        state.PauseTiming();
        cache.removeAll();
        state.ResumeTiming();
        for (const QString& content : contents()) {
            benchmark::DoNotOptimize(cache.messageDisplayText(content, {}));
        }
    }
    if (!everyContentShown()) {
        state.SkipWithError("a content was not shown with its faces and link");
    }
    state.SetItemsProcessed(state.iterations() * kContents);
}
BENCHMARK(BM_DisplayTextFirst)->Unit(benchmark::kMillisecond);

void BM_DisplayTextCached(benchmark::State& state) {
    auto& cache = KzEmojiDisplayCache::shared();
    // Drops what an earlier benchmark left, so the count checked at the end comes from these
    // contents alone. The fill below runs before timing starts.
    cache.removeAll();
    for (const QString& content : contents()) {
        benchmark::DoNotOptimize(cache.messageDisplayText(content, {}));
    }
    for (auto _ : state) {
        for (const QString& content : contents()) {
            benchmark::DoNotOptimize(cache.messageDisplayText(content, {}));
        }
    }
    // The count is read first, because the check after it looks every content up again and could
    // itself refill the cache. A count under 1000 means that some timed lookups may not have been
    // cache hits.
    if (cache.count() < kContents || !everyContentShown()) {
        state.SkipWithError("the contents were not all cached and shown");
    }
    state.SetItemsProcessed(state.iterations() * kContents);
}
BENCHMARK(BM_DisplayTextCached)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return checked_benchmarks::run(&argc, argv);
}
