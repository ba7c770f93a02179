// Frame times while flinging a chat from its newest message back to the 2,000th-newest: a history
// of every kind of bubble (texts with faces, pictures, voices, files, notices) against the same
// fling over plain one-line texts, in paired rounds whose first side alternates (see
// PairedTimes.h). A frame moves the table by a fling's step and paints it; older pages load as
// the chat asks for them on the way. Each round gives the 99th percentile of each fling's frames.
#include "ChatOnScreen.h"
#include "MixedHistory.h"
#include "PairedTimes.h"

#include "RVDatabaseManager.h"
#include "WidgetBenchMain.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr qint64 kMixedPeer = 90001;
constexpr qint64 kPlainPeer = 90002;
constexpr int kHistory = 2'500;
constexpr int kFlingRows = 2'000;
// The uncounted flings that build the cell kinds, fonts and faces later ones reuse.
constexpr int kWarmUpRows = 200;
// Points a frame: a fast fling, about 5,800 points a second at 60 frames a second (and a run
// of the program that stays within two minutes on a busy machine).
constexpr double kStep = 96;
constexpr int kRounds = 3;

struct World {
    QTemporaryDir home;

    World() {
        qputenv("LANXU_HOME", home.path().toUtf8());
        RVDatabaseManager::openUserDatabaseForUid(10001);
        const QStringList pictures = mixed_history::savePictures(20);
        mixed_history::store(kMixedPeer, kHistory, mixed_history::Kinds::Mixed, pictures);
        mixed_history::store(kPlainPeer, kHistory, mixed_history::Kinds::PlainText);
    }
};

// Made at the first benchmark and ended by main while the application still runs, so the
// window closes and the home is removed.
std::unique_ptr<World> g_world;
World& world() {
    if (!g_world) {
        g_world = std::make_unique<World>();
    }
    return *g_world;
}

[[nodiscard]] double percentile99(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, size_t(double(values.size()) * 0.99))];
}

// Opens the peer's chat, flings it back kFlingRows bubbles and answers the 99th percentile of the
// frame times in milliseconds; < 0 when the history stopped coming.
double fling(qint64 peer, int rows = kFlingRows) {
    ChatOnScreen chat(peer);
    const std::vector<double> frames = chat.flingBack(rows, kStep);
    return frames.empty() ? -1 : percentile99(frames);
}

PairedTimes g_rounds("mixed bubbles p99", "plain text p99", "ms", "mixed/plain");

void BM_FlingMixedAgainstPlain(benchmark::State& state) {
    world();
    if (fling(kMixedPeer, kWarmUpRows) < 0 || fling(kPlainPeer, kWarmUpRows) < 0) {
        state.SkipWithError("the history stopped coming");
        return;
    }
    for (auto _ : state) {
        const bool mixedFirst = g_rounds.firstGoesFirst();
        const double a = fling(mixedFirst ? kMixedPeer : kPlainPeer);
        const double b = fling(mixedFirst ? kPlainPeer : kMixedPeer);
        if (a < 0 || b < 0) {
            state.SkipWithError("the history stopped coming");
            return;
        }
        g_rounds.add(mixedFirst ? a : b, mixedFirst ? b : a);
        state.SetIterationTime((mixedFirst ? a : b) / 1000.0);
        state.counters["ratio"] += g_rounds.lastRatio();
    }
    state.counters["ratio"] /= double(state.iterations());
}
BENCHMARK(BM_FlingMixedAgainstPlain)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRounds);

} // namespace

int main(int argc, char** argv) {
    return runWidgetBenchmarks(argc, argv, [] {
        g_rounds.print("p99 frame time flinging back 2,000 messages");
        g_world.reset();
    });
}
