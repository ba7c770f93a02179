// Notification posting and scheduler throughput, so hot paths know what these cost.
#include "CheckedBenchmarks.h"
#include "Clock.h"
#include "Dispatch.h"
#include "NotificationCenter.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

static void BM_PostToObservers(benchmark::State& state) {
    NotificationCenter center;
    // Declared after the center, so the observer objects are destroyed before it.
    std::vector<std::unique_ptr<QObject>> observers;
    int calls = 0;
    for (int i = 0; i < state.range(0); ++i) {
        observers.push_back(std::make_unique<QObject>());
        center.addObserver(QStringLiteral("BenchNoti"), observers.back().get(),
                           [&](const Notification&) { ++calls; });
    }
    // Unrelated observers the post has to skip.
    for (int i = 0; i < 50; ++i) {
        observers.push_back(std::make_unique<QObject>());
        center.addObserver(QStringLiteral("OtherNoti%1").arg(i), observers.back().get(),
                           [](const Notification&) {});
    }
    const QVariantMap info{{"chatId", 10001}};
    for (auto _ : state) {
        center.post(QStringLiteral("BenchNoti"), {}, info);
    }
    // Holds only if each post has called its observers by the time the loop ends: 1,000 posts to
    // 10 observers must give 10,000 calls, and none from the 50 unrelated ones.
    if (calls != state.iterations() * state.range(0)) {
        state.SkipWithError("not every observer was called");
    }
    // Counts posts, not observer calls, so the rate for 10 observers is still posts per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostToObservers)->Arg(1)->Arg(10);

static void BM_ScheduleAndRunOnVirtualTime(benchmark::State& state) {
    VirtualTimeScope time;
    int fired = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            // Delays run from 0 to 0.099 seconds, so the one-second advance below passes all 100
            // and each iteration starts with none pending.
            dispatch::mainAfter(0.001 * i, [&] { ++fired; });
        }
        Clock::advance(1.0);
    }
    if (fired != state.iterations() * 100) {
        state.SkipWithError("not every scheduled call ran");
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_ScheduleAndRunOnVirtualTime);

static void BM_SerialQueueThroughput(benchmark::State& state) {
    dispatch::SerialQueue queue;
    // Atomic so that calls run on another thread can add to it while this one reads it.
    std::atomic<int> done = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            queue.async([&] { ++done; });
        }
        // An empty call that waits its turn behind the 1,000 queued ones. Without it the timing
        // would cover little more than queueing, and the total below could be read too early.
        queue.sync([] {});
    }
    if (done != state.iterations() * 1000) {
        state.SkipWithError("not every queued call ran");
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_SerialQueueThroughput);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return checked_benchmarks::run(&argc, argv);
}
