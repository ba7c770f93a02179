#include "FuzzEntry.h"

#include "Domains.h"

#include "HttpServer.h"
#include "LinkHub.h"
#include "ServerContext.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include <sys/socket.h>

#include <atomic>
#include <functional>
#include <memory>

namespace {

// The input is what a peer sends after its upgrade to the link: frames, whole or not, of any kind.
const QByteArray kUpgrade = "GET /link HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                            "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                            "Sec-WebSocket-Version: 13\r\n\r\n";

// However the link ends, the server is done with a peer that has gone well within this.
constexpr int kGoneWithinMs = 10'000;
// A few lines of log at most for one peer: a server reading a closed connection in a loop writes a
// line each time round.
constexpr int kMaxLinesPerPeer = 100;

std::atomic<int> g_lines = 0;

void countLine(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (++g_lines > kMaxLinesPerPeer) {
        std::fprintf(stderr, "the server logs without end: %s\n", qPrintable(text));
        std::abort();
    }
}

// The server's link as the platform server sets it up (its hand-over, its hub, the demo data and
// every interface), in this process and on this thread, for the whole run: requests reach the
// interfaces that need no signed-in user with whatever parameters the frames carry.
struct LinkServer {
    ServerContext context;
    LinkHub hub{context};
    HttpServer http{QStringLiteral("/link"),
                    [this](std::unique_ptr<QWebSocket> socket) { hub.accept(std::move(socket)); }};
    quint16 port = 0;
};

LinkServer& server() {
    static int argc = 1;
    static char name[] = "fuzz_server_link";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static const auto instance = [] {
        qInstallMessageHandler(countLine);
        auto created = std::make_unique<LinkServer>();
        created->context.link = &created->hub;
        FUZZ_CHECK(created->context.store.loadSeed(QStringLiteral("demo")));
        registerAllDomains(created->context.commands);
        created->port = created->http.listen(QHostAddress::LocalHost, 0);
        FUZZ_CHECK(created->port != 0);
        return created;
    }();
    return *instance;
}

// Runs the event loop until the condition holds; false when the time ran out first.
bool runUntil(const std::function<bool()>& condition) {
    QDeadlineTimer deadline(kGoneWithinMs);
    // Wakes the wait now and then, so that the deadline is looked at when nothing else comes.
    QTimer tick;
    tick.start(100);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LinkServer& link = server();
    g_lines = 0;
    QTcpSocket peer;
    // What the server sends is read and dropped, so that it never waits on this peer.
    QObject::connect(&peer, &QTcpSocket::readyRead, &peer, [&peer] { peer.readAll(); });
    peer.connectToHost(QHostAddress::LocalHost, link.port);
    FUZZ_CHECK(runUntil([&] { return peer.state() == QAbstractSocket::ConnectedState; }));
    peer.write(kUpgrade);
    peer.write(reinterpret_cast<const char*>(data), qint64(size));
    runUntil([&] { return peer.bytesToWrite() == 0 || peer.state() != QAbstractSocket::ConnectedState; });
    // The peer says no more and waits for the server to close: after a frame it refuses at once,
    // else once it sees the peer's end, whole frames or not.
    ::shutdown(int(peer.socketDescriptor()), SHUT_WR);
    FUZZ_CHECK(runUntil([&] { return peer.state() == QAbstractSocket::UnconnectedState; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
