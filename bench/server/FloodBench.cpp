// An honest link's ping while peers flood the server with 900 KB frames and read none of the
// answers (64 and 250 of them), and the process's memory at the flood's peak and once they have
// gone. The server runs on a thread of its own; each flooding peer on one of its own, writing
// until the server stops reading it. Counters: ping_p50_ms, ping_p99_ms, rss_before_mib,
// rss_peak_mib, rss_after_mib (once every flooding peer has gone and the server has had
// HeapReturn::kSettleSeconds and a little more to give its memory back).
#include "HeapReturn.h"
#include "HttpServer.h"
#include "LinkTurns.h"
#include "MemoryRelease.h"
#include "PlatformServer.h"
#include "ServerContext.h"
#include "WorkerThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QWebSocket>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kPings = 200;
constexpr int kFloodFrameBytes = 900 * 1000;
constexpr int kWaitMs = 60'000;
constexpr qint64 kHonestUser = 10001;

// A client text frame with a zero mask (valid, and it leaves the payload as it is).
QByteArray maskedTextFrame(const QByteArray& payload) {
    QByteArray frame;
    frame += char(0x81);
    frame += char(0x80 | 127);
    for (int shift = 56; shift >= 0; shift -= 8) {
        frame += char((quint64(payload.size()) >> shift) & 0xff);
    }
    frame += QByteArray(4, '\0');
    return frame + payload;
}

// Peers that upgrade and then send large requests without end, reading nothing, each on a
// thread of its own with a small receive buffer, as a flood from a script would. A peer the
// server turns away as busy tries again.
class Flood {
public:
    Flood(quint16 port, int peers) : m_descriptors(size_t(peers)) {
        const QByteArray pad(kFloodFrameBytes, 'x');
        m_frame =
            maskedTextFrame(R"({"t":"req","id":1,"cmd":"no.such","data":"{\"pad\":\")" + pad + R"(\"}"})");
        for (auto& descriptor : m_descriptors) {
            descriptor = -1;
        }
        for (int i = 0; i < peers; ++i) {
            m_threads.emplace_back([this, port, i] { flood(port, m_descriptors[size_t(i)]); });
        }
    }
    ~Flood() { stop(); }

    // The peers that have upgraded and are sending.
    [[nodiscard]] int flooding() const { return m_flooding; }
    // Closes every peer at once and waits for their threads.
    void stop() {
        m_stop = true;
        for (const auto& descriptor : m_descriptors) {
            if (const int open = descriptor; open >= 0) {
                ::shutdown(open, SHUT_RDWR);
            }
        }
        for (auto& thread : m_threads) {
            thread.join();
        }
        m_threads.clear();
    }

private:
    // A connection past its upgrade, -1 when the server refused it.
    static int upgraded(quint16 port, std::atomic<int>& slot) {
        const int descriptor = ::socket(AF_INET, SOCK_STREAM, 0);
        const int window = 16 * 1024;
        setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
        slot = descriptor;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const QByteArray upgrade = "GET /link HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                                   "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                   "Sec-WebSocket-Version: 13\r\n\r\n";
        char answer[512] = {};
        if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::send(descriptor, upgrade.constData(), size_t(upgrade.size()), MSG_NOSIGNAL) != upgrade.size() ||
            ::recv(descriptor, answer, sizeof answer, 0) < 12 || QByteArray(answer, 12) != "HTTP/1.1 101") {
            slot = -1;
            ::close(descriptor);
            return -1;
        }
        return descriptor;
    }

    void flood(quint16 port, std::atomic<int>& slot) {
        int descriptor = -1;
        while (!m_stop && (descriptor = upgraded(port, slot)) < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (descriptor < 0) {
            return;
        }
        ++m_flooding;
        while (!m_stop) {
            if (::send(descriptor, m_frame.constData(), size_t(m_frame.size()), MSG_NOSIGNAL) <= 0) {
                break;
            }
        }
        slot = -1;
        ::close(descriptor);
    }

    QByteArray m_frame;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_flooding{0};
    std::vector<std::atomic<int>> m_descriptors; // each peer's connection, -1 while it has none
    std::vector<std::thread> m_threads;
};

