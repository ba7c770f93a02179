// Every way a link can end, each followed by the proofs that it ended only that link: the server
// answers an ordinary request at once, another signed-in link goes on, and the log stays short.
#include "Clock.h"
#include "CommandRegistry.h"
#include "HttpServer.h"
#include "LinkClient.h"
#include "LinkHub.h"
#include "LinkTurns.h"
#include "MaskCheckingSocket.h"
#include "MemoryRelease.h"
#include "PlatformServer.h"
#include "RawHttpClient.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace testing_support;

namespace {

// Counts the lines Qt logs. A server caught in a loop logs without end (and never lets the test
// run again), so past a bound the run stops here with the line it saw instead of hanging; only the
// first lines are passed on.
class LoggedLines {
public:
    LoggedLines() { s_previous = qInstallMessageHandler(&LoggedLines::handle); }
    ~LoggedLines() { qInstallMessageHandler(s_previous); }
    LoggedLines(const LoggedLines&) = delete;
    LoggedLines& operator=(const LoggedLines&) = delete;
    [[nodiscard]] static int count() { return s_count; }
    static void restart() { s_count = 0; }

private:
    static constexpr int kPassedOn = 100;
    static constexpr int kRunaway = 10'000;

    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        const int count = ++s_count;
        if (count > kRunaway) {
            std::fprintf(stderr, "the server logged over %d lines, the last: %s\n", kRunaway,
                         qPrintable(text));
            std::abort();
        }
        if (count <= kPassedOn) {
            s_previous(type, context, text);
        }
    }
    inline static QtMessageHandler s_previous = nullptr;
    inline static std::atomic<int> s_count = 0;
};

// The status code of the first frame the server sent, when it is a close; 0 otherwise.
int closeCodeIn(const QByteArray& frames) {
    if (frames.size() < 4 || quint8(frames.at(0)) != 0x88) {
        return 0;
    }
    return quint8(frames.at(2)) << 8 | quint8(frames.at(3));
}

class LinkEndings : public ::testing::Test {
protected:
    static constexpr qint64 kPeerUid = 10002;
    // What a refused frame must leave: a few lines of log, not a line per turn of a loop.
    static constexpr int kFewLines = 5;
    // A ping is answered in a few milliseconds once the link is gone; a busy machine may take
    // longer, but a server still caught in the link it dropped does not answer at all.
    static constexpr qint64 kPromptMs = 2'000;

    LinkEndings() : bystander(harness.server().linkUrl()) {
        EXPECT_TRUE(bystander.logIn(10001, harness.issueSession(10001)));
        peerSession = harness.issueSession(kPeerUid);
    }

    LinkHub& link() { return *harness.server().context().link; }

    // Waits until the value has not changed for a second of real time: what the server does
    // with peers that never read comes to rest, however long a busy machine takes to get there.
    static bool settles(const std::function<qint64()>& value) {
        qint64 last = value();
        QElapsedTimer still;
        still.start();
        return waitWhileMoving(
            [&] {
                if (const qint64 now = value(); now != last) {
                    last = now;
                    still.restart();
                }
                return still.elapsed() > 1'000;
            },
            value);
    }

    // A bare link past its upgrade; signed in as kPeerUid when asked.
    std::unique_ptr<RawHttpClient> openLink(bool signIn, int receiveBufferBytes = 0) {
        auto raw = receiveBufferBytes > 0
                       ? std::make_unique<RawHttpClient>(harness.server().port(), receiveBufferBytes)
                       : std::make_unique<RawHttpClient>(harness.server().port());
        raw->send(RawHttpClient::linkUpgrade());
        const auto upgrade = raw->response();
        EXPECT_TRUE(upgrade && upgrade->status == 101);
        if (signIn) {
            raw->send(RawHttpClient::maskedTextFrame(
                QStringLiteral(R"({"t":"hello","uid":%1,"cookie":"session_id=%2"})")
                    .arg(kPeerUid)
                    .arg(peerSession)
                    .toUtf8()));
            raw->send(RawHttpClient::maskedTextFrame(
                QStringLiteral(R"({"t":"login","record":{"uid":%1,"token":"%2","deviceid":"d2"}})")
                    .arg(kPeerUid)
                    .arg(peerSession)
                    .toUtf8()));
            EXPECT_TRUE(waitFor([&] { return link().isOnline(kPeerUid); }));
        }
        return raw;
    }

