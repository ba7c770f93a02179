#include "RawHttpClient.h"

#include "TestSupport.h"

#include <QHostAddress>
#include <QJsonDocument>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testing_support {

QByteArray RawHttpClient::Response::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

QJsonObject RawHttpClient::Response::json() const {
    return QJsonDocument::fromJson(body).object();
}

RawHttpClient::RawHttpClient(quint16 port) : m_socket(std::make_unique<QTcpSocket>()) {
    m_socket->connectToHost(QHostAddress::LocalHost, port);
    waitConnected();
}

RawHttpClient::RawHttpClient(quint16 port, int receiveBufferBytes)
    : m_socket(std::make_unique<QTcpSocket>()) {
    // Qt sets socket options only once connected, when the window is already offered.
    const int descriptor = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (descriptor < 0 ||
        setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof receiveBufferBytes) != 0 ||
        ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        !m_socket->setSocketDescriptor(descriptor)) {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
        return;
    }
    waitConnected();
}

void RawHttpClient::waitConnected() {
    // A connection the server sheds at once may be answered and closed before this looks.
    waitFor([this] {
        const auto state = m_socket->state();
        return state != QAbstractSocket::HostLookupState && state != QAbstractSocket::ConnectingState;
    });
}

void RawHttpClient::send(const QByteArray& bytes) {
    m_socket->write(bytes);
    waitFor([this] { return m_socket->bytesToWrite() == 0 || !connected(); });
}

void RawHttpClient::sendThenHalfClose(const QByteArray& bytes) {
    const int descriptor = int(m_socket->socketDescriptor());
    qsizetype sent = 0;
    while (descriptor >= 0 && sent < bytes.size()) {
        const ssize_t now = ::send(descriptor, bytes.constData() + sent, size_t(bytes.size() - sent), 0);
        if (now <= 0) {
            break;
        }
        sent += now;
    }
    if (descriptor >= 0) {
        ::shutdown(descriptor, SHUT_WR);
    }
}

void RawHttpClient::sendFiller(qint64 size, char fill) {
    const QByteArray piece(1024 * 1024, fill);
    while (size > 0 && connected()) {
        const qint64 now = std::min<qint64>(size, piece.size());
        m_socket->write(piece.constData(), now);
        size -= now;
        waitFor([this] { return m_socket->bytesToWrite() < 256 * 1024 || !connected(); });
    }
    waitFor([this] { return m_socket->bytesToWrite() == 0 || !connected(); });
}

std::optional<RawHttpClient::Response> RawHttpClient::response(int timeoutMs) {
    std::optional<Response> result;
    waitFor(
        [&] {
            m_buffer += m_socket->readAll();
            const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
            if (headEnd < 0) {
                return false;
            }
            Response response;
            const QList<QByteArray> lines = m_buffer.left(headEnd).split('\n');
            response.statusLine = lines.first().trimmed();
            response.status = response.statusLine.split(' ').value(1).toInt();
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines.at(i).trimmed();
                const qsizetype colon = line.indexOf(':');
                response.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
            }
            const qint64 length = response.header("content-length").toLongLong();
            if (m_buffer.size() < headEnd + 4 + length) {
                return false;
            }
            response.body = m_buffer.mid(headEnd + 4, length);
            m_buffer.remove(0, headEnd + 4 + length);
            result = std::move(response);
            return true;
        },
        timeoutMs);
    return result;
}

bool RawHttpClient::waitClosed(int timeoutMs) {
    return waitFor(
        [this] {
            m_buffer += m_socket->readAll();
            return !connected();
        },
        timeoutMs);
}

bool RawHttpClient::connected() const {
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

QByteArray RawHttpClient::request(const QByteArray& method, const QByteArray& target,
                                  const QList<QPair<QByteArray, QByteArray>>& headers,
                                  const QByteArray& body) {
    QByteArray text = method + ' ' + target + " HTTP/1.1\r\n";
    for (const auto& [name, value] : headers) {
        text += name + ": " + value + "\r\n";
    }
    if (!body.isEmpty()) {
        text += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    }
    return text + "\r\n" + body;
}

QByteArray RawHttpClient::linkUpgrade(const QList<QPair<QByteArray, QByteArray>>& extraHeaders) {
    QList<QPair<QByteArray, QByteArray>> headers{{"Host", "127.0.0.1"},
                                                 {"Upgrade", "websocket"},
                                                 {"Connection", "Upgrade"},
                                                 {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="},
                                                 {"Sec-WebSocket-Version", "13"}};
    return request("GET", "/link", headers + extraHeaders);
}

QByteArray RawHttpClient::maskedTextFrame(const QByteArray& payload) {
    return maskedFrame(0x81, payload);
}

QByteArray RawHttpClient::maskedFrame(quint8 firstByte, const QByteArray& payload, qint64 length) {
    const quint64 announced = quint64(length < 0 ? payload.size() : length);
    QByteArray frame(1, char(firstByte));
    int lengthBytes = 0;
    if (announced < 126) {
        frame += char(0x80 | announced);
    } else if (announced <= 0xffff) {
        frame += char(0x80 | 126);
        lengthBytes = 2;
    } else {
        frame += char(0x80 | 127);
        lengthBytes = 8;
    }
    for (int shift = 8 * (lengthBytes - 1); shift >= 0; shift -= 8) {
        frame += char((announced >> shift) & 0xff);
    }
    return frame + QByteArray(4, '\0') + payload;
}

} // namespace testing_support
