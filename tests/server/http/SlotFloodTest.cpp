// Hostile local peers flood the server's slots while a signed-in client signs in again and again
// and pings: the client's link and requests find room every time.
#include "Clock.h"
#include "HttpServer.h"
#include "LinkHub.h"
#include "PlatformServer.h"
#include "RawHttpClient.h"
#include "ServerHarness.h"
#include "TestSupport.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace testing_support;

namespace {

int connectTo(quint16 port, int flags = 0) {
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | flags, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    return descriptor;
}

// Peers on a thread of their own, each opened again at once when the server has closed it:
// heads that trickle a byte at a time and never end, links that upgrade and then say nothing,
// and uploads that keep moving slowly. None of them reads what the server sends, but to see it
// close.
class SlotFlood {
public:
    struct Counts {
        int tricklingHeads = 0;
        int idleLinks = 0;
        int slowUploads = 0;
    };

    SlotFlood(quint16 port, const Counts& counts, const QByteArray& uploadSession) : m_port(port) {
        const auto add = [this](Kind kind, int count) {
            for (int i = 0; i < count; ++i) {
                m_peers.push_back(Peer{kind, -1, {}, false});
            }
        };
        add(Kind::TricklingHead, counts.tricklingHeads);
        add(Kind::IdleLink, counts.idleLinks);
        add(Kind::SlowUpload, counts.slowUploads);
        m_uploadHead = "POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: session_id=" + uploadSession +
                       "\r\nContent-Type: multipart/form-data; boundary=b\r\nContent-Length: " +
                       QByteArray::number(kUploadBytes) +
                       "\r\n\r\n--b\r\nContent-Disposition: form-data; name=\"file\"; "
                       "filename=\"slow.bin\"\r\nContent-Type: application/octet-stream\r\n\r\n";
        m_thread = std::thread([this] { run(); });
    }
    ~SlotFlood() {
        m_stop = true;
        m_thread.join();
        for (Peer& peer : m_peers) {
            closePeer(peer);
        }
    }
    SlotFlood(const SlotFlood&) = delete;
    SlotFlood& operator=(const SlotFlood&) = delete;

    // Connections the server has closed so far.
    [[nodiscard]] int closed() const { return m_closed; }

private:
    enum class Kind { TricklingHead, IdleLink, SlowUpload };
    struct Peer {
        Kind kind;
        int descriptor;
        QByteArray pending; // what waits to be sent
        bool begun;         // a trickling head past its first byte
    };

    static constexpr qint64 kUploadBytes = 256 * 1024 * 1024;
    static constexpr qint64 kUploadPieceBytes = 4 * 1024;
    static constexpr auto kPace = std::chrono::milliseconds(100);

    void open(Peer& peer) {
        peer.descriptor = connectTo(m_port, SOCK_NONBLOCK);
        peer.begun = false;
        switch (peer.kind) {
        case Kind::TricklingHead:
            peer.pending = "G";
            break;
        case Kind::IdleLink:
            peer.pending = RawHttpClient::linkUpgrade();
            break;
        case Kind::SlowUpload:
            peer.pending = m_uploadHead;
            break;
        }
    }

    static void closePeer(Peer& peer) {
        if (peer.descriptor >= 0) {
            ::close(peer.descriptor);
            peer.descriptor = -1;
        }
    }

    // Sends what waits; false when the connection has ended.
    static bool flush(Peer& peer) {
        while (!peer.pending.isEmpty()) {
            const ssize_t now =
                ::send(peer.descriptor, peer.pending.constData(), size_t(peer.pending.size()), MSG_NOSIGNAL);
            if (now < 0) {
                return errno == EAGAIN || errno == EWOULDBLOCK;
            }
            peer.pending.remove(0, now);
        }
        return true;
    }

    // A step of the trickle or the upload.
    static void step(Peer& peer) {
        if (!peer.pending.isEmpty()) {
            return;
        }
        switch (peer.kind) {
        case Kind::TricklingHead:
            // A header line that never ends, far within the head's size limit for the test's length.
            peer.pending = peer.begun ? QByteArray("s") : QByteArray("ET /control/ping HTTP/1.1\r\nX-Slow: ");
            peer.begun = true;
            break;
        case Kind::IdleLink:
            break;
        case Kind::SlowUpload:
            peer.pending = QByteArray(kUploadPieceBytes, 'u');
            break;
        }
    }

