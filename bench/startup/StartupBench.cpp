// First sign-in on a fresh home: the time the signing-in thread spends on the seller's
// customer-service contact and welcome (in this process, before anything built ICU's rules).
//
// Cold start: from starting the process to the first painted frame of the signed-in tab bar
// (`lanxu --first-frame`, against the platform server in this process), against a bare Qt
// Widgets program that shows one window (`bench_bare_window`), in paired rounds whose first side
// alternates (see PairedTimes.h). Both run offscreen; each is timed from the start of its
// process to the line it prints after its first frame.
#include "CheckedBenchmarks.h"
#include "PairedTimes.h"

#include "Paths.h"
#include "PlatformServer.h"
#include "RVAccountManager.h"
#include "RVChatListDBHelper.h"
#include "RVContactListDBHelper.h"
#include "RVCustomerServiceWelcome.h"
#include "RVDatabaseManager.h"
#include "ServerContext.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>

namespace {

constexpr int kUid = 10001;
constexpr int kConversations = 40;
constexpr int kRounds = 11;

// A home in which user 10001 signed in during an earlier run, with conversations stored (the
// home feed is cached by running the client once, see runAsTheReturningUsersEarlierLaunches).
struct World {
    QTemporaryDir home;
    PlatformServer server{PlatformServer::Options{QStringLiteral("demo"), {}}};

    World() {
        qputenv("LANXU_HOME", home.path().toUtf8());
        Paths::setHome(home.path());
        server.listen(0);
        RVAccountManager::setupAccountInfo(
            QVariantMap{{QStringLiteral("guid"), kUid},
                        {QStringLiteral("session_id"), server.context().sessions.issue(kUid)},
                        {QStringLiteral("user_type"), 1},
                        {QStringLiteral("nickname"), QStringLiteral("林晓")}});
        RVChatList rows;
        for (int i = 0; i < kConversations; ++i) {
            auto row = std::make_shared<RVChatListItem>();
            row->groupId = 100'000 + i;
            row->contactId = row->groupId;
            row->nickname = QStringLiteral("会话%1").arg(i);
            row->content = QStringLiteral("[微笑] 最后一条消息的摘要 %1").arg(i);
            row->lastMsgTime = 1'700'000'000 + i;
            row->unReadCount = i % 4;
            rows.push_back(row);
        }
        RVChatListDBHelper::insertChatListItems(rows);
        UserDefaults::standard().setBool(QStringLiteral("RVUserDefaultsOfPrivacyGuideAgree"), true);
        UserDefaults::standard().synchronize();
        RVAccountManager::sharedAccountManager().clearAccountInfo();
        RVDatabaseManager::closeUserTableDatabase();
        RVDatabaseManager::sharedManager().closeCommonDB();
    }
};

// Milliseconds from the start of the program to its "first frame" line; < 0 when none came.
// `sinceMain`, when given, gets the figure the program printed: its own time from main().
double firstFrame(const QString& program, const QStringList& arguments, double* sinceMain = nullptr) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    double ms = -1;
    QByteArray out;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [&] {
        out += process.readAllStandardOutput();
        if (ms < 0 && out.contains("first frame")) {
            ms = double(timer.nsecsElapsed()) / 1e6;
            if (sinceMain) {
                const qsizetype at = out.indexOf("first frame ") + qsizetype(sizeof("first frame ") - 1);
                *sinceMain = out.mid(at, out.indexOf(' ', at) - at).toDouble();
            }
        }
    });
    // The event loop runs meanwhile: the platform server in this process answers the client.
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(30'000, &loop, &QEventLoop::quit);
    if (process.state() != QProcess::NotRunning) {
        loop.exec();
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    if (ms < 0) {
        std::fprintf(stderr, "%s: no first frame (exit %d)\n%s\n", qPrintable(program), process.exitCode(),
                     process.readAllStandardError().right(2000).constData());
    }
    return ms;
}

// Runs the client until `done` holds (checked every 50 ms, 30 s at most), then stops it. The event
// loop runs meanwhile: the platform server in this process answers the client.
bool runUntil(const QString& program, const QStringList& arguments, const std::function<bool()>& done) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 30'000 && process.state() != QProcess::NotRunning) {
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
    process.kill();
    process.waitForFinished();
    return done();
}

// The returning user's earlier runs: the first until the client's settings hold the home feed
// (answers wait for the first frame, so a run that quits at its first frame never caches it),
// the second, which starts with that feed, until it has kept the pictures its launch asked for.
// False when either never came.
bool runAsTheReturningUsersEarlierLaunches(const QString& program, const QStringList& arguments) {
    const auto feedCached = [] {
        QFile defaults(Paths::preferences() + QStringLiteral("/defaults.json"));
        return defaults.open(QIODevice::ReadOnly) &&
               defaults.readAll().contains("RVUserDefaultsOfHomePageCacheData");
    };
    const QString launchImages = Paths::caches() + QStringLiteral("/launch-images.txt");
    if (!runUntil(program, arguments, feedCached)) {
        return false;
    }
    QFile::remove(launchImages);
    return runUntil(program, arguments, [&launchImages] { return QFile::exists(launchImages); });
}

