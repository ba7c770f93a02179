#include "LinkHub.h"
#include "Clock.h"
#include "CommandRegistry.h"
#include "HttpServer.h"
#include "LinkClient.h"
#include "LinkTurns.h"
#include "PlatformServer.h"
#include "RawHttpClient.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QThread>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace testing_support;

namespace {

class LinkLimits : public ::testing::Test {
protected:
    std::unique_ptr<QWebSocket> connectLink() {
        auto socket = std::make_unique<QWebSocket>();
        socket->open(harness.server().linkUrl());
        EXPECT_TRUE(waitFor([&] { return socket->state() == QAbstractSocket::ConnectedState; }));
        return socket;
    }
    // A link that has signed in with the session (state 0 came back).
    std::unique_ptr<QWebSocket> signedIn(const QString& session, qint64 uid = 10001) {
        auto socket = connectLink();
        bool in = false;
        const auto watch =
            QObject::connect(socket.get(), &QWebSocket::textMessageReceived, [&in](const QString& text) {
                in = in || text.contains(QStringLiteral(R"("state":0)"));
            });
        socket->sendTextMessage(
            QStringLiteral(R"({"t":"hello","uid":%1,"cookie":"session_id=%2"})").arg(uid).arg(session));
        socket->sendTextMessage(
            QStringLiteral(R"({"t":"login","record":{"uid":%1,"token":"%2","deviceid":"d1"}})")
                .arg(uid)
                .arg(session));
        EXPECT_TRUE(waitFor([&] { return in; }));
        QObject::disconnect(watch);
        return socket;
    }
    static bool open(const std::unique_ptr<QWebSocket>& socket) {
        return socket->state() == QAbstractSocket::ConnectedState;
    }

    TempHome home;
    ServerHarness harness;
};

} // namespace

TEST_F(LinkLimits, FramesAndMessagesPastTheLimitCloseWithTooBig) {
    const struct {
        const char* name;
        qint64 frameSize;
        qsizetype messageSize;
    } cases[] = {
        {"one frame of 2 MB", 4 * 1024 * 1024, 2 * 1024 * 1024},
        {"a message of 1.5 MB in 512 kB frames", 512 * 1024, 1536 * 1024},
    };
    for (const auto& c : cases) {
        auto socket = connectLink();
        socket->setOutgoingFrameSize(quint64(c.frameSize));
        socket->sendTextMessage(QString(c.messageSize, QLatin1Char('a')));
        EXPECT_TRUE(waitFor([&] { return socket->state() == QAbstractSocket::UnconnectedState; })) << c.name;
        EXPECT_EQ(socket->closeCode(), QWebSocketProtocol::CloseCodeTooMuchData) << c.name;
    }

    // Just under the limit is answered as usual.
    auto socket = connectLink();
    QString answer;
    QObject::connect(socket.get(), &QWebSocket::textMessageReceived,
                     [&](const QString& text) { answer = text; });
    socket->sendTextMessage(QStringLiteral(R"({"t":"req","id":5,"cmd":"no.such","data":"","pad":"%1"})")
                                .arg(QString(900 * 1024, QLatin1Char('p'))));
    ASSERT_TRUE(waitFor([&] { return !answer.isEmpty(); }));
    EXPECT_TRUE(answer.contains(QStringLiteral(R"("id":5,)")));
}

TEST_F(LinkLimits, RequestIdsComeBackExactlyAsSent) {
    auto socket = connectLink();
    QStringList answers;
    QObject::connect(socket.get(), &QWebSocket::textMessageReceived,
                     [&](const QString& text) { answers << text; });
    const QStringList ids{QStringLiteral("7"),
                          QStringLiteral("2147483648"),
                          QStringLiteral("9007199254740993"),
                          QStringLiteral("9223372036854775807"),
                          QStringLiteral("-42"),
                          QStringLiteral("0"),
                          QStringLiteral(R"("a-string-id")"),
                          QStringLiteral(R"("12")"),
                          QStringLiteral(R"("quote \" and \\ back")"),
                          QStringLiteral("1.5")};
    for (const QString& id : ids) {
        socket->sendTextMessage(QStringLiteral(R"({"t":"req","id":%1,"cmd":"no.such","data":""})").arg(id));
    }
    ASSERT_TRUE(waitFor([&] { return answers.size() == ids.size(); }));
    for (qsizetype i = 0; i < ids.size(); ++i) {
        EXPECT_TRUE(answers.at(i).contains(QStringLiteral(R"("id":%1,)").arg(ids.at(i))))
            << ids.at(i).toStdString() << " -> " << answers.at(i).toStdString();
    }
}