    void run() {
        std::vector<pollfd> polls(m_peers.size());
        auto nextStep = std::chrono::steady_clock::now();
        char scratch[64 * 1024];
        while (!m_stop) {
            for (size_t i = 0; i < m_peers.size(); ++i) {
                Peer& peer = m_peers[i];
                if (peer.descriptor < 0) {
                    open(peer);
                }
                const short writable = peer.pending.isEmpty() ? 0 : POLLOUT;
                polls[i] = {peer.descriptor, short(POLLIN | writable), 0};
            }
            ::poll(polls.data(), polls.size(), 10);
            const bool stepNow = std::chrono::steady_clock::now() >= nextStep;
            if (stepNow) {
                nextStep += kPace;
            }
            for (size_t i = 0; i < m_peers.size(); ++i) {
                Peer& peer = m_peers[i];
                if (peer.descriptor < 0) {
                    continue;
                }
                bool ended = (polls[i].revents & (POLLERR | POLLHUP)) != 0;
                if (!ended && (polls[i].revents & POLLIN) != 0) {
                    const ssize_t got = ::recv(peer.descriptor, scratch, sizeof scratch, 0);
                    ended = got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
                }
                if (!ended && stepNow) {
                    step(peer);
                }
                if (ended || ((polls[i].revents & POLLOUT) != 0 && !flush(peer))) {
                    closePeer(peer);
                    ++m_closed;
                }
            }
        }
    }

    quint16 m_port;
    QByteArray m_uploadHead;
    std::vector<Peer> m_peers;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_closed{0};
    std::thread m_thread;
};

// A signed-in client on a thread of its own, as the client's link is: each round it opens a new
// link and signs in on it, asks something there, and pings over HTTP, each answer awaited with
// the test's patience. It stops after the first round that did not all go through.
class Owner {
public:
    struct Round {
        int upgradeStatus = 0; // 0: no answer
        bool signedIn = false;
        bool answered = false;
        int pingStatus = 0;
        [[nodiscard]] bool wentThrough() const {
            return upgradeStatus == 101 && signedIn && answered && pingStatus == 200;
        }
    };

    Owner(quint16 port, qint64 uid, const QString& session, int rounds) : m_port(port) {
        const auto frame = [](const QString& text) { return RawHttpClient::maskedTextFrame(text.toUtf8()); };
        m_signIn =
            frame(
                QStringLiteral(R"({"t":"hello","uid":%1,"cookie":"session_id=%2"})").arg(uid).arg(session)) +
            frame(QStringLiteral(R"({"t":"login","record":{"uid":%1,"token":"%2","deviceid":"owner"}})")
                      .arg(uid)
                      .arg(session));
        m_thread = std::thread([this, rounds] {
            for (int i = 0; i < rounds && (m_rounds.empty() || m_rounds.back().wentThrough()); ++i) {
                m_rounds.push_back(round(i + 1));
                ++m_roundsDone;
            }
            m_done = true;
        });
    }
    ~Owner() { m_thread.join(); }
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;

    [[nodiscard]] bool done() const { return m_done; }
    [[nodiscard]] int roundsDone() const { return m_roundsDone; }
    // Once done.
    [[nodiscard]] const std::vector<Round>& rounds() const { return m_rounds; }

private:
    // What came, up to the first that holds the marker; nullopt when the connection ended or the
    // patience ran out first.
    static std::optional<QByteArray> readUntil(int descriptor, QByteArray& received,
                                               const QByteArray& marker) {
        char piece[16 * 1024];
        while (!received.contains(marker)) {
            const ssize_t got = ::recv(descriptor, piece, sizeof piece, 0);
            if (got <= 0) {
                return std::nullopt;
            }
            received.append(piece, got);
        }
        return received;
    }

    int open() const {
        const int descriptor = connectTo(m_port);
        const timeval patience{kPatienceMs / 1000, 0};
        setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        return descriptor;
    }

