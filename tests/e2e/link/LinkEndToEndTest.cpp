#include "ApiRoutes.h"
#include "Clock.h"
#include "CommandRegistry.h"
#include "Dispatch.h"
#include "HttpServer.h"
#include "LinkConnection.h"
#include "LinkHub.h"
#include "NotificationCenter.h"
#include "PlatformServer.h"
#include "RVIMClientCallbackDelegate.h"
#include "RVIMClientManager.h"
#include "RVKeyChain.h"
#include "RVNetworkNotifications.h"
#include "RVPushedTextReceiver.h"
#include "RVUdpConfig.h"
#include "RVUdpNetwork.h"
#include "RVUdpNetworkCallbackDelegate.h"
#include "RawHttpClient.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QUrl>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <set>
#include <thread>

using namespace testing_support;

namespace {

constexpr qint64 kUid = 10001;

// Records what the link layer reports, with whether it came on the main thread.
// The forced logout as the recorder writes it: told the other device's login (no text), or
// that the sign-in has expired.
const QString kOtherDevice = RVUserDidExistForReqErrorNotification + QStringLiteral("@main");
const QString kExpired =
    RVUserDidExistForReqErrorNotification + QLatin1Char(':') + RVSignInExpiredText + QStringLiteral("@main");

struct Recorder : RVIMClientCallbackDelegate, RVPushedTextReceiver, RVUdpNetworkCallbackDelegate {
    std::mutex mutex; // guards events and errorCodes
    QStringList events;
    QStringList errorCodes;

    void add(const QString& event) {
        std::lock_guard lock(mutex);
        events << event + (dispatch::isMainThread() ? QStringLiteral("@main") : QStringLiteral("@link"));
    }
    QStringList snapshot() {
        std::lock_guard lock(mutex);
        return events;
    }
    int count(const QString& event) { return int(snapshot().count(event)); }

    void imClientDidOk() override { add(QStringLiteral("ok")); }
    void imClientDidLoginOut() override { add(QStringLiteral("loggedOut")); }
    void imClientDidTimeout() override { add(QStringLiteral("timeout")); }
    void receivedOnlineMessage(const QString& text) override { add(QStringLiteral("message:") + text); }
    void udpNetworkCommonReqErrorCallback(const QString& code) override {
        std::lock_guard lock(mutex);
        errorCodes << code;
    }

