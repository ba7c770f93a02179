#include "LinkClient.h"

#include "PlatformServer.h"
#include "ServerHarness.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QUuid>

#include <algorithm>

namespace testing_support {

LinkClient::LinkClient(const QUrl& url, const QString& origin, int timeoutMs) : m_socket(origin) {
    QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
        m_frames.append(QJsonDocument::fromJson(text.toUtf8()).object());
    });
    m_socket.open(url);
    waitFor([this] { return connected() || m_socket.state() == QAbstractSocket::UnconnectedState; },
            timeoutMs);
}

QJsonObject LinkClient::request(const QString& cmd, const QJsonObject& params, int timeoutMs) {
    const int id = ++m_lastId;
    send({{"t", "req"},
          {"id", id},
          {"cmd", cmd},
          {"data", QString::fromUtf8(QJsonDocument(params).toJson(QJsonDocument::Compact))}});
    const QJsonObject reply = frame(
        [id](const QJsonObject& f) {
            return f.value("t").toString() == "reply" && f.value("id").toInt() == id;
        },
        timeoutMs);
    return QJsonDocument::fromJson(reply.value("data").toString().toUtf8()).object();
}

void LinkClient::send(const QJsonObject& frame) {
    m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
}

QJsonObject LinkClient::frame(const std::function<bool(const QJsonObject&)>& matches, int timeoutMs,
                              qsizetype from) {
    QJsonObject found;
    waitFor(
        [&] {
            for (qsizetype i = from; i < m_frames.size(); ++i) {
                if (matches(m_frames.at(i))) {
                    found = m_frames.at(i);
                    return true;
                }
            }
            return !connected();
        },
        timeoutMs);
    return found;
}

QJsonObject LinkClient::signInByCode(const QString& phone, int timeoutMs) {
    const QJsonObject sent = request("tamrino.login.getVerificationCode",
                                     {{"phone", phone}, {"type", "0"}, {"oauth", "0"}}, timeoutMs);
    if (sent.value("code").toInt(-1) != 0) {
        return sent;
    }
    const int code = sent.value("data").toObject().value("code").toInt();
    return request("tamrino.login.mobileLogin",
                   {{"phone", phone}, {"verification_code", QString::number(code)}}, timeoutMs);
}

bool LinkClient::logIn(qint64 uid, const QString& session, const QString& deviceId, int timeoutMs) {
    const qsizetype seen = m_frames.size();
    send({{"t", "hello"}, {"uid", uid}, {"cookie", "session_id=" + session}});
    send({{"t", "login"}, {"record", QJsonObject{{"uid", uid}, {"token", session}, {"deviceid", deviceId}}}});
    const QJsonObject state =
        frame([](const QJsonObject& f) { return f.value("t").toString() == "state"; }, timeoutMs, seen);
    return state.value("state").toInt(-1) == 0;
}

std::string usualClientRound(ServerHarness& harness, qint64 uid, const QString& phone, const QString& session,
                             int timeoutMs) {
    QElapsedTimer elapsed;
    elapsed.start();
    const auto left = [&] { return std::max(1, timeoutMs - int(elapsed.elapsed())); };
    LinkClient client(harness.server().linkUrl(), {}, left());
    if (!client.connected()) {
        return "the link did not open (close code " + std::to_string(client.socket().closeCode()) + ")";
    }
    QString signedIn = session;
    if (signedIn.isEmpty()) {
        const QJsonObject account = client.signInByCode(phone, left());
        signedIn = account.value("data").toObject().value("session_id").toString();
        if (signedIn.isEmpty()) {
            return "no session by the code: " + account.value("msg").toString().toStdString();
        }
    }
    if (!client.logIn(uid, signedIn, QStringLiteral("d1"), left())) {
        return "the link login did not come through";
    }
    const QJsonObject sent = client.request("customer.visitor.msg.send",
                                            {{"content", R"({"type":"0","content":"你好"})"},
                                             {"pro_msg_id", QUuid::createUuid().toString(QUuid::Id128)}},
                                            left());
    if (sent.value("code").toInt(-1) != 0) {
        return "the message was not sent: " + sent.value("msg").toString().toStdString();
    }
    const auto pushed = harness.http(
        "POST", "/control/push",
        QJsonDocument(QJsonObject{{"uid", uid}, {"from", 90001}, {"type", 0}, {"content", "在吗"}}).toJson(),
        {{"Content-Type", "application/json"}});
    if (pushed.status != 200) {
        return "the control API answered " + std::to_string(pushed.status);
    }
    if (client.frame([](const QJsonObject& f) { return f.value("t").toString() == "push"; }, left())
            .isEmpty()) {
        return "no push came";
    }
    if (elapsed.elapsed() > timeoutMs) {
        return "took " + std::to_string(elapsed.elapsed()) + " ms";
    }
    return {};
}

} // namespace testing_support