    static void send(int descriptor, const QByteArray& bytes) {
        ::send(descriptor, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
    }

    static int status(const QByteArray& head) { return head.mid(9, 3).toInt(); }

    Round round(int id) const {
        Round result;
        const int link = open();
        QByteArray received;
        send(link, RawHttpClient::linkUpgrade());
        if (readUntil(link, received, "\r\n\r\n")) {
            result.upgradeStatus = status(received);
        }
        if (result.upgradeStatus == 101) {
            // As the client's link does, once its upgrade is answered.
            send(link, m_signIn);
            result.signedIn = readUntil(link, received, R"("state":0)").has_value();
            send(link,
                 RawHttpClient::maskedTextFrame(
                     QStringLiteral(R"({"t":"req","id":%1,"cmd":"no.such","data":""})").arg(id).toUtf8()));
            result.answered =
                readUntil(link, received, QStringLiteral(R"("id":%1,)").arg(id).toUtf8()).has_value();
        }
        ::close(link);

        const int ping = open();
        QByteArray pong;
        send(ping, RawHttpClient::request("GET", "/control/ping", {{"Host", "127.0.0.1"}}));
        if (readUntil(ping, pong, "\r\n\r\n")) {
            result.pingStatus = status(pong);
        }
        ::close(ping);
        return result;
    }

    quint16 m_port;
    QByteArray m_signIn;
    std::vector<Round> m_rounds;
    std::atomic<int> m_roundsDone{0};
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// The flood's peers and the server's ends of them are some 1,300 descriptors in this one process,
// past the soft limit many systems start a process with: take what the hard limit allows.
bool openFilesAllowFlood() {
    constexpr rlim_t kNeeded = 2048;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return false;
    }
    if (limit.rlim_cur < kNeeded && limit.rlim_max > limit.rlim_cur) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur >= kNeeded;
}

} // namespace

// The server's clock stands still, so the flood's heads and bodies never reach a time limit: the
// peers only ever give way to one another.
TEST(SlotFlood, ASignedInClientsLinkAndRequestsFindRoomAheadOfPeersThatSentNothingWhole) {
    ASSERT_TRUE(openFilesAllowFlood()) << "the process may not open the flood's descriptors";
    TempHome home;
    VirtualTimeScope time;
    ServerHarness harness;
    constexpr qint64 kOwner = 10001;
    constexpr int kRounds = 24;
    HttpServer& http = harness.server().http();
    SlotFlood flood(harness.server().port(), {.tricklingHeads = 400, .idleLinks = 400, .slowUploads = 64},
                    harness.issueSession(10005).toUtf8());
    // Under way once every place has been taken and some given up again.
    ASSERT_TRUE(waitFor([&] {
        return http.connectionCount() == HttpServer::kMaxConnections &&
               http.linkPeers().peerCount() >= size_t(LinkHub::kMaxPeers) &&
               flood.closed() > HttpServer::kMaxConnections + LinkHub::kMaxPeers;
    }));
    const int closedBefore = flood.closed();

    // The server answers on this thread, while the owner's rounds go on.
    Owner owner(harness.server().port(), kOwner, harness.issueSession(kOwner), kRounds);
    ASSERT_TRUE(
        waitWhileMoving([&] { return owner.done(); }, [&] { return owner.roundsDone(); }, 3 * kPatienceMs));
    for (size_t i = 0; i < owner.rounds().size(); ++i) {
        const Owner::Round& round = owner.rounds()[i];
        EXPECT_EQ(round.upgradeStatus, 101) << "round " << i << ": its link's upgrade";
        EXPECT_TRUE(round.signedIn) << "round " << i << ": signed in";
        EXPECT_TRUE(round.answered) << "round " << i << ": its request";
        EXPECT_EQ(round.pingStatus, 200) << "round " << i << ": its ping";
    }
    EXPECT_EQ(owner.rounds().size(), size_t(kRounds));
    EXPECT_GT(flood.closed(), closedBefore + HttpServer::kMaxConnections) << "the flood went on throughout";
}