    // The link's tries, and its waits before the next one, each with the clock's time when it
    // began; a try ends in a wait or in a connection.
    struct Retry {
        double at = 0;
        double seconds = 0;
    };
    std::vector<Retry> retries;
    int tries = 0;
    int connections = 0;
    void imClientDidOutputLog(const QString& line) override {
        static const QRegularExpression wait(QStringLiteral("link: reconnecting in ([0-9.]+) s"));
        std::lock_guard lock(mutex);
        if (const auto match = wait.match(line); match.hasMatch()) {
            retries.push_back(Retry{Clock::nowSeconds(), match.captured(1).toDouble()});
        }
        tries += line.contains(QStringLiteral("link: connecting")) ? 1 : 0;
        connections += line.contains(QStringLiteral("link: connected")) ? 1 : 0;
    }
    std::vector<Retry> retrySnapshot() {
        std::lock_guard lock(mutex);
        return retries;
    }
    // Every try the link began has ended.
    bool triesEnded() {
        std::lock_guard lock(mutex);
        return tries == int(retries.size()) + connections;
    }
};

struct Reply {
    bool called = false;
    bool onMain = false;
    unsigned int status = 99;
    int code = 99;
    QString msg;
    QVariant data;
};

class LinkEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        UserDefaults::standard().setString(RVIMClientManager::kRemoteNotiTokenKey, QStringLiteral("a1b2c3"));
        RVUdpConfig::configApp(9, 0);
        RVUdpConfig::setupServer(harness.baseUrl());
        RVIMClientManager::shared().setCallbackDelegate(&recorder);
        RVIMClientManager::shared().setPushReceiver(&recorder);
        RVUdpNetwork::shared().setCallbackDelegate(&recorder);
        const auto echo = [](const CommandRequest& request) {
            return Envelope::ok(
                QJsonObject{{QStringLiteral("uid"), request.uid}, {QStringLiteral("echo"), request.params}});
        };
        harness.server().commands().add(QStringLiteral("test.echo"), echo);
        harness.server().commands().add(QStringLiteral("test.whoami"), echo, false);
        for (const QString& name :
             {RVUserDidUDPLoginSuccessNotification, RVIMClientNetworkEnableNotification,
              RVUserDidExistForReqErrorNotification, RVUserDidUDPExistSuccessNotification}) {
            NotificationCenter::defaultCenter().addObserver(name, &context, [this](const Notification& note) {
                recorder.add(note.name +
                             (note.object.isValid() ? QLatin1Char(':') + note.object.toString() : QString()));
            });
        }
    }

    void TearDown() override {
        RVIMClientManager::shared().setCallbackDelegate(nullptr);
        RVIMClientManager::shared().setPushReceiver(nullptr);
        RVUdpNetwork::shared().setCallbackDelegate(nullptr);
    }

    void login() {
        RVIMClientManager::shared().loginWithUid(int(kUid), harness.issueSession(kUid));
        ASSERT_TRUE(waitFor([this] {
            return recorder.count(RVIMClientNetworkEnableNotification + QStringLiteral("@main")) >= 1;
        }));
    }

    int request(const QString& cmd, const QVariantMap& params, Reply* reply) {
        return RVUdpNetwork::shared().reqWithInterface(
            cmd, params, [reply](unsigned int status, int code, const QString& msg, const QVariant& data) {
                reply->called = true;
                reply->onMain = dispatch::isMainThread();
                reply->status = status;
                reply->code = code;
                reply->msg = msg;
                reply->data = data;
            });
    }

    // Runs calls while the link thread is held up by earlier work, as on a busy machine: what they
    // hand to the link waits in its queue until they have all been made.
    static void whileTheLinkIsBusy(const std::function<void()>& calls) {
        std::promise<void> held;
        std::promise<void> release;
        QMetaObject::invokeMethod(
            &LinkConnection::shared(),
            [&held, released = release.get_future()] {
                held.set_value();
                released.wait();
            },
            Qt::QueuedConnection);
        held.get_future().wait();
        calls();
        release.set_value();
    }

    // Takes every HTTP connection of the server with an API call whose answer it holds for
    // `seconds`, as a burst of callers would: until then a link upgrade is answered 503.
    std::vector<std::unique_ptr<RawHttpClient>> holdEveryConnection(double seconds) {
        const QString cmd = QStringLiteral("test.held");
        harness.post(QStringLiteral("delay"),
                     {{QStringLiteral("cmd"), cmd}, {QStringLiteral("seconds"), seconds}});
        const QByteArray call = RawHttpClient::request(
            "POST", "/api", {{"Host", "127.0.0.1"}, {"Content-Type", "application/x-www-form-urlencoded"}},
            "cmd=" + cmd.toLatin1() + "&token=" + apiSignature({{QStringLiteral("cmd"), cmd}}).toLatin1());
        std::vector<std::unique_ptr<RawHttpClient>> holders;
        const quint16 port = harness.server().port();
        const auto refused = [port] {
            RawHttpClient probe(port);
            probe.send(RawHttpClient::request("GET", "/link", {{"Host", "127.0.0.1"}}));
            const auto answer = probe.response();
            return answer && answer->status == 503;
        };
        while (int(holders.size()) < HttpServer::kMaxConnections) {
            holders.push_back(std::make_unique<RawHttpClient>(port));
            holders.back()->send(call);
        }
        EXPECT_TRUE(waitFor(refused));
        return holders;
    }

    // Once the link thread has taken what was handed to it, waits for any try it began to end.
    void linkSettles() {
        QMetaObject::invokeMethod(
            &LinkConnection::shared(), [] {}, Qt::BlockingQueuedConnection);
        ASSERT_TRUE(waitFor([this] { return recorder.triesEnded(); }));
    }

    [[nodiscard]] static qint64 answeredUid(const Reply& reply) {
        return reply.data.toMap().value(QStringLiteral("uid")).toLongLong();
    }

    TempHome home;
    ServerHarness harness;
    Recorder recorder;
    QObject context;
};