TEST_F(LinkLimits, APeerThatDoesNotReadIsDroppedInsteadOfQueuedWithoutEnd) {
    const QString session = harness.issueSession(10001);
    RawHttpClient raw(harness.server().port());
    raw.send(RawHttpClient::linkUpgrade());
    QByteArray handshake;
    ASSERT_TRUE(waitFor([&] {
        handshake += raw.socket().readAll();
        return handshake.contains("\r\n\r\n");
    }));
    ASSERT_TRUE(handshake.startsWith("HTTP/1.1 101"));
    // From here on the peer reads nothing: what the server sends piles up.
    raw.socket().setReadBufferSize(1024);
    raw.send(RawHttpClient::maskedTextFrame(
        QStringLiteral(R"({"t":"hello","uid":10001,"cookie":"session_id=%1"})").arg(session).toUtf8()));
    raw.send(RawHttpClient::maskedTextFrame(
        QStringLiteral(R"({"t":"login","record":{"uid":10001,"token":"%1","deviceid":"d1"}})")
            .arg(session)
            .toUtf8()));
    LinkHub& link = *harness.server().context().link;
    ASSERT_TRUE(waitFor([&] { return link.isOnline(10001); }));

    const QString bulky(256 * 1024, QLatin1Char('m'));
    int pushes = 0;
    for (; pushes < 200 && link.isOnline(10001); ++pushes) {
        link.push(10001, bulky);
        processEvents(1);
    }
    EXPECT_FALSE(link.isOnline(10001)) << "still online after " << pushes << " pushes";
    raw.socket().setReadBufferSize(0);
    EXPECT_TRUE(raw.waitClosed());
}

TEST_F(LinkLimits, APeerHasAFixedTimeFromItsUpgradeToSignIn) {
    VirtualTimeScope time;
    auto quiet = connectLink();
    auto talking = connectLink();
    auto in = signedIn(harness.issueSession(10001));
    auto out = signedIn(harness.issueSession(10002), 10002);
    const double step = LinkHub::kSignInSeconds / 6;
    for (int i = 0; i < 5; ++i) {
        Clock::advance(step);
        talking->sendTextMessage(QStringLiteral(R"({"t":"req","id":1,"cmd":"no.such","data":""})"));
        processEvents(10);
    }
    out->sendTextMessage(QStringLiteral(R"({"t":"logout"})"));
    processEvents(10);

    Clock::advance(step + 0.5);
    EXPECT_TRUE(waitFor([&] { return !open(quiet); })) << "silent since it connected";
    EXPECT_TRUE(waitFor([&] { return !open(talking); })) << "frames do not lengthen the time";
    for (const auto* late : {quiet.get(), talking.get()}) {
        EXPECT_EQ(late->closeCode(), LinkHub::kSignInCloseCode);
        EXPECT_EQ(late->closeReason(), QStringLiteral("not signed in within 60 s"));
    }
    processEvents(10);
    EXPECT_TRUE(open(out)) << "its time starts again when it signs out";
    Clock::advance(LinkHub::kSignInSeconds);
    EXPECT_TRUE(waitFor([&] { return !open(out); }));
    Clock::advance(10 * LinkHub::kSignInSeconds);
    processEvents(10);
    EXPECT_TRUE(open(in)) << "a signed-in peer has no such limit";
}

// The link is closed with its reason after what it was answered: an answer made as its time runs
// out still reaches it, and a request answered later fails with the link, which says why.
TEST_F(LinkLimits, APeerOutOfTimeToSignInIsClosedWithItsReasonAfterTheAnswersItWasGiven) {
    VirtualTimeScope time;
    harness.post(QStringLiteral("delay"), {{"cmd", "test.before"}, {"seconds", LinkHub::kSignInSeconds - 1}});
    harness.post(QStringLiteral("delay"), {{"cmd", "test.after"}, {"seconds", LinkHub::kSignInSeconds + 1}});
    auto socket = connectLink();
    QStringList frames;
    QObject::connect(socket.get(), &QWebSocket::textMessageReceived,
                     [&frames](const QString& text) { frames << text; });
    socket->sendTextMessage(QStringLiteral(R"({"t":"req","id":1,"cmd":"test.before","data":""})"));
    socket->sendTextMessage(QStringLiteral(R"({"t":"req","id":2,"cmd":"test.after","data":""})"));
    const auto& log = harness.server().context().requests;
    ASSERT_TRUE(waitFor([&] { return !log.entries(QStringLiteral("test.after")).isEmpty(); }));

    // The first answer is made on the way, at once before the time runs out.
    Clock::advance(LinkHub::kSignInSeconds + 2);
    ASSERT_TRUE(waitFor([&] { return !open(socket); }));
    EXPECT_EQ(socket->closeCode(), LinkHub::kSignInCloseCode);
    EXPECT_FALSE(socket->closeReason().isEmpty());
    ASSERT_EQ(frames.size(), 1);
    EXPECT_TRUE(frames.front().contains(QStringLiteral(R"("id":1,)")));
}

