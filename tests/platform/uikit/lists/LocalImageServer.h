#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <vector>

// A small HTTP server on a free loopback port that serves fixed bodies by path and counts
// the requests it gets. Paths marked held get their answer only when released. A body may also
// never end (chunks written for as long as the client reads) or stall after its first bytes.
class LocalImageServer : public QObject {
public:
    enum class Flow { Whole, Endless, Stalls };
    struct Body {
        int status = 200;
        QByteArray data;
        bool held = false;
        Flow flow = Flow::Whole;
    };

    LocalImageServer() {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, this,
                                 [this, socket] { readRequest(socket); });
            }
        });
    }

    void serve(const QString& path, const QByteArray& data, int status = 200, bool held = false) {
        m_bodies.insert(path, {status, data, held});
    }
    void serveFlow(const QString& path, Flow flow) {
        m_bodies.insert(path, {200, QByteArray(), false, flow});
    }
    [[nodiscard]] qint64 endlessBytesSent() const { return m_endlessSent; }
    [[nodiscard]] QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    [[nodiscard]] int requests(const QString& path) const { return m_counts.value(path); }
    [[nodiscard]] int heldCount() const { return int(m_held.size()); }
    void release() {
        for (auto& [socket, path] : std::exchange(m_held, {})) {
            if (socket) {
                answer(socket, m_bodies.value(path));
            }
        }
    }

    static QByteArray png(QColor color, QSize size = {8, 8}) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(color);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

private:
    void readRequest(QTcpSocket* socket) {
        QByteArray& pending = m_partial[socket];
        pending += socket->readAll();
        if (!pending.contains("\r\n\r\n")) {
            return;
        }
        const QList<QByteArray> firstLine = pending.left(pending.indexOf("\r\n")).split(' ');
        m_partial.remove(socket);
        const QString path = firstLine.size() > 1 ? QString::fromLatin1(firstLine[1]) : QString();
        m_counts[path] += 1;
        const Body body = m_bodies.value(path, Body{404, "not found", false});
        if (body.held) {
            m_held.push_back({socket, path});
            return;
        }
        answer(socket, body);
    }

    void answer(QTcpSocket* socket, const Body& body) {
        if (body.flow == Flow::Endless) {
            socket->write("HTTP/1.1 200 X\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n");
            // The next chunk goes once the last one has left, so the server itself stays small.
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] {
                if (socket->bytesToWrite() == 0 && socket->state() == QAbstractSocket::ConnectedState) {
                    m_endlessSent += socket->write(QByteArray(256 * 1024, '\0'));
                }
            });
            return;
        }
        if (body.flow == Flow::Stalls) {
            socket->write("HTTP/1.1 200 X\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n\x89PNG");
            return;
        }
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(body.status) +
                           " X\r\nContent-Length: " + QByteArray::number(body.data.size()) +
                           "\r\nConnection: close\r\n\r\n" + body.data;
        socket->write(reply);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, Body> m_bodies;
    QHash<QString, int> m_counts;
    QHash<QTcpSocket*, QByteArray> m_partial;
    std::vector<std::pair<QPointer<QTcpSocket>, QString>> m_held;
    qint64 m_endlessSent = 0;
};

// A GIF of solid-colour frames, each shown for `delayCs` hundredths of a second, looping for
// ever. Written by hand (Qt reads GIF but does not write it): 3-bit LZW codes with a clear
// code before every two pixels keep the code width fixed.
inline QByteArray makeGif(const std::vector<QColor>& frames, int delayCs, int side = 4) {
    QByteArray gif("GIF89a");
    auto u16 = [&gif](int v) {
        gif.append(char(v & 0xFF));
        gif.append(char((v >> 8) & 0xFF));
    };
    u16(side);
    u16(side);
    gif.append(char(0xF1)); // global colour table of 4 entries
    gif.append(char(0));
    gif.append(char(0));
    for (int i = 0; i < 4; ++i) {
        const QColor c = i < int(frames.size()) ? frames[size_t(i)] : QColor(Qt::black);
        gif.append(char(c.red()));
        gif.append(char(c.green()));
        gif.append(char(c.blue()));
    }
    gif.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (size_t f = 0; f < frames.size(); ++f) {
        gif.append("\x21\xF9\x04\x04", 4);
        u16(delayCs);
        gif.append(char(0));
        gif.append(char(0));
        gif.append(char(0x2C));
        u16(0);
        u16(0);
        u16(side);
        u16(side);
        gif.append(char(0));
        gif.append(char(2)); // LZW minimum code size
        std::vector<int> codes;
        for (int p = 0; p < side * side; p += 2) {
            codes.push_back(4);
            codes.push_back(int(f));
            codes.push_back(int(f));
        }
        codes.push_back(5);
        QByteArray packed;
        int bitBuffer = 0;
        int bits = 0;
        for (int code : codes) {
            bitBuffer |= code << bits;
            bits += 3;
            while (bits >= 8) {
                packed.append(char(bitBuffer & 0xFF));
                bitBuffer >>= 8;
                bits -= 8;
            }
        }
        if (bits > 0) {
            packed.append(char(bitBuffer & 0xFF));
        }
        gif.append(char(packed.size()));
        gif.append(packed);
        gif.append(char(0));
    }
    gif.append(char(0x3B));
    return gif;
}