TEST_F(LinkEndToEnd, LoginSendsTheRecordAndReportsStateZeroWithBothNotificationsInOrder) {
    login();
    const QStringList events = recorder.snapshot();
    const QStringList expected{QStringLiteral("ok@main"),
                               RVUserDidUDPLoginSuccessNotification + QStringLiteral("@main"),
                               RVIMClientNetworkEnableNotification + QStringLiteral("@main")};
    EXPECT_EQ(events.mid(0, 3), expected);

    const QJsonArray logins =
        harness.get(QStringLiteral("requests?cmd=link.login")).value(QStringLiteral("requests")).toArray();
    ASSERT_EQ(logins.size(), 1);
    const QJsonObject record = logins.at(0).toObject().value(QStringLiteral("params")).toObject();
    EXPECT_EQ(record.value(QStringLiteral("uid")).toInteger(), kUid);
    EXPECT_EQ(record.value(QStringLiteral("projectid")).toString(), QStringLiteral("34"));
    EXPECT_EQ(record.value(QStringLiteral("deviceid")).toString(), RVKeyChain::gen_uuid());
    EXPECT_EQ(record.value(QStringLiteral("push")).toObject(),
              (QJsonObject{{QStringLiteral("token"), QStringLiteral("a1b2c3")},
                           {QStringLiteral("type"), QStringLiteral("apns")}}));
    EXPECT_TRUE(record.value(QStringLiteral("token_valid")).toBool());
}

TEST_F(LinkEndToEnd, ConcurrentRequestsGetConsecutiveIdsAndTheirOwnRepliesOnTheMainThread) {
    login();
    Reply replies[3];
    int ids[3] = {};
    std::vector<std::thread> callers;
    for (int i = 0; i < 3; ++i) {
        callers.emplace_back([&, i] {
            ids[i] = request(QStringLiteral("test.echo"), {{QStringLiteral("n"), QString::number(i)}},
                             &replies[i]);
        });
    }
    for (auto& caller : callers) {
        caller.join();
    }
    std::set<int> unique(std::begin(ids), std::end(ids));
    ASSERT_EQ(unique.size(), 3u);
    EXPECT_EQ(*unique.rbegin() - *unique.begin(), 2);

    ASSERT_TRUE(waitFor([&] { return replies[0].called && replies[1].called && replies[2].called; }));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(replies[i].onMain);
        EXPECT_EQ(replies[i].status, 0u);
        EXPECT_EQ(replies[i].code, 0);
        EXPECT_EQ(replies[i].msg, QStringLiteral("success"));
        const QVariantMap data = replies[i].data.toMap();
        EXPECT_EQ(data.value(QStringLiteral("uid")).toLongLong(), kUid);
        EXPECT_EQ(data.value(QStringLiteral("echo")).toMap().value(QStringLiteral("n")).toString(),
                  QString::number(i));
    }
}

TEST_F(LinkEndToEnd, OtherDeviceReplyCodeRaisesTheForcedLogoutAndNeverReachesTheHandler) {
    login();
    harness.post(QStringLiteral("fail"), {{QStringLiteral("cmd"), QStringLiteral("test.echo")},
                                          {QStringLiteral("code"), 110111},
                                          {QStringLiteral("msg"), QStringLiteral("已在其他设备登录")}});
    Reply reply;
    request(QStringLiteral("test.echo"), {}, &reply);
    ASSERT_TRUE(waitFor([this] { return recorder.count(kExpired) == 1; }));
    processEvents();
    EXPECT_FALSE(reply.called);
    EXPECT_EQ(recorder.errorCodes, QStringList{QStringLiteral("110111")});
    EXPECT_EQ(RVUdpNetwork::shared().pendingCount(), 0);
}