TEST_F(LinkLimits, WithEveryPlaceTakenThePeerLongestWithoutSigningInGivesWay) {
    VirtualTimeScope time;
    std::vector<std::unique_ptr<QWebSocket>> peers;
    peers.push_back(signedIn(harness.issueSession(10001))); // the oldest, but signed in
    Clock::advance(1);
    peers.push_back(connectLink()); // the longest without signing in
    Clock::advance(1);
    while (int(peers.size()) < LinkHub::kMaxPeers) {
        peers.push_back(connectLink());
    }
    Clock::advance(1);
    // The oldest talks now, so the quietest are the ones just opened: they stay all the same.
    peers[1]->sendTextMessage(QStringLiteral(R"({"t":"req","id":1,"cmd":"no.such","data":""})"));
    processEvents(20);

    auto newcomer = signedIn(harness.issueSession(10002), 10002);
    EXPECT_TRUE(open(newcomer));
    EXPECT_TRUE(waitFor([&] { return !open(peers[1]); }));
    EXPECT_TRUE(open(peers[0]));
    EXPECT_TRUE(std::all_of(peers.begin() + 2, peers.end(), [](const auto& peer) { return open(peer); }));
}

// A peer whose hello named a live session is on its way in, its login waiting its turn behind
// the others' frames: newcomers push out the peers that named none (or a made-up one) first.
// One account vouches for its newest such peer only, so it cannot keep places by hellos alone.
TEST_F(LinkLimits, WithEveryPlaceTakenAPeerThatNamedALiveSessionGoesLast) {
    VirtualTimeScope time;
    const QString session = harness.issueSession(10001);
    // Says hello, then asks something: the answer shows the hello has been read.
    const auto sayHello = [](QWebSocket& socket, const QString& cookie) {
        bool answered = false;
        const auto watch = QObject::connect(&socket, &QWebSocket::textMessageReceived,
                                            [&answered](const QString&) { answered = true; });
        socket.sendTextMessage(
            QStringLiteral(R"({"t":"hello","uid":10001,"cookie":"session_id=%1"})").arg(cookie));
        socket.sendTextMessage(QStringLiteral(R"({"t":"req","id":1,"cmd":"no.such","data":""})"));
        EXPECT_TRUE(waitFor([&] { return answered; }));
        QObject::disconnect(watch);
    };
    std::vector<std::unique_ptr<QWebSocket>> peers;
    while (int(peers.size()) < LinkHub::kMaxPeers) {
        peers.push_back(connectLink());
    }
    sayHello(*peers[0], session);
    sayHello(*peers[1], QStringLiteral("made-up"));

    auto first = connectLink();
    EXPECT_TRUE(waitFor([&] { return !open(peers[1]); })) << "the made-up session kept its place";
    EXPECT_TRUE(open(peers[0])) << "the peer on its way in gave way";

    // The same account's later hello takes the vouch over: the earlier peer is the oldest again.
    sayHello(*peers[2], session);
    auto second = connectLink();
    EXPECT_TRUE(waitFor([&] { return !open(peers[0]); }));
    EXPECT_TRUE(open(peers[2]));
    EXPECT_TRUE(std::all_of(peers.begin() + 2, peers.end(), [](const auto& peer) { return open(peer); }));
    EXPECT_TRUE(open(first) && open(second));
}

