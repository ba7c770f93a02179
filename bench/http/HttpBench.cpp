// Download throughput of the HTTP layer over loopback, next to a plain curl of the same file from
// the same server in the same run, and signed API calls per second.
//
//   build/bench/bench_http [--benchmark_filter=...]
//
// The last lines printed give the throughput of each and their ratio (ours / curl).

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

// Bytes per second of each client over the whole run, for the closing comparison.
struct Totals {
    qint64 bytes = 0;
    qint64 nanoseconds = 0;
    [[nodiscard]] double megabytesPerSecond() const {
        return nanoseconds > 0 ? double(bytes) / (double(nanoseconds) / 1e9) / (1024.0 * 1024.0) : 0.0;
    }
};
Totals g_ours;
Totals g_curl;

void BM_DownloadThroughRVNetwork(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        bool done = false;
        bool ok = false;
        QElapsedTimer timer;
        timer.start();
        RVNetwork::reqForDownloadWithUrl(f.fileUrl, f.target, nullptr,
                                         [&](bool success, const std::optional<QByteArray>&,
                                             const std::optional<RVNetworkError>&) {
                                             done = true;
                                             ok = success;
                                         });
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        const qint64 elapsed = timer.nsecsElapsed();
        if (!ok || QFileInfo(f.target).size() != kFileSize) {
            state.SkipWithError("download failed");
            return;
        }
        g_ours.bytes += kFileSize;
        g_ours.nanoseconds += elapsed;
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}
BENCHMARK(BM_DownloadThroughRVNetwork)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DownloadWithCurl(benchmark::State& state) {
    Fixture& f = fixture();
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty()) {
        state.SkipWithError("curl is not installed");
        return;
    }
    for (auto _ : state) {
        QProcess process;
        QElapsedTimer timer;
        timer.start();
        process.start(curl, {QStringLiteral("-s"), QStringLiteral("-o"), f.target, f.fileUrl});
        while (process.state() != QProcess::NotRunning) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        const qint64 elapsed = timer.nsecsElapsed();
        if (process.exitCode() != 0 || QFileInfo(f.target).size() != kFileSize) {
            state.SkipWithError("curl failed");
            return;
        }
        g_curl.bytes += kFileSize;
        g_curl.nanoseconds += elapsed;
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}
BENCHMARK(BM_DownloadWithCurl)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    if (g_ours.bytes > 0 && g_curl.bytes > 0) {
        std::printf("download over loopback: ours %.0f MB/s, curl %.0f MB/s, ratio ours/curl %.2f\n",
                    g_ours.megabytesPerSecond(), g_curl.megabytesPerSecond(),
                    g_ours.megabytesPerSecond() / g_curl.megabytesPerSecond());
    }
    return 0;
}