// A request keeps its place after the login or logout it follows: one made after a login must
// not go out ahead of it (the server would answer it as nobody's and the user would be thrown
// out), nor one made after a logout be answered for the user who left.
TEST_F(LinkEndToEnd, RequestsStayInOrderWithTheLoginAndLogoutAroundThemWhenTheLinkIsBusy) {
    RVIMClientManager::shared().logout(); // an earlier case may have left its user signed in
    Reply connected;
    request(QStringLiteral("test.whoami"), {}, &connected);
    ASSERT_TRUE(waitFor([&] { return connected.called; }));

    const QString session = harness.issueSession(kUid);
    Reply beforeLogin;
    Reply afterLogin;
    whileTheLinkIsBusy([&] {
        request(QStringLiteral("test.whoami"), {}, &beforeLogin);
        RVIMClientManager::shared().loginWithUid(int(kUid), session);
        request(QStringLiteral("test.whoami"), {}, &afterLogin);
    });
    ASSERT_TRUE(waitFor([&] { return beforeLogin.called && afterLogin.called; }));
    EXPECT_EQ(answeredUid(beforeLogin), 0);
    EXPECT_EQ(answeredUid(afterLogin), kUid);
    ASSERT_TRUE(waitFor([this] {
        return recorder.count(RVIMClientNetworkEnableNotification + QStringLiteral("@main")) == 1;
    }));

    Reply beforeLogout;
    Reply afterLogout;
    whileTheLinkIsBusy([&] {
        request(QStringLiteral("test.whoami"), {}, &beforeLogout);
        RVIMClientManager::shared().logout();
        request(QStringLiteral("test.whoami"), {}, &afterLogout);
    });
    ASSERT_TRUE(waitFor([&] { return beforeLogout.called && afterLogout.called; }));
    EXPECT_EQ(answeredUid(beforeLogout), kUid);
    EXPECT_EQ(answeredUid(afterLogout), 0);
    processEvents();
    EXPECT_EQ(recorder.count(kOtherDevice), 0);
    EXPECT_EQ(recorder.count(kExpired), 0);
}

TEST_F(LinkEndToEnd, DroppedReplyTimesOutAfterTwentySeconds) {
    login();
    VirtualTimeScope virtualTime;
    harness.post(QStringLiteral("fail"),
                 {{QStringLiteral("cmd"), QStringLiteral("test.echo")}, {QStringLiteral("drop"), true}});
    Reply reply;
    request(QStringLiteral("test.echo"), {}, &reply);
    ASSERT_TRUE(waitFor([this] {
        return harness.get(QStringLiteral("requests?cmd=test.echo"))
                   .value(QStringLiteral("requests"))
                   .toArray()
                   .size() == 1;
    }));
    Clock::advance(19.9);
    processEvents();
    EXPECT_FALSE(reply.called);
    Clock::advance(0.2);
    ASSERT_TRUE(waitFor([&] { return reply.called; }));
    EXPECT_EQ(reply.status, 3u);
    EXPECT_EQ(reply.code, -1);
    EXPECT_EQ(reply.msg, RVUdpNetwork::kTimeoutText);
    EXPECT_FALSE(reply.data.isValid());
}

TEST_F(LinkEndToEnd, ReplyThatIsNotJsonFailsWithParseError) {
    login();
    harness.post(QStringLiteral("fail"),
                 {{QStringLiteral("cmd"), QStringLiteral("test.echo")},
                  {QStringLiteral("raw"), QStringLiteral("<html>502 Bad Gateway</html>")}});
    Reply reply;
    request(QStringLiteral("test.echo"), {}, &reply);
    ASSERT_TRUE(waitFor([&] { return reply.called; }));
    EXPECT_EQ(reply.status, 3u);
    EXPECT_EQ(reply.code, -2);
    EXPECT_EQ(reply.msg, RVUdpNetwork::kJsonErrorText);
}

TEST_F(LinkEndToEnd, ServerKickForcesTheUserOut) {
    login();
    harness.post(QStringLiteral("kick"), {{QStringLiteral("uid"), kUid}});
    // Nobody signed in elsewhere: the session has ended, which is what the person is told.
    ASSERT_TRUE(waitFor([this] { return recorder.count(kExpired) == 1; }));
    // A request on it now gets the forced-logout code, not an answer.
    Reply reply;
    request(QStringLiteral("test.echo"), {}, &reply);
    ASSERT_TRUE(waitFor([this] { return recorder.count(kExpired) == 2; }));
    EXPECT_FALSE(reply.called);
    EXPECT_EQ(recorder.count(kOtherDevice), 0);
}