    // After a link has ended: the server answers at once, the other link still works, and the
    // log has a few lines.
    void expectServerGoesOn(const char* name) {
        QElapsedTimer elapsed;
        elapsed.start();
        RawHttpClient ping(harness.server().port());
        ping.send(RawHttpClient::request("GET", "/control/ping", {{"Host", "127.0.0.1"}}));
        const auto answer = ping.response();
        ASSERT_TRUE(answer.has_value()) << name;
        EXPECT_EQ(answer->status, 200) << name;
        EXPECT_LT(elapsed.elapsed(), kPromptMs) << name;
        EXPECT_FALSE(bystander.request(QStringLiteral("no.such"), {}).isEmpty()) << name;
        EXPECT_LE(LoggedLines::count(), kFewLines) << name;
    }

    TempHome home;
    ServerHarness harness;
    LoggedLines logged;
    LinkClient bystander;
    QString peerSession;
};

} // namespace

TEST_F(LinkEndings, AFrameTheLinkRefusesClosesThatLinkAndTheServerGoesOn) {
    const QByteArray fragment(512 * 1024, 'f');
    const struct {
        const char* name;
        QByteArray frames;
        int closeCode;
    } cases[] = {
        {"a reserved bit", RawHttpClient::maskedFrame(0xC1, "hello world"), 1002},
        {"a binary message with reserved bits",
         RawHttpClient::maskedFrame(0xD2, QByteArray("\x00\xff\xfe\xfd\xfc\xfb\x00\xff", 8)), 1002},
        {"a reserved data opcode", RawHttpClient::maskedFrame(0x83, "x"), 1002},
        {"a reserved control opcode", RawHttpClient::maskedFrame(0x8B, "x"), 1002},
        {"a ping of 200 bytes", RawHttpClient::maskedFrame(0x89, QByteArray(200, 'p')), 1002},
        {"a ping in fragments", RawHttpClient::maskedFrame(0x09, "ping"), 1002},
        {"a continuation with nothing to continue", RawHttpClient::maskedFrame(0x80, "x"), 1002},
        {"a new message inside a fragmented one",
         RawHttpClient::maskedFrame(0x01, "a") + RawHttpClient::maskedFrame(0x81, "b"), 1002},
        {"a close with a one-byte body", RawHttpClient::maskedFrame(0x88, "x"), 1002},
        {"text that is not UTF-8", RawHttpClient::maskedFrame(0x81, "\xff\xfe\xfd"), 1007},
        {"an unmasked frame", QByteArray("\x81\x05hello", 7), 1002},
        // The link speaks text only.
        {"a binary message that is not UTF-8", RawHttpClient::maskedFrame(0x82, "\xff\xfe\xfd"), 1003},
        {"a binary message that reads as a request",
         RawHttpClient::maskedFrame(0x82, R"({"t":"req","id":1,"cmd":"no.such","data":""})"), 1003},
        {"a binary message in fragments",
         RawHttpClient::maskedFrame(0x02, "a") + RawHttpClient::maskedFrame(0x80, "b"), 1003},
        {"a binary message inside a text one",
         RawHttpClient::maskedFrame(0x01, "a") + RawHttpClient::maskedFrame(0x82, "b"), 1003},
        // Only part of the payload follows: the frame is refused by its header, the rest of what
        // came is still waiting to be read when it is.
        {"a frame that says it holds 2 MiB",
         RawHttpClient::maskedFrame(0x81, QByteArray(64 * 1024, 'b'), 2 * 1024 * 1024), 1009},
        {"fragments adding up past 1 MiB",
         RawHttpClient::maskedFrame(0x01, fragment) + RawHttpClient::maskedFrame(0x00, fragment) +
             RawHttpClient::maskedFrame(0x80, fragment),
         1009},
        {"a close frame", RawHttpClient::maskedFrame(0x88, QByteArray("\x03\xe8", 2)), 1000},
        {"a close frame and more after it",
         RawHttpClient::maskedFrame(0x88, QByteArray("\x03\xe8", 2)) + RawHttpClient::maskedTextFrame("{}"),
         1000},
    };
    for (const auto& c : cases) {
        LoggedLines::restart();
        auto raw = openLink(false);
        raw->send(c.frames);
        ASSERT_TRUE(raw->waitClosed()) << c.name;
        EXPECT_EQ(closeCodeIn(raw->received()), c.closeCode) << c.name;
        expectServerGoesOn(c.name);
    }
}

