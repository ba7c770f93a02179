#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <map>
#include <memory>

class QWebSocket;
struct ServerContext;

// The server end of the IM link: one peer per WebSocket. A peer names its session in the hello
// cookie ("session_id=..."); the session is checked again on every frame that relies on it, and
// a wrong or ended one is answered with the forced-logout code.
class LinkHub : public QObject {
    Q_OBJECT
public:
    static constexpr int kForcedLogoutCode = 110111;
    // A larger frame or message closes the connection with 1009 (too big).
    static constexpr quint64 kMaxIncomingBytes = 1024 * 1024;
    // A peer that lets more than this wait unsent is not reading: it is dropped.
    static constexpr qint64 kMaxQueuedBytes = 8 * 1024 * 1024;
    // With this many peers a new one takes the place of the one not signed in that has been
    // quiet the longest; only when every peer is signed in is the new one closed at once with
    // kBusyCloseCode: 1013 (try again later) would say it best, but Qt's clients take it for a
    // protocol error.
    static constexpr int kMaxPeers = 256;
    static constexpr int kBusyCloseCode = 4503;
    // A peer not signed in that sends nothing for this long is closed (clock seconds).
    static constexpr double kSignInSeconds = 60.0;

    explicit LinkHub(ServerContext& context, QObject* parent = nullptr);
    ~LinkHub() override;

    void accept(std::unique_ptr<QWebSocket> socket);

    // Sends a push text to every logged-in peer of the user; false when none is online.
    bool push(qint64 uid, const QString& text);
    // Ends the user's sessions and forces its logged-in peers off (state 2).
    void kick(qint64 uid);
    // Sends a state frame to the user's peers; false when none is connected.
    bool sendState(qint64 uid, int state);
    // Closes the user's connections, as a network drop would; returns how many.
    int disconnectUser(qint64 uid);
    [[nodiscard]] bool isOnline(qint64 uid) const;

signals:
    // A peer of the user has logged in (state 0 sent): what waited for it can be pushed now.
    void userLoggedIn(qint64 uid);

private:
    struct Peer {
        std::unique_ptr<QWebSocket> socket;
        QString sessionId;
        qint64 uid = 0;
        bool loggedIn = false;
        bool background = false;
        QString deviceId;
        bool dropping = false;
        double lastFrameAt = 0; // clock seconds
    };

    void onFrame(QWebSocket* socket, const QString& text);
    // Closes the peer after kSignInSeconds without a frame while it is not signed in.
    void watchSignIn(QWebSocket* socket, double seconds);
    // Closes the quietest peer not signed in; false when every peer is signed in.
    bool makeRoom();
    // Forgets the peer and closes its connection at once.
    void drop(QWebSocket* socket);
    void onHello(Peer& peer, const QJsonObject& frame);
    void onLogin(Peer& peer, const QJsonObject& frame);
    void onRequest(Peer& peer, const QJsonObject& frame);
    void answer(QWebSocket* socket, const QString& reqId, const QString& cmd, qint64 uid,
                const QJsonObject& params);
    // The user of the peer's session, 0 without one, -1 when it is wrong or has ended.
    [[nodiscard]] qint64 checkedUser(const Peer& peer) const;
    void send(QWebSocket* socket, const QJsonObject& frame);
    // reqId is the request's id as JSON text, echoed as it came.
    void reply(QWebSocket* socket, const QString& reqId, int code, const QString& data);
    // Every frame goes out here, so that a peer that does not read is dropped past the bound.
    void write(QWebSocket* socket, const QString& frame);

    ServerContext& m_context;
    std::map<QWebSocket*, Peer> m_peers;
};