TEST_F(LinkEndToEnd, LoginOnAnotherDeviceForcesThisOneOut) {
    login();
    QWebSocket other;
    other.open(harness.server().linkUrl());
    ASSERT_TRUE(waitFor([&] { return other.state() == QAbstractSocket::ConnectedState; }));
    other.sendTextMessage(
        QStringLiteral(R"({"t":"login","record":{"uid":%1,"deviceid":"another-phone","token":"%2"}})")
            .arg(kUid)
            .arg(harness.issueSession(kUid)));
    // Without a text of its own: the other-device alert.
    ASSERT_TRUE(waitFor([this] { return recorder.count(kOtherDevice) == 1; }));
    EXPECT_EQ(recorder.count(kExpired), 0);
}

TEST_F(LinkEndToEnd, DroppedConnectionReconnectsAndReportsStateZeroAgain) {
    login();
    Reply before;
    request(QStringLiteral("test.echo"), {}, &before);
    ASSERT_TRUE(waitFor([&] { return before.called; }));
    EXPECT_EQ(harness.post(QStringLiteral("disconnect"), {{QStringLiteral("uid"), kUid}})
                  .value(QStringLiteral("closed"))
                  .toInt(),
              1);
    ASSERT_TRUE(waitFor([this] { return recorder.count(QStringLiteral("ok@main")) == 2; }));
    EXPECT_EQ(recorder.count(RVIMClientNetworkEnableNotification + QStringLiteral("@main")), 2);
    Reply after;
    request(QStringLiteral("test.echo"), {}, &after);
    ASSERT_TRUE(waitFor([&] { return after.called; }));
    EXPECT_EQ(after.status, 0u);
    EXPECT_EQ(after.data.toMap().value(QStringLiteral("uid")).toLongLong(), kUid);
}

TEST_F(LinkEndToEnd, PushedMessageReachesTheDelegateOnTheLinkThread) {
    login();
    harness.post(QStringLiteral("push"),
                 {{QStringLiteral("uid"), kUid}, {QStringLiteral("raw"), QStringLiteral(R"({"code":5})")}});
    ASSERT_TRUE(
        waitFor([this] { return recorder.count(QStringLiteral(R"(message:{"code":5}@link)")) == 1; }));
}

TEST_F(LinkEndToEnd, LogoutReportsStateThree) {
    login();
    RVIMClientManager::shared().logout();
    ASSERT_TRUE(waitFor([this] {
        return recorder.count(RVUserDidUDPExistSuccessNotification + QStringLiteral("@main")) == 1;
    }));
    EXPECT_EQ(recorder.count(QStringLiteral("loggedOut@main")), 1);
}

} // namespace

TEST_F(LinkEndToEnd, TheServersChineseMessagesArriveIntact) {
    login();
    Reply reply;
    request(QStringLiteral("no.such.interface"), {}, &reply);
    ASSERT_TRUE(waitFor([&] { return reply.called; }));
    EXPECT_EQ(reply.status, 3u);
    EXPECT_EQ(reply.msg, QStringLiteral("接口不存在"));
}