TEST_F(LinkEndings, APeerGoneInTheMiddleOfAFrameIsForgotten) {
    const QByteArray whole = RawHttpClient::maskedTextFrame(QByteArray(1000, 'm'));
    const struct {
        const char* name;
        QByteArray sent;
    } cases[] = {
        {"in a header", whole.left(3)},
        {"in a payload", whole.left(100)},
        {"after a frame in fragments", RawHttpClient::maskedFrame(0x01, "part")},
    };
    for (const auto& c : cases) {
        LoggedLines::restart();
        auto raw = openLink(true);
        raw->send(c.sent);
        raw->socket().abort();
        EXPECT_TRUE(waitFor([&] { return !link().isOnline(kPeerUid); })) << c.name;
        expectServerGoesOn(c.name);
    }
}

TEST_F(LinkEndings, APeerThatPingsWithoutReadingThePongsIsNotReadFurtherAndDroppedOnTheClock) {
    VirtualTimeScope time;
    // The peer's system takes little of what the server sends, and the peer reads none of it.
    auto raw = openLink(false, 64 * 1024);
    raw->socket().setReadBufferSize(1024);
    QByteArray pings;
    for (int i = 0; i < 8 * 1024; ++i) {
        pings += RawHttpClient::maskedFrame(0x89, QByteArray(125, 'p'));
    }
    // Far more pongs than the systems' buffers on both sides hold.
    for (int i = 0; i < 32; ++i) {
        raw->socket().write(pings);
    }
    ASSERT_TRUE(settles([&] { return raw->socket().bytesToWrite(); }));
    EXPECT_GT(raw->socket().bytesToWrite(), 0) << "its pings wait unread once its pongs are not taken";
    EXPECT_TRUE(raw->connected());
    expectServerGoesOn("unread pongs");
    Clock::advance(MaskCheckingSocket::kUnreadSeconds + 1);
    raw->socket().setReadBufferSize(0);
    EXPECT_TRUE(raw->waitClosed()) << "taking nothing for a minute";
}

TEST_F(LinkEndings, APeerStreamingRequestsIsAnsweredInFullWhileOthersAreAnsweredAtOnce) {
    // Each request is answered, so what the peer sends is long work for the server, and its system
    // passes on megabytes of it at a time. The peer reads every answer.
    constexpr int kRequests = 150'000;
    QByteArray stream;
    for (int id = 1; id <= kRequests; ++id) {
        stream += RawHttpClient::maskedTextFrame(
            QStringLiteral(R"({"t":"req","id":%1,"cmd":"no.such","data":""})").arg(id).toUtf8());
    }
    const QByteArray lastReply = QStringLiteral(R"("id":%1,)").arg(kRequests).toUtf8();
    auto raw = openLink(true);
    QElapsedTimer elapsed;
    elapsed.start();
    raw->socket().write(stream);

    RawHttpClient ping(harness.server().port());
    ping.send(RawHttpClient::request("GET", "/control/ping", {{"Host", "127.0.0.1"}}));
    const auto answer = ping.response();
    const qint64 pingMs = elapsed.elapsed();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->status, 200);

    QByteArray tail;
    bool allAnswered = false;
    waitFor([&] {
        tail = tail.right(lastReply.size()) + raw->socket().readAll();
        allAnswered = tail.contains(lastReply);
        return allAnswered || !raw->connected();
    });
    ASSERT_TRUE(allAnswered) << "the peer's requests were not all answered";
    const qint64 streamMs = elapsed.elapsed();
    // The ping waits for a few small shares of the stream, not for what the system passed on at
    // once: a small part of the time the whole stream takes, on a busy machine as on an idle one.
    EXPECT_LT(pingMs * 5, streamMs) << "ping " << pingMs << " ms, stream " << streamMs << " ms";
    EXPECT_LE(LoggedLines::count(), kFewLines);
}

