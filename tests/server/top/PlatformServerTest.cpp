// The server as a client meets it: idle connections, silent links and peers that stop moving do
// not keep it out.
#include "PlatformServer.h"
#include "Clock.h"
#include "HttpConnection.h"
#include "HttpServer.h"
#include "LinkHub.h"
#include "RawHttpClient.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "TestSupport.h"
#include "TransferPace.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QWebSocket>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// One link spoken frame by frame, as the client's link does.
class LinkClient {
public:
    explicit LinkClient(const QUrl& url) {
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            m_frames.append(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        m_socket.open(url);
        waitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState; });
    }

    // The envelope of the reply to a request; empty when none came.
    QJsonObject request(const QString& cmd, const QJsonObject& params) {
        const int id = ++m_lastId;
        send({{"t", "req"},
              {"id", id},
              {"cmd", cmd},
              {"data", QString::fromUtf8(QJsonDocument(params).toJson(QJsonDocument::Compact))}});
        const QJsonObject reply = frame([id](const QJsonObject& f) { return f.value("id").toInt() == id; });
        return QJsonDocument::fromJson(reply.value("data").toString().toUtf8()).object();
    }
    void send(const QJsonObject& frame) {
        m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
    }
    // The first frame received that matches, waiting for it; empty when none came.
    QJsonObject frame(const std::function<bool(const QJsonObject&)>& matches) {
        QJsonObject found;
        waitFor([&] {
            for (const QJsonObject& f : std::as_const(m_frames)) {
                if (matches(f)) {
                    found = f;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

private:
    QWebSocket m_socket;
    QList<QJsonObject> m_frames;
    int m_lastId = 0;
};

// Signs in over the link, sends a message and receives a push, as the client does when it starts,
// all of it as quickly as on an idle server.
void expectAClientWorks(ServerHarness& harness) {
    QElapsedTimer elapsed;
    elapsed.start();
    LinkClient client(harness.server().linkUrl());
    const QJsonObject code = client.request("tamrino.login.getVerificationCode", {{"phone", "13800000001"}});
    ASSERT_EQ(code.value("code").toInt(-1), 0) << code.value("msg").toString().toStdString();
    const QJsonObject account = client.request(
        "tamrino.login.mobileLogin",
        {{"phone", "13800000001"},
         {"verification_code", QString::number(code.value("data").toObject().value("code").toInt())}});
    const QString session = account.value("data").toObject().value("session_id").toString();
    ASSERT_FALSE(session.isEmpty()) << account.value("msg").toString().toStdString();
    client.send({{"t", "hello"}, {"uid", 10001}, {"cookie", "session_id=" + session}});
    client.send(
        {{"t", "login"}, {"record", QJsonObject{{"uid", 10001}, {"token", session}, {"deviceid", "d1"}}}});
    EXPECT_FALSE(
        client.frame([](const QJsonObject& f) { return f.value("state").toInt(-1) == 0; }).isEmpty());

    const QJsonObject sent =
        client.request("customer.visitor.msg.send", {{"content", R"({"type":"0","content":"你好"})"},
                                                     {"pro_msg_id", "0123456789abcdef0123456789abcdef"}});
    EXPECT_EQ(sent.value("code").toInt(-1), 0) << sent.value("msg").toString().toStdString();
    const auto pushed =
        harness.http("POST", "/control/push", R"({"uid":10001,"from":90001,"type":0,"content":"在吗"})",
                     {{"Content-Type", "application/json"}});
    EXPECT_EQ(pushed.status, 200);
    EXPECT_FALSE(
        client.frame([](const QJsonObject& f) { return f.value("t").toString() == "push"; }).isEmpty());
    EXPECT_LT(elapsed.elapsed(), 3000) << "signed in, sent and received as quickly as on an idle server";
}

// Peers that take the server's connections or its body budget and then stop moving. On the
// virtual clock, so their stall is reached without waiting for it.
class StalledPeers : public ::testing::Test {
protected:
    quint16 port() { return harness.server().port(); }
    static QByteArray postHead(qint64 length) {
        return "POST /api HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + QByteArray::number(length) +
               "\r\n\r\n";
    }
    // Past the point where a peer that has not moved counts as stalled, and before its limit.
    static void letThemStall() {
        Clock::advance(TransferPace::kStallSeconds + 1);
        processEvents(20);
    }
    [[nodiscard]] bool allHeld() const {
        return std::all_of(held.begin(), held.end(), [](const auto& c) { return c->connected(); });
    }

    VirtualTimeScope time;
    TempHome home;
    ServerHarness harness;
    std::vector<std::unique_ptr<RawHttpClient>> held;
};

} // namespace

TEST(PlatformServer, IdleConnectionsAndSilentLinksDoNotKeepAClientOut) {
    TempHome home;
    ServerHarness harness;
    const quint16 port = harness.server().port();
    // Opened in batches: more upgrades under way at once than the server has HTTP slots would make
    // the later ones push out the earlier ones before their heads are read.
    constexpr int kBatch = HttpServer::kMaxConnections / 2;
    std::vector<std::unique_ptr<QWebSocket>> silentLinks;
    while (int(silentLinks.size()) < LinkHub::kMaxPeers) {
        for (int i = 0; i < kBatch && int(silentLinks.size()) < LinkHub::kMaxPeers; ++i) {
            silentLinks.push_back(std::make_unique<QWebSocket>());
            silentLinks.back()->open(harness.server().linkUrl());
        }
        ASSERT_TRUE(waitFor(
            [&] {
                return std::all_of(silentLinks.begin(), silentLinks.end(), [](const auto& link) {
                    return link->state() == QAbstractSocket::ConnectedState;
                });
            },
            20000));
    }
    std::vector<std::unique_ptr<RawHttpClient>> idleConnections;
    for (int i = 0; i < HttpServer::kMaxConnections; ++i) {
        idleConnections.push_back(std::make_unique<RawHttpClient>(port));
    }
    processEvents(20);

    expectAClientWorks(harness);
}

TEST_F(StalledPeers, BodiesTricklingAByteNowAndThenDoNotKeepAClientOut) {
    for (int i = 0; i < HttpServer::kMaxConnections; ++i) {
        held.push_back(std::make_unique<RawHttpClient>(port()));
        held.back()->send(postHead(1000) + "{");
    }
    processEvents(20);
    letThemStall();
    for (const auto& client : held) {
        client->send("\"");
    }
    processEvents(20);
    ASSERT_TRUE(allHeld());

    expectAClientWorks(harness);
}

TEST_F(StalledPeers, DownloadsNobodyReadsDoNotKeepAClientOut) {
    const QString filesDir = harness.server().context().filesDir;
    QDir().mkpath(filesDir);
    QFile big(QDir(filesDir).filePath(QStringLiteral("big.bin")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(20 * 1024 * 1024));
    big.close();
    constexpr qint64 kClientBuffer = 64 * 1024;
    for (int i = 0; i < HttpServer::kMaxConnections; ++i) {
        held.push_back(std::make_unique<RawHttpClient>(port()));
        // The peer stops reading once this much waits in its own buffer.
        held.back()->socket().setReadBufferSize(kClientBuffer);
        held.back()->send("GET /files/big.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    }
    ASSERT_TRUE(waitFor(
        [&] {
            return std::all_of(held.begin(), held.end(),
                               [](const auto& c) { return c->socket().bytesAvailable() >= kClientBuffer; });
        },
        20000));
    processEvents(50); // what the kernel still takes goes before the clock moves
    letThemStall();
    ASSERT_TRUE(allHeld());

    expectAClientWorks(harness);
}

TEST_F(StalledPeers, BodiesThatStopArrivingGiveBackTheBodyBudget) {
    const int holders = int(HttpServer::kMaxBufferedBytes / HttpConnection::kMaxBufferedBodyBytes);
    for (int i = 0; i < holders; ++i) {
        held.push_back(std::make_unique<RawHttpClient>(port()));
        held.back()->send(postHead(HttpConnection::kMaxBufferedBodyBytes));
        held.back()->sendFiller(64 * 1024);
    }
    processEvents(20);
    letThemStall();
    for (const auto& client : held) {
        client->send("x");
    }
    processEvents(20);
    ASSERT_TRUE(allHeld());

    expectAClientWorks(harness); // its push goes through the control API, with a body
}
