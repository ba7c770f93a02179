// The server as a client meets it: idle connections and silent links do not keep it out.
#include "PlatformServer.h"
#include "HttpServer.h"
#include "LinkHub.h"
#include "RawHttpClient.h"
#include "ServerHarness.h"
#include "TestSupport.h"

#include <QElapsedTimer>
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

} // namespace

TEST(PlatformServer, IdleConnectionsAndSilentLinksDoNotKeepAClientOut) {
    TempHome home;
    ServerHarness harness;
    const quint16 port = harness.server().port();
    std::vector<std::unique_ptr<QWebSocket>> silentLinks;
    for (int i = 0; i < LinkHub::kMaxPeers; ++i) {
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
    std::vector<std::unique_ptr<RawHttpClient>> idleConnections;
    for (int i = 0; i < HttpServer::kMaxConnections; ++i) {
        idleConnections.push_back(std::make_unique<RawHttpClient>(port));
    }
    processEvents(20);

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
