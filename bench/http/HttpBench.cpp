// Download throughput of the HTTP layer over loopback, next to a plain curl of the same file from
// the same server in the same run, and signed API calls per second.
//
//   build/bench/bench_http [--benchmark_filter=...]
//
// The downloads are measured in pairs, one pair per round, on a machine that may be busy: the
// client that goes first alternates and the ratio (ours / curl) is taken within each pair. The
// last lines give every round, then the low, median and high of both throughputs and of the
// ratio over the rounds.
//
// curl is timed by its own clock (connect to last byte written), so the start of its process is
// not counted against it. Both sides write to a folder in memory where the machine has one: the
// disk's write-back, which a busy machine makes erratic, would otherwise decide the rounds.
#include "CheckedBenchmarks.h"
#include "PairedRounds.h"

#include "PlatformServer.h"
#include "RVAccount.h"
#include "RVNetwork.h"
#include "RVSignedInAccount.h"
#include "ServerContext.h"

#include "Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr qint64 kFileSize = 64 * 1024 * 1024;

// A home in memory when the machine has a writable one, else the usual temporary folder.
std::unique_ptr<QTemporaryDir> makeHome() {
    const QFileInfo memory(QStringLiteral("/dev/shm"));
    if (memory.isDir() && memory.isWritable()) {
        auto home = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/bench_http-XXXXXX"));
        if (home->isValid()) {
            return home;
        }
    }
    return std::make_unique<QTemporaryDir>();
}

struct Fixture {
    std::unique_ptr<QTemporaryDir> home = makeHome();
    std::unique_ptr<PlatformServer> server;
    QString fileUrl;
    QString target;
};

Fixture& fixture() {
    static Fixture* instance = [] {
        auto* made = new Fixture();
        Paths::setHome(made->home->path());
        PlatformServer::Options options;
        options.dataDir = made->home->path() + QStringLiteral("/server");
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
        made->target = made->home->path() + QStringLiteral("/downloaded.bin");
        RVNetwork::setupServer(made->server->baseUrl());
        // A signed-in user's session, so a signed call is answered with its data, not refused.
        auto account = std::make_shared<RVAccount>();
        account->uid = 10001;
        account->sessionId = made->server->context().sessions.issue(account->uid);
        RVSignedInAccount::replace(account);
        return made;
    }();
    return *instance;
}

constexpr int kRounds = 15;

PairedRounds g_rounds("ours", "curl", "MB/s", "ours/curl");

double megabytesPerSecond(qint64 nanoseconds) {
    return double(kFileSize) / (double(nanoseconds) / 1e9) / (1024.0 * 1024.0);
}

// Nanoseconds for one download through the HTTP layer, or -1 when it failed.
qint64 downloadThroughRVNetwork(const Fixture& f) {
    QFile::remove(f.target);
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

// Nanoseconds curl took for the same download to the same file by its own clock, or -1.
qint64 downloadWithCurl(const Fixture& f, const QString& curl) {
    QFile::remove(f.target);
    QProcess process;
    process.start(curl, {QStringLiteral("-s"), QStringLiteral("-w"), QStringLiteral("%{time_total}"),
                         QStringLiteral("-o"), f.target, f.fileUrl});
    while (process.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    bool parsed = false;
    const double seconds = process.readAllStandardOutput().trimmed().toDouble(&parsed);
    const bool ok =
        process.exitCode() == 0 && parsed && seconds > 0 && QFileInfo(f.target).size() == kFileSize;
    return ok ? qint64(seconds * 1e9) : -1;
}

// Reported time per round is ours; the ratio is a counter, and the spread is printed at the end.
void BM_DownloadAgainstCurl(benchmark::State& state) {
    Fixture& f = fixture();
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty()) {
        state.SkipWithError("curl is not installed");
        return;
    }
    // Two pairs that are not counted: the server's file is then in the page cache for both, and
    // the allocator and the connection have reached the state they keep for the rest of the run.
    for (int warmUp = 0; warmUp < 2; ++warmUp) {
        downloadThroughRVNetwork(f);
        downloadWithCurl(f, curl);
    }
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
        g_rounds.add(megabytesPerSecond(ours), megabytesPerSecond(theirs));
        state.SetIterationTime(double(ours) / 1e9);
        state.counters["ratio"] += g_rounds.lastRatio();
    }
    state.counters["ratio"] /= double(state.iterations());
    state.SetBytesProcessed(state.iterations() * kFileSize);
}
BENCHMARK(BM_DownloadAgainstCurl)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRounds);

// One signed call of the HTTP API by a signed-in user, answered by the in-process server with
// the seller's customer groups, start to completion.
void BM_SignedApiCall(benchmark::State& state) {
    fixture();
    for (auto _ : state) {
        bool done = false;
        bool answered = false;
        RVNetwork::reqWithMethod(QStringLiteral("customer.getSellerCustomerGroupList"),
                                 {{QStringLiteral("rowCount"), QStringLiteral("500")}}, true,
                                 [&](bool status, int code, const QString&, const QVariant&) {
                                     done = true;
                                     answered = status && code == 0;
                                 });
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        if (!answered) {
            state.SkipWithError("the call was not answered with its data");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SignedApiCall)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int status = checked_benchmarks::run(&argc, argv);
    g_rounds.print("download of 64 MB over loopback");
    return status;
}
