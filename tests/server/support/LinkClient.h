#pragma once

#include "TestSupport.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>
#include <QWebSocket>

#include <functional>
#include <string>

namespace testing_support {

class ServerHarness;

// One link spoken frame by frame, as the client's link does (which sends no Origin). Calls run
// the event loop until their answer is in or their real-time limit passes.
class LinkClient {
public:
    // origin: the Origin header a browser page would send; none when empty.
    explicit LinkClient(const QUrl& url, const QString& origin = {}, int timeoutMs = kPatienceMs);

    [[nodiscard]] bool connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    [[nodiscard]] QWebSocket& socket() { return m_socket; }
    // Every frame received so far, oldest first.
    [[nodiscard]] const QList<QJsonObject>& frames() const { return m_frames; }

    // The envelope of the reply to a request; empty when none came.
    QJsonObject request(const QString& cmd, const QJsonObject& params, int timeoutMs = kPatienceMs);
    void send(const QJsonObject& frame);
    // The first frame received (from the from-th on) that matches, waiting for it; empty when
    // none came or the link closed.
    QJsonObject frame(const std::function<bool(const QJsonObject&)>& matches, int timeoutMs = kPatienceMs,
                      qsizetype from = 0);

    // Asks the phone's code and signs in with it, as the login screen does; the reply's envelope.
    QJsonObject signInByCode(const QString& phone, int timeoutMs = kPatienceMs);
    // Hello and login with the session; true once state 0 came back.
    bool logIn(qint64 uid, const QString& session, const QString& deviceId = QStringLiteral("d1"),
               int timeoutMs = kPatienceMs);

private:
    QWebSocket m_socket;
    QList<QJsonObject> m_frames;
    int m_lastId = 0;
};

// A client's usual round on a new link: signs in (by the phone's SMS code when session is empty,
// else with the session), sends a chat message and receives one pushed through the control API.
// Empty when all of it went through within timeoutMs; else what did not.
std::string usualClientRound(ServerHarness& harness, qint64 uid, const QString& phone,
                             const QString& session = {}, int timeoutMs = kPatienceMs);

} // namespace testing_support
