// Download throughput of the HTTP layer over loopback, next to a plain curl of the same file from
// the same server in the same run, and signed API calls per second.
//
//   build/bench/bench_http [--benchmark_filter=...]
//
// The downloads are measured in pairs, one pair per round, on a machine that may be busy: the
// client that goes first alternates and the ratio (ours / curl) is taken within each pair. The
// last lines give the median and range of both throughputs and of the ratio over the rounds.
#include "BenchSpread.h"

#include "PlatformServer.h"
#include "RVNetwork.h"
#include "ServerContext.h"

#include "Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr qint64 kFileSize = 64 * 1024 * 1024;

struct Fixture {
    QTemporaryDir home;
    std::unique_ptr<PlatformServer> server;
    QString fileUrl;
    QString target;
};

Fixture& fixture() {
    static Fixture* instance = [] {
        auto* made = new Fixture();
        Paths::setHome(made->home.path());
        PlatformServer::Options options;
        options.dataDir = made->home.path() + QStringLiteral("/server");
        made->server = std::make_unique<PlatformServer>(options);
        made->server->listen(0);
        const QString filesDir = made->server->context().filesDir;
        QDir().mkpath(filesDir);
        QFile file(filesDir + QStringLiteral("/bench.bin"));
        file.open(QIODevice::WriteOnly);
        QByteArray chunk(1024 * 1024, Qt::Uninitialized);
        for (qint64 written = 0; written < kFileSize; written += chunk.size()) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
            file.write(chunk);
        }
        file.close();
        made->fileUrl = made->server->baseUrl().toString() + QStringLiteral("/files/bench.bin");
        made->target = made->home.path() + QStringLiteral("/downloaded.bin");
        RVNetwork::setupServer(made->server->baseUrl());
        return made;
    }();
    return *instance;
}

constexpr int kRounds = 9;

struct Round {
    double ours = 0; // MB/s
    double curl = 0; // MB/s
    [[nodiscard]] double ratio() const { return ours / curl; }
};
std::vector<Round> g_rounds;

double megabytesPerSecond(qint64 nanoseconds) {
    return double(kFileSize) / (double(nanoseconds) / 1e9) / (1024.0 * 1024.0);
}

// Nanoseconds for one download through the HTTP layer, or -1 when it failed.
qint64 downloadThroughRVNetwork(const Fixture& f) {
    bool done = false;
    bool ok = false;
    QElapsedTimer timer;
    timer.start();
    RVNetwork::reqForDownloadWithUrl(
        f.fileUrl, f.target, nullptr,
        [&](bool success, const std::optional<QByteArray>&, const std::optional<RVNetworkError>&) {
            done = true;
            ok = success;
        });
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    const qint64 elapsed = timer.nsecsElapsed();
    return ok && QFileInfo(f.target).size() == kFileSize ? elapsed : -1;
}

// Nanoseconds for one download by curl from the same server to the same file, or -1.
qint64 downloadWithCurl(const Fixture& f, const QString& curl) {
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(curl, {QStringLiteral("-s"), QStringLiteral("-o"), f.target, f.fileUrl});
    while (process.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    const qint64 elapsed = timer.nsecsElapsed();
    return process.exitCode() == 0 && QFileInfo(f.target).size() == kFileSize ? elapsed : -1;
}

// Reported time per round is ours; curl's throughput and the ratio are counters.
void BM_DownloadAgainstCurl(benchmark::State& state) {
    Fixture& f = fixture();
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty()) {
        state.SkipWithError("curl is not installed");
        return;
    }
    // One pair that is not counted: the server's file is then in the page cache for both.
    downloadThroughRVNetwork(f);
    downloadWithCurl(f, curl);
    for (auto _ : state) {
        const bool oursFirst = g_rounds.size() % 2 == 0;
        qint64 ours = 0;
        qint64 theirs = 0;
        for (int side = 0; side < 2; ++side) {
            if ((side == 0) == oursFirst) {
                ours = downloadThroughRVNetwork(f);
            } else {
                theirs = downloadWithCurl(f, curl);
            }
        }
        if (ours < 0 || theirs < 0) {
            state.SkipWithError(ours < 0 ? "download failed" : "curl failed");
            return;
        }
        g_rounds.push_back({megabytesPerSecond(ours), megabytesPerSecond(theirs)});
        state.SetIterationTime(double(ours) / 1e9);
        state.counters["curl_MB_per_s"] += g_rounds.back().curl;
        state.counters["ratio"] += g_rounds.back().ratio();
    }
    state.counters["curl_MB_per_s"] /= double(state.iterations());
    state.counters["ratio"] /= double(state.iterations());
    state.SetBytesProcessed(state.iterations() * kFileSize);
}
BENCHMARK(BM_DownloadAgainstCurl)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRounds);

void printSummary() {
    if (g_rounds.empty()) {
        return;
    }
    std::vector<double> ours;
    std::vector<double> curl;
    std::vector<double> ratio;
    for (const Round& round : g_rounds) {
        ours.push_back(round.ours);
        curl.push_back(round.curl);
        ratio.push_back(round.ratio());
    }
    const BenchSpread o = BenchSpread::of(ours);
    const BenchSpread c = BenchSpread::of(curl);
    const BenchSpread r = BenchSpread::of(ratio);
    std::printf("download of %lld MB over loopback, %zu paired rounds:\n",
                static_cast<long long>(kFileSize / (1024 * 1024)), g_rounds.size());
    std::printf("  ours %.0f MB/s (range %.0f-%.0f), curl %.0f MB/s (range %.0f-%.0f)\n", o.median, o.low,
                o.high, c.median, c.low, c.high);
    std::printf("  ratio ours/curl: median %.2f (range %.2f-%.2f)\n", r.median, r.low, r.high);
}

// One signed call of the HTTP API answered by the in-process server, start to completion.
void BM_SignedApiCall(benchmark::State& state) {
    fixture();
    for (auto _ : state) {
        bool done = false;
        RVNetwork::reqWithMethod(QStringLiteral("customer.getSellerCustomerGroupList"),
                                 {{QStringLiteral("rowCount"), QStringLiteral("500")}}, true,
                                 [&](bool, int, const QString&, const QVariant&) { done = true; });
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SignedApiCall)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