TEST_F(LinkEndings, PeersThatNeverReadTheirAnswersAreNotReadFurtherAndTheServerGoesOn) {
    VirtualTimeScope time;
    // Their systems take little of what the server sends and they read none of it, while each
    // sends far more requests than the answers the server lets wait for it would answer.
    constexpr int kPeers = 16;
    constexpr int kRequests = 5'000;
    QByteArray requests;
    for (int id = 1; id <= kRequests; ++id) {
        requests += RawHttpClient::maskedTextFrame(
            QStringLiteral(R"({"t":"req","id":%1,"cmd":"tamrino.goods.list","data":"{\"page\":1}"})")
                .arg(id)
                .toUtf8());
    }
    std::vector<std::unique_ptr<RawHttpClient>> peers;
    for (int i = 0; i < kPeers; ++i) {
        // One of them signed in: being signed in does not keep it.
        peers.push_back(openLink(i == 0, 16 * 1024));
        peers.back()->socket().setReadBufferSize(1024);
        peers.back()->socket().write(requests);
    }
    const auto& log = harness.server().context().requests;
    // Read until the answers waiting for each peer fill its share, then no further.
    ASSERT_TRUE(settles([&] { return qint64(log.size()); }));
    const size_t answered = log.size();
    EXPECT_LT(answered, size_t(kPeers * kRequests / 4)) << "requests behind answers not taken are not read";
    EXPECT_TRUE(std::all_of(peers.begin(), peers.end(), [](const auto& peer) { return peer->connected(); }))
        << "a peer that stops reading waits, it is not dropped for the answers it made";
    expectServerGoesOn("peers that never read");
    EXPECT_TRUE(link().isOnline(kPeerUid));

    Clock::advance(MaskCheckingSocket::kUnreadSeconds - 1);
    processEvents();
    EXPECT_TRUE(link().isOnline(kPeerUid));
    Clock::advance(2);
    for (auto& peer : peers) {
        peer->socket().setReadBufferSize(0);
        EXPECT_TRUE(peer->waitClosed()) << "taking nothing for a minute";
    }
    EXPECT_FALSE(link().isOnline(kPeerUid));
    expectServerGoesOn("peers that never read, gone");
}

// What peers that never read hold in the server is what they have in flight: answers waiting for
// them up to where reading stops, and a few KiB of their frames, however much they send; and it is
// all given back when they go.
TEST_F(LinkEndings, PeersThatNeverReadHoldOnlyWhatTheyHaveInFlightAndGiveItBackWhenTheyGo) {
    // The server's clock stands still: however long a busy machine takes, none of the peers, which
    // do not sign in, reaches its time to sign in.
    VirtualTimeScope time;
    constexpr int kPeers = 16;
    constexpr int kRequests = 10'000; // about 800 KB of frames each
    // Waiting answers up to the pause and the answer under way, the frames queued and those
    // QAbstractSocket holds: well under a tenth of what each peer sends.
    constexpr qint64 kInFlight =
        2 * MaskCheckingSocket::kPauseUnsentBytes + 4 * MaskCheckingSocket::kReadBytes;
    QByteArray requests;
    for (int id = 1; id <= kRequests; ++id) {
        requests += RawHttpClient::maskedTextFrame(
            QStringLiteral(R"({"t":"req","id":%1,"cmd":"tamrino.goods.list","data":"{\"page\":1}"})")
                .arg(id)
                .toUtf8());
    }
    const LinkTurns& peers = harness.server().http().linkPeers();
    const qint64 heldBefore = peers.heldBytes();
    std::vector<std::unique_ptr<RawHttpClient>> raws;
    for (int i = 0; i < kPeers; ++i) {
        raws.push_back(openLink(false));
        raws.back()->socket().setReadBufferSize(1024);
        raws.back()->socket().write(requests);
    }
    // Read until the answers waiting for each peer stop its reading; held at any time, at most this.
    const auto& log = harness.server().context().requests;
    ASSERT_TRUE(settles([&] { return qint64(log.size()); }));
    EXPECT_EQ(peers.peerCount(), size_t(kPeers) + 1);
    EXPECT_LE(peers.heldBytes() - heldBefore, kPeers * kInFlight);
    expectServerGoesOn("peers that never read");

    for (auto& raw : raws) {
        raw->socket().abort();
    }
    EXPECT_TRUE(waitFor([&] { return peers.peerCount() == 1; })) << "their sockets are gone";
    EXPECT_EQ(peers.heldBytes(), heldBefore);
    expectServerGoesOn("peers that never read, gone");
}