PairedTimes g_rounds("lanxu signed in", "bare window", "ms", "lanxu/bare");
// The client's time before main (loading its libraries) against its time from main on.
PairedTimes g_split("lanxu before main", "lanxu from main", "ms", "before/after");
World* g_world = nullptr; // made by main, so its home is removed at the end

// The first sign-in's service contact, timed on the thread that signs in. One round: ICU keeps
// its rules for the rest of the process, and only the first making builds them.
void BM_FirstSignInServiceContact(benchmark::State& state) {
    World& w = *g_world;
    RVAccountSellerItem seller;
    seller.serviceUid = QStringLiteral("90001");
    seller.serviceGid = QStringLiteral("90001");
    seller.serviceName = QStringLiteral("澜序通客服");
    for (auto _ : state) {
        RVAccountManager::setupAccountInfo(
            QVariantMap{{QStringLiteral("guid"), kUid},
                        {QStringLiteral("session_id"), w.server.context().sessions.issue(kUid)},
                        {QStringLiteral("user_type"), 1},
                        {QStringLiteral("nickname"), QStringLiteral("林晓")}});
        RVContactListDBHelper::deleteContactList();
        QElapsedTimer timer;
        timer.start();
        RVCustomerServiceWelcome::setupWithSeller(seller);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        const auto pinyinStored = [] {
            const auto contacts = RVContactListDBHelper::selectContactList();
            return !contacts.empty() && !contacts.front()->mSearchPinYin.isEmpty();
        };
        // The pinyin made meanwhile is stored on this thread's next turns.
        QElapsedTimer waited;
        waited.start();
        while (!pinyinStored() && waited.elapsed() < 5'000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        const bool contactStored = !RVContactListDBHelper::selectContactList().empty();
        state.counters["pinyin stored"] = double(pinyinStored());
        RVAccountManager::sharedAccountManager().clearAccountInfo();
        RVDatabaseManager::closeUserTableDatabase();
        RVDatabaseManager::sharedManager().closeCommonDB();
        if (!contactStored) {
            state.SkipWithError("the service contact was not stored");
            return;
        }
    }
}
BENCHMARK(BM_FirstSignInServiceContact)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_ColdStartAgainstBareWindow(benchmark::State& state) {
    World& w = *g_world;
    const QString dir = QCoreApplication::applicationDirPath();
    const QString lanxu = dir + QStringLiteral("/../bin/lanxu");
    const QStringList lanxuArguments{QStringLiteral("--offscreen"), QStringLiteral("--first-frame"),
                                     QStringLiteral("--server"),    w.server.baseUrl().toString(),
                                     QStringLiteral("--home"),      w.home.path()};
    const QString bare = dir + QStringLiteral("/bench_bare_window");
    QStringList earlierRunArguments = lanxuArguments;
    earlierRunArguments.removeAll(QStringLiteral("--first-frame"));
    if (!runAsTheReturningUsersEarlierLaunches(lanxu, earlierRunArguments)) {
        state.SkipWithError("the home feed or the launch's pictures were never kept");
        return;
    }
    // Uncounted: the first starts bring the libraries and fonts into the page cache.
    if (firstFrame(lanxu, lanxuArguments) < 0 || firstFrame(bare, {}) < 0) {
        state.SkipWithError("no first frame");
        return;
    }
    for (auto _ : state) {
        const bool lanxuFirst = g_rounds.firstGoesFirst();
        double fromMain = 0;
        const double a = lanxuFirst ? firstFrame(lanxu, lanxuArguments, &fromMain) : firstFrame(bare, {});
        const double b = lanxuFirst ? firstFrame(bare, {}) : firstFrame(lanxu, lanxuArguments, &fromMain);
        if (a < 0 || b < 0) {
            state.SkipWithError("no first frame");
            return;
        }
        g_rounds.add(lanxuFirst ? a : b, lanxuFirst ? b : a);
        g_split.add((lanxuFirst ? a : b) - fromMain, fromMain);
        state.SetIterationTime((lanxuFirst ? a : b) / 1000.0);
        state.counters["ratio"] += g_rounds.lastRatio();
    }
    state.counters["ratio"] /= double(state.iterations());
}
BENCHMARK(BM_ColdStartAgainstBareWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRounds);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    World world;
    g_world = &world;
    const int status = checked_benchmarks::run(&argc, argv);
    g_rounds.print("process start to the first painted frame");
    g_split.print("the client's part before main (loading) and from main to its first frame");
    return status;
}