TEST_F(LinkEndToEnd, AfterAHoldTheLinkTriesAgainSoonAndSignedInItsWaitStartsAgainFromTheShortest) {
    VirtualTimeScope time;
    const double start = Clock::nowSeconds();
    constexpr double kHoldSeconds = 5;
    const QString session = harness.issueSession(kUid);
    linkSettles();
    const auto holders = holdEveryConnection(kHoldSeconds);

    // The client starts while the server turns everyone away, and goes on asking for things.
    QUrl otherName = harness.baseUrl();
    otherName.setHost(QStringLiteral("localhost"));
    RVUdpConfig::setupServer(otherName);
    linkSettles();
    RVIMClientManager::shared().loginWithUid(int(kUid), session);
    linkSettles();
    std::vector<std::unique_ptr<Reply>> replies;
    const auto signedIn = [this] { return recorder.count(QStringLiteral("ok@main")) > 0; };
    while (!signedIn() && Clock::nowSeconds() - start < 60) {
        replies.push_back(std::make_unique<Reply>());
        request(QStringLiteral("test.echo"), {}, replies.back().get());
        linkSettles();
        const Recorder::Retry last = recorder.retrySnapshot().back();
        Clock::advance(std::max(0.0, last.at + last.seconds - Clock::nowSeconds()));
        linkSettles();
        ASSERT_TRUE(waitFor([&] { return signedIn() || recorder.retrySnapshot().back().at > last.at; }));
    }
    ASSERT_TRUE(waitFor(signedIn));
    const double waitedPastTheHold = Clock::nowSeconds() - start - kHoldSeconds;
    EXPECT_LE(waitedPastTheHold, kHoldSeconds) << "each try after a failure waited its turn";
    // What was asked meanwhile waited for the link and went out on it.
    EXPECT_TRUE(waitFor([&] {
        return std::all_of(replies.begin(), replies.end(), [](const auto& reply) { return reply->called; });
    }));
    EXPECT_TRUE(
        std::all_of(replies.begin(), replies.end(), [](const auto& reply) { return reply->status == 0; }));

    // Dropped once it has signed in, the link tries again after the shortest wait.
    const size_t before = recorder.retrySnapshot().size();
    harness.server().context().link->disconnectUser(kUid);
    ASSERT_TRUE(waitFor([&] { return recorder.retrySnapshot().size() > before; }));
    EXPECT_EQ(recorder.retrySnapshot().back().seconds, 1.0);
}

// A copy of this client (its home copied elsewhere: the same device id, another process) signs
// the account in: this client is signed out for good, as by another device's login, and does not
// sign in again to push the copy out in turn.
TEST_F(LinkEndToEnd, ACopyOfThisClientSigningInOnItsDeviceIdSignsThisOneOutForGood) {
    login();
    VirtualTimeScope time;
    QWebSocket copy;
    copy.open(harness.server().linkUrl());
    ASSERT_TRUE(waitFor([&] { return copy.state() == QAbstractSocket::ConnectedState; }));
    copy.sendTextMessage(
        QStringLiteral(R"({"t":"login","record":{"uid":%1,"deviceid":"%2","token":"%3"},"instance":"copy"})")
            .arg(kUid)
            .arg(RVKeyChain::gen_uuid(), harness.issueSession(kUid)));
    ASSERT_TRUE(waitFor([this] { return recorder.count(kOtherDevice) == 1; }));

    // However long the link would have waited to try again, it signs nobody in: a request after
    // that goes out on a link of nobody, and the copy keeps its place.
    Clock::advance(LinkConnection::kMaxReconnectDelaySeconds);
    Reply reply;
    request(QStringLiteral("test.echo"), {}, &reply);
    ASSERT_TRUE(waitFor([&] { return reply.called; }));
    const QJsonArray logins =
        harness.get(QStringLiteral("requests?cmd=link.login")).value(QStringLiteral("requests")).toArray();
    EXPECT_EQ(logins.size(), 2);
    EXPECT_EQ(copy.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(recorder.count(kOtherDevice), 1);
}

TEST_F(LinkEndToEnd, ALongChineseTextGoesToTheServerAndBackWhole) {
    login();
    // Longer than a WebSocket frame of Qt's (512 KiB), which a cut by bytes would leave inside a
    // character: as a long text from the composer.
    QString text;
    while (text.toUtf8().size() <= 600 * 1000) {
        text += QStringLiteral("澜序通的长消息，一字不差地发出并收回。");
    }
    Reply reply;
    request(QStringLiteral("test.echo"), {{QStringLiteral("text"), text}}, &reply);
    ASSERT_TRUE(waitFor([&] { return reply.called; }));
    EXPECT_EQ(reply.status, 0u) << reply.msg.toStdString();
    EXPECT_EQ(
        reply.data.toMap().value(QStringLiteral("echo")).toMap().value(QStringLiteral("text")).toString(),
        text);
}