TEST_F(LinkLimits, OnlyWhenEveryPeerHasSignedInIsANewOneClosedAsBusy) {
    // As many users as places, each signed in once.
    ServerContext& context = harness.server().context();
    QJsonArray users = context.store.table("users");
    for (int i = 0; i < LinkHub::kMaxPeers; ++i) {
        users.append(
            QJsonObject{{"uid", 20000 + i}, {"phone", QStringLiteral("139%1").arg(i, 8, 10, QChar('0'))}});
    }
    context.store.setTable("users", users);
    std::vector<std::unique_ptr<QWebSocket>> peers;
    for (int i = 0; i < LinkHub::kMaxPeers; ++i) {
        peers.push_back(signedIn(context.sessions.issue(20000 + i), 20000 + i));
    }
    processEvents(20);
    QWebSocket extra;
    extra.open(harness.server().linkUrl());
    ASSERT_TRUE(waitFor([&] {
        return extra.closeCode() == QWebSocketProtocol::CloseCode(LinkHub::kBusyCloseCode);
    })) << extra.closeCode()
        << " " << extra.state() << " " << extra.closeReason().toStdString();
    EXPECT_TRUE(waitFor([&] { return extra.state() == QAbstractSocket::UnconnectedState; }));

    peers.pop_back();
    EXPECT_TRUE(waitFor([&] {
        auto again = std::make_unique<QWebSocket>();
        again->open(harness.server().linkUrl());
        waitFor([&] { return again->state() != QAbstractSocket::ConnectingState; }); // let in or turned away
        processEvents(5);
        return again->state() == QAbstractSocket::ConnectedState &&
               again->closeCode() != LinkHub::kBusyCloseCode;
    }));
}

