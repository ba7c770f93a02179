#pragma once

#include "Utf8Stream.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <map>
#include <memory>

class QWebSocket;
struct CommandRequest;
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
    // With this many peers a new one takes the place of the peer not signed in whose sign-in time
    // started first (so a peer that has just opened is the last to go, however much the others
    // talk), a peer whose hello named a live session (the newest such of its user) after every
    // other; only when every peer is signed in is the new one closed at once with kBusyCloseCode:
    // 1013 (try again later) would say it best, but Qt's clients take it for a protocol error. A
    // user holds one signed-in peer at most (see onLogin), so one account takes one place.
    static constexpr int kMaxPeers = 256;
    static constexpr int kBusyCloseCode = 4503;
    // A peer has this long from its upgrade to sign in, and again from when it stops being signed
    // in; frames do not extend it (clock seconds). Then it is closed with kSignInCloseCode, after
    // the answers it has been given: a request still to be answered fails with the link.
    static constexpr double kSignInSeconds = 60.0;
    static constexpr int kSignInCloseCode = 4408;
    // Closes a user's earlier peer on the device it signs in from again from another client (a
    // copy of the client's home): that client is signed out for good. The same client's newer
    // link (the login's "instance" token names the client process) lets its earlier one go
    // without a code: the client has left it behind.
    static constexpr int kReplacedCloseCode = 4409;
    // A device id is a UUID; a hello or login naming a longer one is refused and its link closed
    // with kPolicyCloseCode, before anything of it is kept. The device a link names is handed to
    // the interfaces it asks (a device that has signed in to an account before keeps codes of its
    // own for the account's phone); a login that signs in names it for the account from then on.
    static constexpr qsizetype kMaxDeviceIdUnits = 128;
    static constexpr int kPolicyCloseCode = 1008;
    static constexpr int kNotUtf8CloseCode = 1007;
    // A peer closed by the server that does not answer the close is cut off after this long.
    static constexpr double kCloseGraceSeconds = 5.0;

    explicit LinkHub(ServerContext& context, QObject* parent = nullptr);
    ~LinkHub() override;

    void accept(std::unique_ptr<QWebSocket> socket);

    // Sends a push text to every logged-in peer of the user; false when none is online.
    bool push(qint64 uid, const QString& text);
    // Pushes once the data's change in progress is kept, and never when it is lost: a peer hears
    // only of what the server holds. For pushes made while a request's change is open.
    void pushWhenKept(qint64 uid, const QString& text);
    // Ends the user's sessions and forces its logged-in peers off (state 2).
    void kick(qint64 uid);
    // Sends a state frame to the peers signed in as the user; false when none is.
    bool sendState(qint64 uid, int state);
    // Closes the connections signed in as the user, as a network drop would; returns how many.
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
        QString deviceId; // named by its hello, then by its login
        QString instance; // the client process, from the login frame; empty when not told
        bool dropping = false;
        double signInBy = 0;   // clock seconds; when not signed in, it is closed then
        quint64 waitOrder = 0; // when its sign-in time started, among the peers
        bool vouched = false;  // its hello named a live session, and no later hello of that user
        Utf8Stream text;       // the message under way, checked frame by frame
        QString connection;    // names this connection among all the server has had
        QString address;       // the peer's address
        bool flushDue = false; // a flush of what was written to it is on its way
    };

    // A message's text, as UTF-8.
    void onFrame(QWebSocket* socket, const QByteArray& text);
    // Text messages come as binary ones (MaskCheckingSocket retypes them: Qt checks UTF-8 frame by
    // frame and would refuse a character cut between frames). Their socket's frame reader has
    // checked their UTF-8 as the bytes came; it is checked again here, on the whole message, for
    // a socket that has not, failing at the first frame that cannot begin valid text.
    void onTextPiece(QWebSocket* socket, const QByteArray& piece, bool last);
    // Closes the peer at its signInBy while it is not signed in; while it is, looks again every
    // kSignInSeconds.
    void watchSignIn(QWebSocket* socket, double seconds);
    // Starts the peer's time to sign in.
    void startSignInTime(Peer& peer);
    // The peer is no longer signed in: its sign-in time starts again.
    void signOut(Peer& peer);
    // Closes the peer not signed in whose sign-in time started first, one vouched for after the
    // others; false when every peer is signed in.
    bool makeRoom();
    // Forgets the peer and closes its connection at once.
    void drop(QWebSocket* socket);
    // Forgets the peer and closes its connection with a reason, cutting it off if it does not
    // answer the close within kCloseGraceSeconds.
    void closeWith(QWebSocket* socket, int code, const QString& reason);
    void onHello(Peer& peer, const QJsonObject& frame);
    // The device id the hello or login frame names; false, with the link closed, when it is too long.
    bool takeDeviceId(Peer& peer, const QJsonObject& names, QString& deviceId);
    void onLogin(Peer& peer, const QJsonObject& frame);
    void onRequest(Peer& peer, const QJsonObject& frame);
    void answer(QWebSocket* socket, const QString& reqId, const QString& cmd, const CommandRequest& request);
    // The user of the peer's session, 0 without one, -1 when it is wrong or has ended.
    [[nodiscard]] qint64 checkedUser(const Peer& peer) const;
    // Signed in on this link as the user (a hello alone names a uid any peer may claim).
    [[nodiscard]] static bool signedInAs(const Peer& peer, qint64 uid);
    void send(QWebSocket* socket, const QJsonObject& frame);
    // reqId is the request's id as JSON text, echoed as it came.
    void reply(QWebSocket* socket, const QString& reqId, int code, const QString& data);
    // Every frame goes out here, so that a peer that does not read is dropped past the bound.
    void write(QWebSocket* socket, const QString& frame);
    // Hands what waits for the peer to the system on the next pass of the loop, all of it that
    // the system takes. Left to the socket, a large frame goes out a piece per pass (its head on
    // one, its payload on the next), and a peer holding part of a frame gives up after about
    // 5 s (Qt's WebSocket does): a pass that takes that long on a busy machine (this thread may
    // be a window's too) would end the link. Not done at once: a failed write ends the
    // connection there and then, and writers may be walking the peers.
    void flushSoon(QWebSocket* socket, Peer& peer);

    ServerContext& m_context;
    std::map<QWebSocket*, Peer> m_peers;
    quint64 m_waitOrder = 0;
    quint64 m_connections = 0;
};