double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

double residentMiB() {
    return double(memory_release::residentKiB()) / 1024.0;
}

void BM_HonestPingWhilePeersFlood(benchmark::State& state) {
    QTemporaryDir folder;
    WorkerThread serverThread;
    std::unique_ptr<PlatformServer> server;
    // The server goes on its own thread, whichever way the benchmark ends.
    const std::shared_ptr<void> closeServer(nullptr,
                                            [&](void*) { serverThread.runAndWait([&] { server.reset(); }); });
    QUrl url;
    quint16 port = 0;
    QString session;
    serverThread.runAndWait([&] {
        PlatformServer::Options options;
        options.dataDir = folder.path();
        server = std::make_unique<PlatformServer>(options);
        server->listen(0);
        port = server->port();
        url = server->linkUrl();
        session = server->context().sessions.issue(kHonestUser);
    });
    // Signed in, as a link that is not signed in is closed after a minute.
    QWebSocket honest;
    bool ponged = false;
    bool signedIn = false;
    QObject::connect(&honest, &QWebSocket::pong, [&ponged] { ponged = true; });
    QObject::connect(&honest, &QWebSocket::textMessageReceived, [&signedIn](const QString& text) {
        signedIn = signedIn || text.contains(QLatin1String(R"("state":0)"));
    });
    QObject::connect(&honest, &QWebSocket::connected, [&] {
        honest.sendTextMessage(QStringLiteral(R"({"t":"hello","uid":%1,"cookie":"session_id=%2"})")
                                   .arg(kHonestUser)
                                   .arg(session));
        honest.sendTextMessage(
            QStringLiteral(R"({"t":"login","record":{"uid":%1,"token":"%2","deviceid":"d1"}})")
                .arg(kHonestUser)
                .arg(session));
    });
    honest.open(url);
    const auto waitUntil = [](const std::function<bool()>& done) {
        const QDeadlineTimer deadline(kWaitMs);
        while (!done() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        return done();
    };
    if (!waitUntil([&] { return signedIn; })) {
        state.SkipWithError("the honest link did not sign in");
        return;
    }
    const double before = residentMiB();
    const int peers = int(state.range(0));
    auto flood = std::make_unique<Flood>(port, peers);
    // Under way once every peer is sending and the server holds a frame's worth for most of them.
    const bool underWay = waitUntil([&] {
        return flood->flooding() == peers && residentMiB() - before > 0.5 * peers * kFloodFrameBytes / 1e6;
    });
    if (!underWay) {
        state.SkipWithError("the flood did not get under way");
        return;
    }
    std::vector<double> pings;
    double peak = 0;
    for (auto _ : state) {
        ponged = false;
        QElapsedTimer elapsed;
        elapsed.start();
        honest.ping();
        if (!waitUntil([&] { return ponged || honest.state() != QAbstractSocket::ConnectedState; }) ||
            !ponged) {
            state.SkipWithError("a ping was not answered");
            break;
        }
        pings.push_back(double(elapsed.nsecsElapsed()) / 1e6);
        peak = std::max(peak, residentMiB());
    }
    flood->stop();
    // Once the peers are gone, the server waits kSettleSeconds before it gives memory back.
    const auto peersLeft = [&] {
        std::size_t count = 0;
        serverThread.runAndWait([&] { count = server->http().linkPeers().peerCount(); });
        return count;
    };
    waitUntil([&] { return peersLeft() == 1; });
    QElapsedTimer settle;
    settle.start();
    waitUntil([&] { return settle.elapsed() > (HeapReturn::kSettleSeconds + 1) * 1000; });
    const double after = residentMiB();
    if (pings.empty()) {
        return;
    }
    state.counters["ping_p50_ms"] = percentile(pings, 0.50);
    state.counters["ping_p99_ms"] = percentile(pings, 0.99);
    state.counters["rss_before_mib"] = before;
    state.counters["rss_peak_mib"] = peak;
    state.counters["rss_after_mib"] = after;
}
BENCHMARK(BM_HonestPingWhilePeersFlood)
    ->Arg(64)
    ->Arg(250)
    ->Iterations(kPings)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