TEST_F(LinkEndings, TextCutInsideACharacterIsReadWholeAndTextThatCannotBeValidIsRefusedAtOnce) {
    const auto request = [](int id, const QString& text) {
        const QJsonObject params{{"text", text}};
        return QJsonDocument(QJsonObject{{"t", "req"},
                                         {"id", id},
                                         {"cmd", "no.such"},
                                         {"data", QString::fromUtf8(
                                                      QJsonDocument(params).toJson(QJsonDocument::Compact))}})
            .toJson(QJsonDocument::Compact);
    };
    // A message in fragments cut at the given byte offsets (the last fragment ends it).
    const auto cut = [](const QByteArray& message, const std::vector<qsizetype>& at) {
        QByteArray frames;
        qsizetype from = 0;
        for (size_t i = 0; i <= at.size(); ++i) {
            const qsizetype to = i < at.size() ? at[i] : message.size();
            const quint8 first = quint8((i == 0 ? 0x01 : 0x00) | (i == at.size() ? 0x80 : 0x00));
            frames += RawHttpClient::maskedFrame(first, message.mid(from, to - from));
            from = to;
        }
        return frames;
    };
    const QString mixed = QStringLiteral("Hello-µ@ßöäüàá-UTF-8!! κόσμε 😀");
    const QByteArray small = request(1, mixed);
    std::vector<qsizetype> everyByte;
    for (qsizetype i = 1; i < small.size(); ++i) {
        everyByte.push_back(i);
    }
    const qsizetype insideO = small.indexOf("\xc3\xb6") + 1; // between the two bytes of "ö"
    QString chinese;
    while (chinese.size() < 200'000) {
        chinese += QStringLiteral("澜序通长文本测试");
    }
    const QByteArray large = request(3, chinese);
    ASSERT_GT(large.size(), 600'000);
    const qsizetype at512k = 512 * 1024;
    ASSERT_EQ(quint8(large.at(at512k)) & 0xc0, 0x80) << "the cut falls inside a character";
    const struct {
        const char* name;
        QByteArray frames;
        QString text;
    } whole[] = {
        {"fragments of one byte", cut(small, everyByte), mixed},
        {"two fragments cut inside ö", cut(request(2, mixed), {insideO}), mixed},
        {"600 KB of Chinese cut at 512 KiB", cut(large, {at512k}), chinese},
    };
    for (const auto& c : whole) {
        LoggedLines::restart();
        auto raw = openLink(false);
        const qint64 before = qint64(harness.server().context().requests.size());
        raw->send(c.frames);
        ASSERT_TRUE(waitFor([&] { return qint64(harness.server().context().requests.size()) > before; }))
            << c.name;
        const QJsonObject logged =
            harness.server().context().requests.entries(QStringLiteral("no.such")).last().toObject();
        EXPECT_EQ(logged.value("params").toObject().value("text").toString(), c.text) << c.name;
        EXPECT_TRUE(raw->connected()) << c.name;
        expectServerGoesOn(c.name);
    }

    // Refused at the fragment that cannot begin valid text, without waiting for the message's end.
    const QByteArray valid = QStringLiteral("κόσμε").toUtf8();
    const struct {
        const char* name;
        QByteArray frames;
    } refused[] = {
        {"past U+10FFFF", RawHttpClient::maskedFrame(0x01, valid + "\xf4\x90")},
        {"a surrogate", RawHttpClient::maskedFrame(0x01, valid + "\xed\xa0")},
        {"an overlong form", RawHttpClient::maskedFrame(0x01, valid + "\xe0\x80")},
        {"a stray continuation byte in the second fragment",
         RawHttpClient::maskedFrame(0x01, valid + "\xce") + RawHttpClient::maskedFrame(0x00, "\xce")},
        {"a character the last fragment leaves unfinished",
         RawHttpClient::maskedFrame(0x01, valid) + RawHttpClient::maskedFrame(0x80, "\xe6\xbe")},
        // The rest of the frame never comes: the bytes that came are enough to refuse it.
        {"past U+10FFFF in a frame's first part",
         RawHttpClient::maskedFrame(0x81, valid + "\xf4\x90\x80\x80", 4 * 1024)},
        {"past U+10FFFF in the middle of the second fragment",
         RawHttpClient::maskedFrame(0x01, valid) +
             RawHttpClient::maskedFrame(0x80, valid + "\xf4\x90\x80\x80" + valid, 4 * 1024)},
    };
    for (const auto& c : refused) {
        LoggedLines::restart();
        auto raw = openLink(false);
        raw->send(c.frames);
        ASSERT_TRUE(raw->waitClosed()) << c.name;
        EXPECT_EQ(closeCodeIn(raw->received()), 1007) << c.name;
        expectServerGoesOn(c.name);
    }
}

TEST_F(LinkEndings, ACloseWithACodeAPeerMayNotSendIsAnsweredNamingThatCode) {
    for (const int code : {0, 999, 1004, 1005, 1006, 1012, 1015, 2999, 5000, 65535}) {
        LoggedLines::restart();
        auto raw = openLink(false);
        QByteArray status;
        status.append(char(code >> 8));
        status.append(char(code & 0xff));
        raw->send(RawHttpClient::maskedFrame(0x88, status + "bye"));
        ASSERT_TRUE(raw->waitClosed()) << code;
        EXPECT_EQ(closeCodeIn(raw->received()), 1002) << code;
        EXPECT_EQ(raw->received().mid(4), "Invalid close code " + QByteArray::number(code)) << code;
        expectServerGoesOn("a close with a code a peer may not send");
    }
    // The codes it may send close as asked.
    for (const int code : {1000, 1001, 1011, 3000, 4999}) {
        auto raw = openLink(false);
        QByteArray status;
        status.append(char(code >> 8));
        status.append(char(code & 0xff));
        raw->send(RawHttpClient::maskedFrame(0x88, status));
        ASSERT_TRUE(raw->waitClosed()) << code;
        EXPECT_EQ(closeCodeIn(raw->received()), code) << code;
    }
}

TEST_F(LinkEndings, PeersWhoseRequestsAreDearTakeTurnsByTheirTimeWithACheapOne) {
    // The server's clock stands still: however long a busy machine takes, none of the peers, which
    // do not sign in, reaches its time to sign in.
    VirtualTimeScope time;
    // Each dear request takes a millisecond of the server's time; the peers read every answer.
    int dearDone = 0;
    int dearDoneWhenCheapAnswered = -1;
    harness.server().commands().add(
        QStringLiteral("test.dear"),
        [&](const CommandRequest&) {
            QElapsedTimer spent;
            spent.start();
            while (spent.nsecsElapsed() < 1'000'000) {
            }
            ++dearDone;
            return Envelope::ok();
        },
        false);
    harness.server().commands().add(
        QStringLiteral("test.cheap"),
        [&](const CommandRequest&) {
            dearDoneWhenCheapAnswered = dearDone;
            return Envelope::ok();
        },
        false);
    constexpr int kPeers = 8;
    constexpr int kRequests = 400;
    QByteArray stream;
    for (int id = 1; id <= kRequests; ++id) {
        stream += RawHttpClient::maskedTextFrame(
            QStringLiteral(R"({"t":"req","id":%1,"cmd":"test.dear","data":""})").arg(id).toUtf8());
    }
    std::vector<std::unique_ptr<RawHttpClient>> peers;
    for (int i = 0; i < kPeers; ++i) {
        peers.push_back(openLink(false));
        QObject::connect(&peers.back()->socket(), &QTcpSocket::readyRead, &peers.back()->socket(),
                         [socket = &peers.back()->socket()] { socket->readAll(); });
    }
    for (auto& peer : peers) {
        peer->socket().write(stream);
        peer->socket().flush();
    }
    ASSERT_TRUE(waitFor([&] { return dearDone > 0; }));
    EXPECT_FALSE(bystander.request(QStringLiteral("test.cheap"), {}).isEmpty());
    // It waits for a few rounds of turns of a few dear requests each, not for the hundred or more
    // that a piece read of each peer holds.
    EXPECT_LT(dearDoneWhenCheapAnswered, 10 * kPeers) << "of " << kPeers * kRequests;
    ASSERT_TRUE(waitWhileMoving([&] { return dearDone == kPeers * kRequests; }, [&] { return dearDone; }))
        << "and theirs are all answered";
}

TEST_F(LinkEndings, PeersFloodingLargeFramesWithoutReadingLeaveACheapRequestAnsweredFirst) {
    // The server's clock stands still: however long a busy machine takes, none of the peers, which
    // do not sign in, reaches its time to sign in.
    VirtualTimeScope time;
    // Each of their frames is large, dear to read whole, and they read none of their answers.
    int floodDone = 0;
    int floodDoneWhenCheapAnswered = -1;
    harness.server().commands().add(
        QStringLiteral("test.flood"),
        [&](const CommandRequest&) {
            ++floodDone;
            return Envelope::ok();
        },
        false);
    harness.server().commands().add(
        QStringLiteral("test.cheap"),
        [&](const CommandRequest&) {
            floodDoneWhenCheapAnswered = floodDone;
            return Envelope::ok();
        },
        false);
    constexpr int kPeers = 100;
    constexpr int kFrames = 4;
    const QByteArray pad(200 * 1000, 'x');
    QByteArray stream;
    for (int id = 1; id <= kFrames; ++id) {
        stream += RawHttpClient::maskedTextFrame(
            QStringLiteral(R"({"t":"req","id":%1,"cmd":"test.flood","data":"{\"pad\":\"%2\"}"})")
                .arg(id)
                .arg(QString::fromLatin1(pad))
                .toUtf8());
    }
    std::vector<std::unique_ptr<RawHttpClient>> peers;
    for (int i = 0; i < kPeers; ++i) {
        peers.push_back(openLink(false, 16 * 1024));
        peers.back()->socket().setReadBufferSize(1024);
    }
    for (auto& peer : peers) {
        peer->socket().write(stream);
    }
    ASSERT_TRUE(waitFor([&] { return floodDone > 0; }));
    EXPECT_FALSE(bystander.request(QStringLiteral("test.cheap"), {}).isEmpty());
    // It waits for the few frames of the rounds under way, not for a frame of each peer: a large
    // frame is read and answered in its peer's turn, and a cheap request goes before it.
    EXPECT_LT(floodDoneWhenCheapAnswered, kPeers / 2) << "of " << kPeers * kFrames;
    ASSERT_TRUE(waitWhileMoving([&] { return floodDone == kPeers * kFrames; }, [&] { return floodDone; }))
        << "and theirs are all answered";
}

TEST_F(LinkEndings, AFrameHalfSentBeforeThePeerStoppedTakingItsAnswersIsReadWholeOnceItTakesThem) {
    // The peer's system takes little of what the server sends, and the peer reads none of it yet.
    auto raw = openLink(true, 16 * 1024);
    raw->socket().setReadBufferSize(1024);
    const QString text(200'000, QLatin1Char('t'));
    const QByteArray frame = RawHttpClient::maskedTextFrame(
        QJsonDocument(QJsonObject{{"t", "req"},
                                  {"id", 77},
                                  {"cmd", "no.such"},
                                  {"data", QString::fromUtf8(QJsonDocument(QJsonObject{{"text", text}})
                                                                 .toJson(QJsonDocument::Compact))}})
            .toJson(QJsonDocument::Compact));
    // Half of a request, then pushes the peer does not take: the server stops reading it.
    raw->socket().write(frame.left(frame.size() / 2));
    ASSERT_TRUE(waitFor([&] { return raw->socket().bytesToWrite() == 0; }));
    processEvents(20);
    // More than the systems' buffers between them hold, less than the server lets wait.
    for (int i = 0; i < 64; ++i) {
        link().push(kPeerUid, QString(64 * 1024, QLatin1Char('p')));
    }
    processEvents(20);
    // The rest of the request waits with the peer's frames; the half the server holds is not yet
    // the WebSocket's, whose wait for a frame's rest has a time limit, so nothing ends the link.
    raw->socket().write(frame.mid(frame.size() / 2));
    processEvents(20);
    // Taken at last, everything comes in order: the pushes, then the answer to the whole request.
    raw->socket().setReadBufferSize(0);
    QByteArray received;
    ASSERT_TRUE(waitFor([&] {
        received += raw->socket().readAll();
        return received.contains(R"("id":77,)");
    }));
    EXPECT_LT(received.lastIndexOf("ppp"), received.indexOf(R"("id":77,)"));
    const QJsonObject logged =
        harness.server().context().requests.entries(QStringLiteral("no.such")).last().toObject();
    EXPECT_EQ(logged.value("params").toObject().value("text").toString(), text);
    EXPECT_TRUE(raw->connected());
}

// Peers that flood large frames and read none of their answers take the server's memory up by a
// frame each at least (frames are gathered whole); once they have gone, the memory comes back to
// the system, not only to the C library's heap for later use.
TEST_F(LinkEndings, TheMemoryPeersFloodingLargeFramesTookComesBackWhenTheyGo) {
    // The server's clock stands still: however long a busy machine takes, none of the peers, which
    // do not sign in, reaches its time to sign in.
    VirtualTimeScope time;
    constexpr int kPeers = 32;
    constexpr int kFrames = 2;
    constexpr qint64 kFrameBytes = 900 * 1000;
    int floodDone = 0;
    harness.server().commands().add(
        QStringLiteral("test.flood"),
        [&](const CommandRequest&) {
            ++floodDone;
            return Envelope::ok();
        },
        false);
    const QByteArray frame = RawHttpClient::maskedTextFrame(
        QStringLiteral(R"({"t":"req","id":1,"cmd":"test.flood","data":"{\"pad\":\"%1\"}"})")
            .arg(QString(kFrameBytes, QLatin1Char('x')))
            .toUtf8());
    // From what the process holds, not from free memory earlier tests left it to reuse.
    memory_release::returnFreedMemory();
    const long long before = memory_release::residentKiB();
    std::vector<std::unique_ptr<RawHttpClient>> peers;
    for (int i = 0; i < kPeers; ++i) {
        peers.push_back(openLink(false, 16 * 1024));
        peers.back()->socket().setReadBufferSize(1024);
        for (int k = 0; k < kFrames; ++k) {
            peers.back()->socket().write(frame);
        }
    }
    // How much the server holds at once depends on how the machine shares its time between it
    // and the peers (a busy one leaves more in the system's buffers): the peak is looked for
    // throughout, and it holds at least the frames it reads.
    long long peak = before;
    ASSERT_TRUE(waitWhileMoving([&] { return floodDone == kPeers * kFrames; },
                                [&] {
                                    peak = std::max(peak, memory_release::residentKiB());
                                    return floodDone;
                                }));
    ASSERT_GT(peak - before, 2 * kFrameBytes / 1024) << "the flood held its frames";

    peers.clear();
    const auto given = [&] { return memory_release::residentKiB() - before; };
    // The memory goes back a while after they have gone, on the server's clock.
    EXPECT_TRUE(waitForAtRealPace([&] { return given() < (peak - before) / 4; }))
        << "still " << given() / 1024 << " MiB over the start after a peak of " << (peak - before) / 1024;
    expectServerGoesOn("peers that flooded, gone");
}
