/*
 * Plays the server half of the HTTP upgrade and of WebSocket framing over loopback TCP, with
 * deviations picked by a mode. Bytes from a socket collect in its Peer entry: before the upgrade
 * they are read as an HTTP head, afterwards as masked frames, and whole text messages are parsed
 * as JSON. Large filler is queued piece by piece as the socket drains, and the reply kept in the
 * peer follows the last piece. A Peer lives in the map from connection to disconnect, so the
 * socket handlers look it up again each time.
 */
#include "StandInLinkServer.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

#include <algorithm>

namespace {

// Filler piece size. kOffered is a multiple of it, so the stream is 2560 equal pieces.
constexpr qint64 kPiece = 64 * 1024;
// More filler is queued only while fewer bytes than this wait in the socket, which keeps memory
// near 256 KiB instead of kOffered.
constexpr qint64 kAhead = 256 * 1024;

// The handshake proof of RFC 6455: SHA-1 over the key, as the text received, and the protocol's
// fixed GUID.
QByteArray acceptFor(const QByteArray& key) {
    return QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1)
        .toBase64();
}

// A frame from the server: never masked. payloadLength may announce more than payload holds.
QByteArray frameHead(int opcode, bool fin, qint64 payloadLength) {
    QByteArray head;
    head.append(char((fin ? 0x80 : 0) | opcode));
    // The shortest length form is used, with multi-byte lengths big-endian. 300 becomes 126, 1,
    // 44; a filler piece of 65536 already needs the eight-byte form.
    if (payloadLength < 126) {
        head.append(char(payloadLength));
    } else if (payloadLength < 65536) {
        head.append(char(126));
        head.append(char(payloadLength >> 8));
        head.append(char(payloadLength & 0xff));
    } else {
        head.append(char(127));
        for (int shift = 56; shift >= 0; shift -= 8) {
            head.append(char((payloadLength >> shift) & 0xff));
        }
    }
    return head;
}

QByteArray textFrame(const QByteArray& text) {
    return frameHead(1, true, text.size()) + text;
}

} // namespace

StandInLinkServer::StandInLinkServer() {
    // Port 0 lets the system choose a free port, which baseUrl() reads back.
    m_listener.listen(QHostAddress::LocalHost, 0);
    connect(&m_listener, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_listener.nextPendingConnection()) {
            onConnection(socket);
        }
    });
}

StandInLinkServer::~StandInLinkServer() {
    for (auto& [socket, peer] : m_peers) {
        // Disconnecting first keeps abort() from running the disconnected handler, which would
        // erase from m_peers while this loop walks it.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

int StandInLinkServer::requestsOf(const QString& cmd) const {
    const auto it = m_requests.find(cmd);
    return it == m_requests.end() ? 0 : it->second;
}

QUrl StandInLinkServer::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_listener.serverPort()));
}

void StandInLinkServer::onConnection(QTcpSocket* socket) {
    ++m_connections;
    // The mode is copied here, so a later setMode() changes the replies on this connection but not
    // how its upgrade is answered.
    m_peers[socket].mode = m_mode;
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    // This is what keeps stream() going after its first call: each time bytes leave the buffer,
    // there may be room for more filler.
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket](qint64 bytes) {
        m_written += bytes;
        stream(socket);
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        ++m_closed;
        // Any Peer reference to this entry dangles from here on. The socket itself goes later,
        // because it is still emitting this signal.
        m_peers.erase(socket);
        socket->deleteLater();
    });
}

void StandInLinkServer::onReadyRead(QTcpSocket* socket) {
    auto it = m_peers.find(socket);
    if (it == m_peers.end()) {
        return;
    }
    Peer& peer = it->second;
    peer.input += socket->readAll();
    if (!peer.upgraded) {
        // The head may come in several reads; nothing is consumed until the blank line that ends
        // it has arrived.
        const qsizetype end = peer.input.indexOf("\r\n\r\n");
        if (end < 0) {
            return;
        }
        const QByteArray head = peer.input.left(end);
        peer.input.remove(0, end + 4);
        onUpgradeRequest(socket, peer, head);
        return;
    }
    // Client frames: always masked.
    for (;;) {
        // Each pass takes one whole frame. A partial one stays in input untouched, and is parsed
        // from its start again when more bytes come.
        if (peer.input.size() < 2) {
            return;
        }
        // Through uchar, since a signed char would make bytes from 0x80 up negative.
        const auto byte = [&peer](qsizetype i) { return qint64(uchar(peer.input.at(i))); };
        const int opcode = int(byte(0) & 0x0f);
        const bool last = (byte(0) & 0x80) != 0;
        qint64 length = byte(1) & 0x7f;
        qsizetype offset = 2;
        if (length == 126) {
            if (peer.input.size() < 4) {
                return;
            }
            length = (byte(2) << 8) | byte(3);
            offset = 4;
        } else if (length == 127) {
            if (peer.input.size() < 10) {
                return;
            }
            length = 0;
            for (int i = 0; i < 8; ++i) {
                length = (length << 8) | byte(2 + i);
            }
            offset = 10;
        }
        // The 4 is the masking key between the length and the payload.
        if (peer.input.size() < offset + 4 + length) {
            return;
        }
        const QByteArray mask = peer.input.mid(offset, 4);
        QByteArray payload = peer.input.mid(offset + 4, length);
        for (qsizetype i = 0; i < payload.size(); ++i) {
            payload[i] = char(payload[i] ^ mask[i % 4]);
        }
        peer.input.remove(0, offset + 4 + length);
        // Counted once per split message: its later frames carry opcode 0, match no branch here
        // and are dropped.
        if (opcode == 1 && !last) {
            ++m_fragmented;
        } else if (opcode == 1) {
            onText(socket, peer, payload);
        } else if (opcode == 8) {
            socket->write(frameHead(8, true, 0));
            socket->disconnectFromHost();
            return;
        } else if (opcode == 9) {
            socket->write(frameHead(10, true, payload.size()) + payload);
        }
    }
}

