#pragma once

#include "TestSupport.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QTcpSocket>

#include <memory>
#include <optional>

namespace testing_support {

// A bare TCP connection to the server on the loopback address, for requests that a real HTTP
// client would not send (forged headers, half-sent heads, bodies that never come). Calls run the
// event loop until they are done or their real-time limit passes.
class RawHttpClient {
public:
    struct Response {
        QByteArray statusLine; // without its line end
        int status = 0;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        [[nodiscard]] QByteArray header(const QByteArray& name) const;
        [[nodiscard]] QJsonObject json() const;
    };

    explicit RawHttpClient(quint16 port);
    // With the kernel's receive buffer set to `receiveBufferBytes` before it connects, so that
    // what the peer's system takes without the test reading stays that small.
    RawHttpClient(quint16 port, int receiveBufferBytes);

    void send(const QByteArray& bytes);
    // Hands the bytes to the kernel, then closes the sending side (shutdown(SHUT_WR)), with no
    // turn of the event loop in between: the server reads the request and its end together.
    void sendThenHalfClose(const QByteArray& bytes);
    // Writes `size` bytes of filler in pieces, waiting for each to go out (bounded memory).
    void sendFiller(qint64 size, char fill = 'x');
    // The next whole response (Content-Length framed); nullopt when none came in time.
    std::optional<Response> response(int timeoutMs = testing_support::kPatienceMs);
    // True once the server has closed the connection.
    bool waitClosed(int timeoutMs = testing_support::kPatienceMs);
    [[nodiscard]] bool connected() const;
    [[nodiscard]] QTcpSocket& socket() { return *m_socket; }
    // What came after the last response taken (a link's frames) up to the last wait.
    [[nodiscard]] const QByteArray& received() const { return m_buffer; }

    // One request in a single call: the head from the parts, Content-Length from the body.
    static QByteArray request(const QByteArray& method, const QByteArray& target,
                              const QList<QPair<QByteArray, QByteArray>>& headers,
                              const QByteArray& body = {});
    // The link's WebSocket upgrade, with the extra headers given (Origin, ...).
    static QByteArray linkUpgrade(const QList<QPair<QByteArray, QByteArray>>& extraHeaders = {});
    // A client text frame with a zero mask (a valid mask that leaves the payload as it is).
    static QByteArray maskedTextFrame(const QByteArray& payload);
    // A client frame with a zero mask whose first byte (FIN, reserved bits, opcode) is given as is,
    // announcing `length` payload bytes (the payload's own size when negative) of which only the
    // payload follows.
    static QByteArray maskedFrame(quint8 firstByte, const QByteArray& payload, qint64 length = -1);

private:
    void waitConnected();

    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_buffer;
};

} // namespace testing_support
