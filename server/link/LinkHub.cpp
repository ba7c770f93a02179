#include "LinkHub.h"
#include "ServerText.h"

#include "Clock.h"
#include "JsonText.h"
#include "MaskCheckingSocket.h"
#include "ServerContext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QWebSocket>

#include <utility>
#include <vector>

// Frames within the bound are gathered whole before the WebSocket reads them, and read in their
// peer's turn.
static_assert(LinkHub::kMaxIncomingBytes <= MaskCheckingSocket::kMaxGatheredBytes);

namespace {

// An instance token is a few dozen characters; of a longer one only this many are kept.
constexpr qsizetype kMaxInstanceUnits = 64;

QString compact(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The JSON text of a request id, so that it goes back as it came: whole numbers stay exact
// (never through a double), strings stay strings.
QString idText(const QJsonValue& id) {
    // toInteger() answers its default for anything but a whole number.
    if (id.isDouble() && id.toInteger(0) == id.toInteger(1)) {
        return QString::number(id.toInteger());
    }
    if (id.isString()) {
        QString text;
        JsonText::appendString(text, id.toString());
        return text;
    }
    if (id.isUndefined()) {
        return QStringLiteral("null");
    }
    const QByteArray wrapped = QJsonDocument(QJsonArray{id}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

} // namespace

LinkHub::LinkHub(ServerContext& context, QObject* parent) : QObject(parent), m_context(context) {}

LinkHub::~LinkHub() {
    // A socket being destroyed still signals; it must not reach the map while it is torn down.
    for (auto& [socket, peer] : m_peers) {
        socket->disconnect(this);
    }
    m_peers.clear();
}

void LinkHub::accept(std::unique_ptr<QWebSocket> socket) {
    QWebSocket* raw = socket.get();
    if (m_peers.size() >= size_t(kMaxPeers) && !makeRoom()) {
        closeWith(socket.release(), kBusyCloseCode, QStringLiteral("busy"));
        return;
    }
    raw->setMaxAllowedIncomingFrameSize(kMaxIncomingBytes);
    raw->setMaxAllowedIncomingMessageSize(kMaxIncomingBytes);
    connect(raw, &QWebSocket::textMessageReceived, this,
            [this, raw](const QString& text) { onFrame(raw, text.toUtf8()); });
    connect(raw, &QWebSocket::binaryFrameReceived, this,
            [this, raw](const QByteArray& piece, bool last) { onTextPiece(raw, piece, last); });
    connect(raw, &QWebSocket::binaryMessageReceived, this,
            [this, raw](const QByteArray& message) { onFrame(raw, message); });
    // A message goes out in one frame: a peer whose WebSocket checks UTF-8 frame by frame (Qt's
    // does) would refuse one cut inside a character.
    raw->setOutgoingFrameSize(QWebSocket::maxOutgoingFrameSize());
    connect(raw, &QWebSocket::disconnected, this, [this, raw] {
        auto it = m_peers.find(raw);
        if (it != m_peers.end()) {
            it->second.socket.release()->deleteLater();
            m_peers.erase(it);
        }
    });
    Peer& peer = m_peers[raw];
    peer.socket = std::move(socket);
    peer.connection = QStringLiteral("link#%1").arg(++m_connections);
    peer.address = raw->peerAddress().toString();
    startSignInTime(peer);
    watchSignIn(raw, kSignInSeconds);
}

void LinkHub::watchSignIn(QWebSocket* socket, double seconds) {
    QPointer<QWebSocket> guard(socket);
    // The clock runs its tasks on the main thread; the hub may live on another one.
    Clock::schedule(
        seconds,
        [this, guard] {
            QMetaObject::invokeMethod(this, [this, guard] {
                const auto it = guard ? m_peers.find(guard.data()) : m_peers.end();
                if (it == m_peers.end()) {
                    return;
                }
                const double left = it->second.signInBy - Clock::nowSeconds();
                if (!it->second.loggedIn && left <= 0) {
                    closeWith(guard.data(), kSignInCloseCode,
                              QStringLiteral("not signed in within %1 s").arg(kSignInSeconds));
                    return;
                }
                watchSignIn(guard.data(), it->second.loggedIn ? kSignInSeconds : left);
            });
        },
        this);
}

void LinkHub::startSignInTime(Peer& peer) {
    peer.signInBy = Clock::nowSeconds() + kSignInSeconds;
    peer.waitOrder = ++m_waitOrder;
}

void LinkHub::signOut(Peer& peer) {
    if (peer.loggedIn) {
        peer.loggedIn = false;
        startSignInTime(peer);
    }
}

bool LinkHub::makeRoom() {
    // Peers that churn and talk cannot push out one that has only just come: the one that has
    // used most of its sign-in time goes first. A peer whose hello named a live session is on its
    // way in (its login waits its turn behind the others' frames): it goes only after those that
    // have named none.
    QWebSocket* due = nullptr;
    std::pair<bool, quint64> first;
    for (const auto& [socket, peer] : m_peers) {
        const std::pair<bool, quint64> order{peer.vouched, peer.waitOrder};
        if (!peer.loggedIn && !peer.dropping && (!due || order < first)) {
            due = socket;
            first = order;
        }
    }
    if (!due) {
        return false;
    }
    drop(due);
    return true;
}

void LinkHub::drop(QWebSocket* socket) {
    auto it = m_peers.find(socket);
    if (it == m_peers.end()) {
        return;
    }
    QWebSocket* gone = it->second.socket.release();
    m_peers.erase(it);
    gone->disconnect(this);
    gone->abort();
    gone->deleteLater();
}

void LinkHub::closeWith(QWebSocket* socket, int code, const QString& reason) {
    if (auto it = m_peers.find(socket); it != m_peers.end()) {
        it->second.socket.release();
        m_peers.erase(it);
    }
    socket->disconnect(this);
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    QPointer<QWebSocket> guard(socket);
    Clock::schedule(
        kCloseGraceSeconds,
        [guard] {
            if (guard) {
                QMetaObject::invokeMethod(guard.data(), [guard] {
                    if (guard) {
                        guard->abort();
                    }
                });
            }
        },
        socket);
    socket->close(QWebSocketProtocol::CloseCode(code), reason);
}

void LinkHub::write(QWebSocket* socket, const QString& frame) {
    auto it = m_peers.find(socket);
    if (it == m_peers.end() || it->second.dropping) {
        return;
    }
    socket->sendTextMessage(frame);
    flushSoon(socket, it->second);
    if (socket->bytesToWrite() > kMaxQueuedBytes) {
        // Dropped on the next turn: the caller may be walking the peers.
        it->second.dropping = true;
        QPointer<QWebSocket> guard(socket);
        QMetaObject::invokeMethod(
            this,
            [guard] {
                if (guard) {
                    guard->abort();
                }
            },
            Qt::QueuedConnection);
    }
}

void LinkHub::flushSoon(QWebSocket* socket, Peer& peer) {
    if (peer.flushDue) {
        return;
    }
    peer.flushDue = true;
    QPointer<QWebSocket> guard(socket);
    QMetaObject::invokeMethod(
        this,
        [this, guard] {
            const auto it = guard ? m_peers.find(guard.data()) : m_peers.end();
            if (it == m_peers.end()) {
                return;
            }
            it->second.flushDue = false;
            guard->flush();
        },
        Qt::QueuedConnection);
}

void LinkHub::send(QWebSocket* socket, const QJsonObject& frame) {
    write(socket, compact(frame));
}

void LinkHub::reply(QWebSocket* socket, const QString& reqId, int code, const QString& data) {
    // Written out by hand, as QJsonDocument would write {"code","data","id","t"}: replies are the
    // busiest frame, and building an object for each cost more than answering the request.
    QString frame;
    frame.reserve(data.size() + 48);
    frame += u'{';
    JsonText::appendKey(frame, QLatin1StringView("code"));
    frame += QString::number(code);
    frame += u',';
    JsonText::appendKey(frame, QLatin1StringView("data"));
    JsonText::appendString(frame, data);
    frame += u',';
    JsonText::appendKey(frame, QLatin1StringView("id"));
    frame += reqId;
    frame += QLatin1StringView(R"(,"t":"reply"})");
    write(socket, frame);
}

bool LinkHub::signedInAs(const Peer& peer, qint64 uid) {
    return peer.loggedIn && peer.uid == uid;
}

qint64 LinkHub::checkedUser(const Peer& peer) const {
    if (peer.sessionId.isEmpty()) {
        return 0;
    }
    const qint64 uid = m_context.sessions.userOf(peer.sessionId);
    return (uid != 0 && uid == peer.uid) ? uid : -1;
}

void LinkHub::onTextPiece(QWebSocket* socket, const QByteArray& piece, bool last) {
    auto it = m_peers.find(socket);
    if (it == m_peers.end()) {
        return;
    }
    Utf8Stream& text = it->second.text;
    if (!text.take(piece) || (last && !text.whole())) {
        closeWith(socket, kNotUtf8CloseCode, QStringLiteral("invalid UTF-8"));
        return;
    }
    if (last) {
        text.restart();
    }
}

void LinkHub::onFrame(QWebSocket* socket, const QByteArray& text) {
    auto it = m_peers.find(socket);
    if (it == m_peers.end()) {
        return;
    }
    Peer& peer = it->second;
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (!document.isObject()) {
        return;
    }
    const QJsonObject frame = document.object();
    const QString type = frame.value(str("t")).toString();
    if (type == str("hello")) {
        onHello(peer, frame);
    } else if (type == str("login")) {
        onLogin(peer, frame);
    } else if (type == str("logout")) {
        // A failure rule for "logout" makes the logout fail (state 7); the login stays. A delay
        // rule holds the answer, not the sign-out.
        const bool failed = m_context.faults.takeFailure(str("logout")).has_value();
        if (!failed) {
            signOut(peer);
        }
        const QJsonObject answer{{str("t"), str("state")}, {str("state"), failed ? 7 : 3}};
        if (const double delay = m_context.faults.delayFor(str("logout")); delay > 0) {
            QPointer<QWebSocket> guard(socket);
            Clock::schedule(
                delay,
                [this, guard, answer] {
                    if (guard) {
                        send(guard, answer);
                    }
                },
                this);
            return;
        }
        send(socket, answer);
    } else if (type == str("req")) {
        onRequest(peer, frame);
    } else if (type == str("bg") || type == str("fg")) {
        peer.background = type == str("bg");
    }
}

bool LinkHub::takeDeviceId(Peer& peer, const QJsonObject& names, QString& deviceId) {
    deviceId = names.value(str("deviceid")).toString();
    if (deviceId.size() > kMaxDeviceIdUnits) {
        closeWith(peer.socket.get(), kPolicyCloseCode, QStringLiteral("device id too long"));
        return false;
    }
    return true;
}

void LinkHub::onHello(Peer& peer, const QJsonObject& frame) {
    QString deviceId;
    if (!takeDeviceId(peer, frame, deviceId)) {
        return;
    }
    if (!deviceId.isEmpty()) {
        peer.deviceId = deviceId;
    }
    peer.sessionId = SessionStore::fromCookie(frame.value(str("cookie")).toString(), str("session_id"));
    peer.uid = frame.value(str("uid")).toInteger();
    if (peer.sessionId.isEmpty()) {
        peer.uid = 0;
    }
    // One account vouches for one peer on its way in: its newest.
    peer.vouched = checkedUser(peer) > 0;
    if (peer.vouched) {
        for (auto& [socket, other] : m_peers) {
            if (&other != &peer && other.uid == peer.uid) {
                other.vouched = false;
            }
        }
    }
}

void LinkHub::onLogin(Peer& peer, const QJsonObject& frame) {
    const QJsonObject record = frame.value(str("record")).toObject();
    QString deviceId;
    if (!takeDeviceId(peer, record, deviceId)) {
        return;
    }
    const QString token = record.value(str("token")).toString();
    const qint64 uid = record.value(str("uid")).toInteger();
    const qint64 sessionUser = token.isEmpty() ? 0 : m_context.sessions.userOf(token);
    // Tests read what clients sent at login; the session token itself is not kept.
    QJsonObject logged = record;
    logged.remove(str("token"));
    logged.insert(str("token_valid"), uid > 0 && sessionUser == uid);
    m_context.requests.record(str("link.login"), std::max<qint64>(uid, 0), logged);
    if (uid <= 0 || sessionUser != uid) {
        signOut(peer);
        send(peer.socket.get(), QJsonObject{{str("t"), str("state")}, {str("state"), 2}});
        return;
    }
    peer.deviceId = deviceId;
    m_context.login.noteSignedIn(uid, deviceId);
    peer.instance = frame.value(str("instance")).toString().left(kMaxInstanceUnits);
    peer.sessionId = token;
    peer.uid = uid;
    peer.loggedIn = true;
    // One signed-in peer per user. An earlier login of this user on another device is told so;
    // one on this device is a link the same client has left behind, which goes quietly, or a
    // copy of the client's, which is closed with kReplacedCloseCode.
    std::vector<QWebSocket*> leftBehind;
    std::vector<QWebSocket*> replaced;
    for (auto& [socket, other] : m_peers) {
        if (&other == &peer || !other.loggedIn || other.uid != uid) {
            continue;
        }
        if (other.deviceId == peer.deviceId) {
            const bool sameClient = !peer.instance.isEmpty() && other.instance == peer.instance;
            (sameClient ? leftBehind : replaced).push_back(socket);
        } else {
            signOut(other);
            send(socket,
                 QJsonObject{{str("t"), str("other_login")}, {str("text"), str("您的账号已在其他设备登录")}});
        }
    }
    for (QWebSocket* socket : leftBehind) {
        drop(socket);
    }
    for (QWebSocket* socket : replaced) {
        closeWith(socket, kReplacedCloseCode, QStringLiteral("replaced by a newer sign-in"));
    }
    send(peer.socket.get(), QJsonObject{{str("t"), str("state")}, {str("state"), 0}});
    emit userLoggedIn(uid);
}

void LinkHub::onRequest(Peer& peer, const QJsonObject& frame) {
    QWebSocket* socket = peer.socket.get();
    const QString reqId = idText(frame.value(str("id")));
    const QString cmd = frame.value(str("cmd")).toString();
    const QString dataText = frame.value(str("data")).toString();
    QJsonObject params;
    if (!dataText.trimmed().isEmpty()) {
        const QJsonDocument document = QJsonDocument::fromJson(dataText.toUtf8());
        if (!document.isObject()) {
            reply(socket, reqId, 1, {});
            return;
        }
        params = document.object();
    }
    const qint64 uid = checkedUser(peer);
    m_context.requests.record(cmd, std::max<qint64>(uid, 0), params);
    if (uid < 0) {
        reply(socket, reqId, 0, Envelope::error(kForcedLogoutCode, str("登录已失效，请重新登录")).toText());
        return;
    }
    const CommandRequest request{uid, params, m_context, peer.connection, peer.address, peer.deviceId};
    const double delay = m_context.faults.delayFor(cmd);
    if (delay > 0) {
        QPointer<QWebSocket> guard(socket);
        Clock::schedule(
            delay,
            [this, guard, reqId, cmd, request] {
                if (guard) {
                    answer(guard, reqId, cmd, request);
                }
            },
            this);
        return;
    }
    answer(socket, reqId, cmd, request);
}

void LinkHub::answer(QWebSocket* socket, const QString& reqId, const QString& cmd,
                     const CommandRequest& request) {
    if (auto failure = m_context.faults.takeFailure(cmd)) {
        if (failure->drop) {
            return;
        }
        if (failure->transport != 0) {
            reply(socket, reqId, failure->transport, {});
            return;
        }
        reply(socket, reqId, 0,
              failure->hasRaw ? failure->raw : Envelope::error(failure->code, failure->msg).toText());
        return;
    }
    const auto* command = m_context.commands.find(cmd);
    if (!command) {
        reply(socket, reqId, 0, Envelope::error(1, str("接口不存在")).toText());
        return;
    }
    if (command->needsUser && request.uid == 0) {
        reply(socket, reqId, 0, Envelope::error(kForcedLogoutCode, str("请先登录")).toText());
        return;
    }
    reply(socket, reqId, 0, command->handler(request).toText());
}

bool LinkHub::push(qint64 uid, const QString& text) {
    QString pushFrame = QStringLiteral(R"({"t":"push",)");
    JsonText::appendKey(pushFrame, QLatin1StringView("text"));
    JsonText::appendString(pushFrame, text);
    pushFrame += u'}';
    bool delivered = false;
    for (auto& [socket, peer] : m_peers) {
        if (signedInAs(peer, uid) && checkedUser(peer) == uid) {
            write(socket, pushFrame);
            delivered = true;
        }
    }
    return delivered;
}

void LinkHub::pushWhenKept(qint64 uid, const QString& text) {
    m_context.store.whenKept([this, uid, text] { push(uid, text); });
}

void LinkHub::kick(qint64 uid) {
    m_context.sessions.revokeUser(uid);
    for (auto& [socket, peer] : m_peers) {
        if (peer.uid == uid && peer.loggedIn) {
            signOut(peer);
            send(socket, QJsonObject{{str("t"), str("state")}, {str("state"), 2}});
        }
    }
}

bool LinkHub::sendState(qint64 uid, int state) {
    bool sent = false;
    for (auto& [socket, peer] : m_peers) {
        // Only to the user's own links: a peer's hello may name any uid.
        if (signedInAs(peer, uid)) {
            send(socket, QJsonObject{{str("t"), str("state")}, {str("state"), state}});
            sent = true;
        }
    }
    return sent;
}

int LinkHub::disconnectUser(qint64 uid) {
    // Closing signals at once and removes the peer, so the sockets are gathered first.
    std::vector<QPointer<QWebSocket>> sockets;
    for (auto& [socket, peer] : m_peers) {
        if (signedInAs(peer, uid)) {
            sockets.emplace_back(socket);
        }
    }
    for (const auto& socket : sockets) {
        if (socket) {
            socket->close(QWebSocketProtocol::CloseCodeGoingAway, str("closed by the control API"));
        }
    }
    return int(sockets.size());
}

bool LinkHub::isOnline(qint64 uid) const {
    for (const auto& [socket, peer] : m_peers) {
        if (peer.loggedIn && peer.uid == uid) {
            return true;
        }
    }
    return false;
}