void StandInLinkServer::onUpgradeRequest(QTcpSocket* socket, Peer& peer, const QByteArray& head) {
    if (peer.mode == Mode::Silent) {
        return;
    }
    QByteArray key;
    // Splitting at the line feed leaves a carriage return on each line, which trimmed() removes;
    // header names compare without regard to case.
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "sec-websocket-key") {
            key = line.mid(colon + 1).trimmed();
        }
    }
    const QByteArray accept = peer.mode == Mode::WrongAccept ? acceptFor("another key") : acceptFor(key);
    socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                  "Sec-WebSocket-Accept: " +
                  accept + "\r\n\r\n");
    // After a wrong accept the peer stays in the HTTP state, so its bytes are never parsed as
    // frames.
    peer.upgraded = peer.mode != Mode::WrongAccept;
}

void StandInLinkServer::onText(QTcpSocket* socket, Peer& peer, const QByteArray& text) {
    // Text that is no JSON object gives an empty object here, and so falls out at the "req" test.
    const QJsonObject frame = QJsonDocument::fromJson(text).object();
    if (frame.value(QStringLiteral("t")).toString() == QStringLiteral("hello")) {
        m_hellos.push_back(frame);
    }
    if (frame.value(QStringLiteral("t")).toString() != QStringLiteral("req")) {
        return;
    }
    ++m_requests[frame.value(QStringLiteral("cmd")).toString()];
    const QByteArray reply = textFrame(
        QJsonDocument(QJsonObject{{QStringLiteral("t"), QStringLiteral("reply")},
                                  {QStringLiteral("id"), frame.value(QStringLiteral("id"))},
                                  {QStringLiteral("code"), 0},
                                  {QStringLiteral("data"), QStringLiteral(R"({"code":0,"msg":"ok"})")}})
            .toJson(QJsonDocument::Compact));
    switch (m_mode) {
    case Mode::OversizedMessage: {
        // One byte past the bound, whole and well formed.
        const QByteArray open = R"({"t":"push","text":")";
        const QByteArray close = R"("})";
        // The bound applies to the payload: 8,388,609 bytes less 20 for open and 2 for close
        // leaves 8,388,587 of filler.
        const qint64 filler = qint64(8 * 1024 * 1024) + 1 - open.size() - close.size();
        socket->write(textFrame(open + QByteArray(filler, 'x') + close));
        socket->write(reply);
        return;
    }
    case Mode::OversizedFrameHeader:
        // One head announces the whole amount, so stream() adds the filler bare, without further
        // heads.
        socket->write(frameHead(1, true, kOffered));
        peer.streamLeft = kOffered;
        peer.pendingReply = reply;
        break;
    case Mode::EndlessFragments:
        peer.fragments = true;
        peer.streamLeft = kOffered;
        peer.pendingReply = reply;
        break;
    case Mode::StallMidReply:
        socket->write(reply.left(reply.size() / 2));
        m_mode = Mode::Good;
        return;
    case Mode::CloseAsReplaced: {
        constexpr int kReplaced = 4409;
        // A close frame's payload starts with the status code, high byte first: 4409 is 17 * 256 +
        // 57.
        socket->write(frameHead(8, true, 2) + char(kReplaced >> 8) + char(kReplaced & 0xff));
        socket->disconnectFromHost();
        return;
    }
    default:
        socket->write(reply);
        return;
    }
    stream(socket);
}

void StandInLinkServer::stream(QTcpSocket* socket) {
    auto it = m_peers.find(socket);
    if (it == m_peers.end()) {
        return;
    }
    Peer& peer = it->second;
    while (peer.streamLeft > 0 && socket->bytesToWrite() < kAhead) {
        const qint64 size = std::min(peer.streamLeft, kPiece);
        // An untouched streamLeft marks the opening piece, which is a text frame; later ones are
        // continuations. The subtraction comes before the head is built, so that fin is set on the
        // piece that brings the rest to 0.
        const bool first = peer.streamLeft == kOffered;
        peer.streamLeft -= size;
        if (peer.fragments) {
            socket->write(frameHead(first ? 1 : 0, peer.streamLeft == 0, size));
        }
        socket->write(QByteArray(size, 'x'));
    }
    if (peer.streamLeft == 0 && !peer.pendingReply.isEmpty()) {
        // The exchange empties pendingReply, so the bytesWritten signals still to come don't send
        // the reply again.
        socket->write(std::exchange(peer.pendingReply, {}));
    }
}