// Signing one account in again and again, on one device or on many, leaves it one signed-in
// link: every other user still gets in.
TEST(LinkUsers, OneUsersLinksDoNotTakeTheOtherUsersPlaces) {
    TempHome home;
    const struct {
        const char* name;
        bool deviceEach;
    } cases[] = {{"one device", false}, {"a device each", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServerHarness harness;
        const QString session = harness.issueSession(10001);
        std::vector<std::unique_ptr<LinkClient>> links;
        for (int i = 0; i < LinkHub::kMaxPeers; ++i) {
            links.push_back(std::make_unique<LinkClient>(harness.server().linkUrl()));
            const QString device = c.deviceEach ? QStringLiteral("d%1").arg(i) : QStringLiteral("d1");
            ASSERT_TRUE(links.back()->logIn(10001, session, device)) << i;
        }
        processEvents(20);
        if (c.deviceEach) {
            // The earlier ones were told that the account signed in elsewhere, as before.
            EXPECT_FALSE(
                links.front()
                    ->frame([](const QJsonObject& f) { return f.value("t").toString() == "other_login"; })
                    .isEmpty());
        } else {
            EXPECT_TRUE(waitFor([&] {
                return std::none_of(links.begin(), links.end() - 1,
                                    [](const auto& link) { return link->connected(); });
            })) << "the earlier links of the device are replaced";
            EXPECT_EQ(links.front()->socket().closeCode(), LinkHub::kReplacedCloseCode);
        }
        EXPECT_TRUE(links.back()->connected());
        EXPECT_TRUE(harness.server().context().link->push(10001, QStringLiteral("{}")));

        const struct {
            qint64 uid;
            const char* phone;
        } others[] = {{10002, "13800000002"}, {10003, "13800000003"}, {10004, "13800000004"}};
        for (const auto& other : others) {
            EXPECT_EQ(usualClientRound(harness, other.uid, other.phone), "") << other.phone;
        }
    }
}

// A login on the device id of a signed-in link closes that link with the replaced code, unless
// both come from one client process (its login's instance token): then the earlier link is one
// the client has left behind, and goes without a code the client could take for a replacement.
TEST(LinkUsers, OnlyAnotherClientOnTheSameDeviceIdClosesALinkAsReplaced) {
    const struct {
        const char* name;
        const char* earlierInstance;
        const char* laterInstance;
        bool replaced;
    } rows[] = {
        {"the same client's newer link", "process-1", "process-1", false},
        {"a copy of the client", "process-1", "process-2", true},
        {"clients that name no instance", "", "", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ServerHarness harness;
        const QString session = harness.issueSession(10001);
        const auto logIn = [&](LinkClient& link, const char* instance) {
            link.send({{"t", "hello"}, {"uid", 10001}, {"cookie", "session_id=" + session}});
            QJsonObject login{
                {"t", "login"},
                {"record", QJsonObject{{"uid", 10001}, {"token", session}, {"deviceid", "d1"}}}};
            if (*instance != '\0') {
                login.insert("instance", instance);
            }
            link.send(login);
            return link.frame([](const QJsonObject& f) { return f.value("t").toString() == "state"; })
                       .value("state")
                       .toInt(-1) == 0;
        };
        LinkClient earlier(harness.server().linkUrl());
        ASSERT_TRUE(logIn(earlier, row.earlierInstance));
        LinkClient later(harness.server().linkUrl());
        ASSERT_TRUE(logIn(later, row.laterInstance));
        ASSERT_TRUE(waitFor([&] { return !earlier.connected(); }));
        EXPECT_EQ(earlier.socket().closeCode() == LinkHub::kReplacedCloseCode, row.replaced);
        EXPECT_TRUE(later.connected());
        EXPECT_TRUE(harness.server().context().link->push(10001, QStringLiteral("{}")));
    }
}

TEST_F(LinkLimits, ALoginNamingAnOverlongDeviceIdIsRefusedAndNothingOfItIsKept) {
    LinkHub& link = *harness.server().context().link;
    const auto login = [&](const QString& deviceId) {
        auto socket = connectLink();
        const QString session = harness.issueSession(10001);
        socket->sendTextMessage(
            QStringLiteral(R"({"t":"hello","uid":10001,"cookie":"session_id=%1"})").arg(session));
        socket->sendTextMessage(
            QStringLiteral(R"({"t":"login","record":{"uid":10001,"token":"%1","deviceid":"%2"}})")
                .arg(session, deviceId));
        return socket;
    };
    const qint64 logBefore = harness.server().context().requests.bytes();
    for (int i = 0; i < 8; ++i) {
        auto socket = login(QString(500 * 1000, QLatin1Char('a' + i)));
        ASSERT_TRUE(waitFor([&] { return !open(socket); })) << i;
        EXPECT_EQ(socket->closeCode(), LinkHub::kPolicyCloseCode) << i;
        EXPECT_FALSE(link.isOnline(10001)) << i;
    }
    EXPECT_LT(harness.server().context().requests.bytes() - logBefore, 64 * 1024)
        << "what a refused login named is not kept";
    auto hello = connectLink();
    hello->sendTextMessage(
        QStringLiteral(R"({"t":"hello","deviceid":"%1"})").arg(QString(500 * 1000, QLatin1Char('h'))));
    ASSERT_TRUE(waitFor([&] { return !open(hello); })) << "a hello naming one";
    EXPECT_EQ(hello->closeCode(), LinkHub::kPolicyCloseCode);

    auto socket = login(QString(LinkHub::kMaxDeviceIdUnits, QLatin1Char('d')));
    EXPECT_TRUE(waitFor([&] { return link.isOnline(10001); })) << "a device id at the bound signs in";
}

TEST(LinkUsers, OnlyALinkSignedInAsTheUserGetsItsStateFrames) {
    TempHome home;
    ServerHarness harness;
    LinkHub& link = *harness.server().context().link;
    // A peer that names the user in its hello, with a made-up session, and signs in as no one.
    LinkClient claimer(harness.server().linkUrl());
    claimer.send({{"t", "hello"}, {"uid", 10001}, {"cookie", "session_id=made-up"}});
    LinkClient owner(harness.server().linkUrl());
    ASSERT_TRUE(owner.logIn(10001, harness.issueSession(10001)));

    EXPECT_TRUE(link.sendState(10001, 5));
    const auto stateFive = [](const QJsonObject& frame) {
        return frame.value("t").toString() == "state" && frame.value("state").toInt() == 5;
    };
    EXPECT_FALSE(owner.frame(stateFive).isEmpty());
    // Its reply comes after anything sent to it before: no state frame came first.
    EXPECT_FALSE(claimer.request("no.such", {}).isEmpty());
    EXPECT_TRUE(claimer.frame(stateFive, 0).isEmpty()) << "a hello alone names any uid";
    EXPECT_EQ(link.disconnectUser(10001), 1);
    EXPECT_TRUE(claimer.connected());
}

// The server's thread may stall: in a process with a window it is the window's thread too, and a
// busy machine may hold it for seconds. A peer that holds part of a frame gives up after about 5 s
// of waiting for the rest (Qt's WebSocket does), so a frame goes to the system whole on the next
// pass of the loop after it is made, not a piece per pass: a stall after that pass cuts no peer off.
TEST(LinkFrames, AFrameGoesOutWholeSoAStallOfTheServersThreadCutsNoPeerOff) {
    TempHome home;
    ServerHarness harness;
    // Large enough that Qt's socket would send its head and its payload on two passes (32 KiB
    // and more), small enough that the system takes it whole while the peer has not read yet.
    const QString large(40 * 1024, QLatin1Char('x'));
    bool answered = false;
    harness.server().commands().add(
        QStringLiteral("test.large"),
        [&](const CommandRequest&) {
            answered = true;
            return Envelope::ok(QJsonObject{{QStringLiteral("text"), large}});
        },
        false);

    // The peer reads on a thread of its own, as the client's link does, while the server's stalls.
    QThread peerThread;
    peerThread.start();
    auto* peer = new QWebSocket();
    peer->moveToThread(&peerThread);
    std::atomic<bool> connected{false};
    std::atomic<bool> closed{false};
    std::atomic<qsizetype> received{0};
    QObject::connect(peer, &QWebSocket::connected, peer, [&] { connected = true; });
    QObject::connect(peer, &QWebSocket::textMessageReceived, peer,
                     [&](const QString& text) { received = text.size(); });
    QString closeReason;
    QObject::connect(peer, &QWebSocket::disconnected, peer, [&, peer] {
        closeReason = peer->closeReason();
        closed = true;
    });
    const QUrl url = harness.server().linkUrl();
    QMetaObject::invokeMethod(peer, [peer, url] { peer->open(url); });
    ASSERT_TRUE(waitFor([&] { return bool(connected); }));
    QMetaObject::invokeMethod(peer, [peer] {
        peer->sendTextMessage(QStringLiteral(R"({"t":"req","id":1,"cmd":"test.large","data":""})"));
    });

    // One pass of the loop at a time: the pass that answers, then the next one.
    QElapsedTimer patience;
    patience.start();
    while (!answered && patience.elapsed() < kPatienceMs) {
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(answered);
    QCoreApplication::processEvents();
    QThread::msleep(6000); // the stall: past the peer's wait for the rest of a frame

    EXPECT_TRUE(waitFor([&] { return received > 0 || closed; }));
    EXPECT_FALSE(closed) << closeReason.toStdString();
    EXPECT_GT(received, large.size());
    QMetaObject::invokeMethod(
        peer, [peer] { delete peer; }, Qt::BlockingQueuedConnection);
    peerThread.quit();
    peerThread.wait();
}

// Links that keep the server busy with requests, as a client's sync or a long build of messages
// does, are answered in full and never closed: their frames are whole, so nothing they do ends
// them, however the server's turns fall on a busy machine.
TEST_F(LinkLimits, TenBusyLinksAreAnsweredInFullAndNeverClosed) {
    // Their hellos name a session, but they do not sign in: the server's clock stands still, so
    // that however long a busy machine takes, none reaches its time to sign in.
    VirtualTimeScope time;
    constexpr int kLinks = 10;
    constexpr int kInFlight = 4;
    constexpr int kRequests = 5'000; // each
    struct Busy {
        std::unique_ptr<QWebSocket> socket;
        int sent = 0;
        int answered = 0;
    };
    std::vector<Busy> links(kLinks);
    const QString request = QStringLiteral(
        R"({"t":"req","id":%1,"cmd":"msg.member.msg.sync","data":"{\"max_ver\":\"0\",\"code\":\"2,5\"}"})");
    for (int i = 0; i < kLinks; ++i) {
        Busy& busy = links[size_t(i)];
        busy.socket = connectLink();
        const qint64 uid = 10001 + i % 5;
        busy.socket->sendTextMessage(QStringLiteral(R"({"t":"hello","uid":%1,"cookie":"session_id=%2"})")
                                         .arg(uid)
                                         .arg(harness.issueSession(uid)));
        QObject::connect(busy.socket.get(), &QWebSocket::textMessageReceived, busy.socket.get(),
                         [&busy, &request](const QString& text) {
                             if (!text.contains(QLatin1String(R"("t":"reply")"))) {
                                 return;
                             }
                             ++busy.answered;
                             if (busy.sent < kRequests) {
                                 busy.socket->sendTextMessage(request.arg(++busy.sent));
                             }
                         });
        for (int k = 0; k < kInFlight; ++k) {
            busy.socket->sendTextMessage(request.arg(++busy.sent));
        }
    }
    const auto allAnswered = [&] {
        return std::all_of(links.begin(), links.end(),
                           [](const Busy& busy) { return busy.answered == kRequests; });
    };
    const auto anyClosed = [&] {
        return std::any_of(links.begin(), links.end(), [](const Busy& busy) { return !open(busy.socket); });
    };
    const auto answeredInAll = [&] {
        qint64 total = 0;
        for (const Busy& busy : links) {
            total += busy.answered;
        }
        return total;
    };
    // However long a busy machine takes, as long as answers keep coming.
    waitWhileMoving([&] { return allAnswered() || anyClosed(); }, answeredInAll);
    for (int i = 0; i < kLinks; ++i) {
        EXPECT_TRUE(open(links[size_t(i)].socket))
            << "link " << i << " closed with " << links[size_t(i)].socket->closeCode() << " "
            << links[size_t(i)].socket->closeReason().toStdString() << " after " << links[size_t(i)].answered
            << " answers";
    }
    EXPECT_TRUE(allAnswered());
}

// A peer with a small receive window (8 KiB) reads on a thread of its own, as fast as it can once
// it starts, while the server is busy: each pass of the server's loop is followed by a hold of its
// thread until the peer has read all that the system took. Whenever the system takes some of what
// waits for the peer it gets all it takes at once, so 7 MB of pushes that the peer began to read
// only once they filled the system need a few passes, not one piece of Qt's buffer a pass (about
// 110 of them): the peer is written to at the pace it reads.
TEST(LinkFrames, APeerWithASmallWindowIsWrittenToAsFastAsItReadsNotAPieceAPassOfTheServersLoop) {
    TempHome home;
    ServerHarness harness;
    constexpr qint64 kUid = 10003;
    constexpr int kWindowBytes = 8 * 1024;
    const QString session = harness.issueSession(kUid);
    const QByteArray opening =
        RawHttpClient::linkUpgrade() +
        RawHttpClient::maskedTextFrame(QStringLiteral(R"({"t":"hello","uid":%1,"cookie":"session_id=%2"})")
                                           .arg(kUid)
                                           .arg(session)
                                           .toUtf8()) +
        RawHttpClient::maskedTextFrame(
            QStringLiteral(R"({"t":"login","record":{"uid":%1,"token":"%2","deviceid":"d3"}})")
                .arg(kUid)
                .arg(session)
                .toUtf8());
    const quint16 port = harness.server().port();
    const int peer = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(peer, 0);
    ASSERT_EQ(setsockopt(peer, SOL_SOCKET, SO_RCVBUF, &kWindowBytes, sizeof kWindowBytes), 0);
    std::atomic<qint64> received{0};
    std::atomic<bool> paused{false};
    std::thread reader([&] {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(peer, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::send(peer, opening.constData(), size_t(opening.size()), 0) != opening.size()) {
            return;
        }
        char piece[64 * 1024];
        for (ssize_t got; (got = ::recv(peer, piece, sizeof piece, 0)) > 0;) {
            received += got;
            while (paused) {
                std::this_thread::yield();
            }
        }
    });
    LinkHub& link = *harness.server().context().link;
    const LinkTurns& peers = harness.server().http().linkPeers();
    ASSERT_TRUE(waitFor([&] { return link.isOnline(kUid) && peers.heldBytes() == 0; }));
    processEvents();
    const qint64 before = received;

    // The peer stops reading while the pushes fill what the systems between them hold.
    paused = true;
    const QString text(2'000, QLatin1Char('p'));
    for (int i = 0; i < 3'500; ++i) {
        link.push(kUid, text);
    }
    const qint64 queued = peers.heldBytes();
    ASSERT_GT(queued, 7'000'000);
    QCoreApplication::processEvents();
    ASSERT_GT(peers.heldBytes(), 0) << "the system holds part of the pushes only";
    paused = false;

    int passes = 0;
    QElapsedTimer patience;
    patience.start();
    while (received - before < queued && patience.elapsed() < kPatienceMs) {
        // The server's thread is held until the peer has read what the system took from it.
        while (received - before < queued - peers.heldBytes() && patience.elapsed() < kPatienceMs) {
            QThread::usleep(100);
        }
        QCoreApplication::processEvents();
        ++passes;
    }
    // All of the pushes, and perhaps the end of what its login brought, still on its way then.
    EXPECT_GE(received - before, queued);
    EXPECT_LE(passes, 10) << "passes of the server's loop";
    ::shutdown(peer, SHUT_RDWR);
    reader.join();
    ::close(peer);
}
