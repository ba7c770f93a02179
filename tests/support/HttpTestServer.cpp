/*
 * Answers scripted HTTP requests from a thread of its own. The constructor starts that thread and
 * makes the listener there; each accepted socket gets a Connection, which collects bytes until a
 * request is whole, asks answer() for the reply and writes it. Handlers and recorded requests are
 * shared with the test's threads under m_mutex, while the sockets are touched only on the server's
 * thread. Work on them from outside goes through blocking calls queued to m_home.
 */
#include "HttpTestServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

// One client connection: parses requests and writes the scripted replies.
class HttpTestServer::Connection : public QObject {
public:
    // The socket is the parent, so its deleteLater() on disconnect takes the Connection along.
    Connection(HttpTestServer& server, QTcpSocket* socket)
        : QObject(socket), m_server(server), m_socket(socket) {
        connect(socket, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this](qint64 bytes) {
            m_server.m_bytesWritten += bytes;
            // A dripped reply is paced by its timer alone; streaming on here as well would send
            // the next byte as soon as the last was taken.
            if (m_dripMs == 0) {
                stream();
            }
        });
        connect(socket, &QTcpSocket::disconnected, this, [this] { ++m_server.m_closedConnections; });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    void onReadyRead() {
        m_buffer += m_socket->readAll();
        // One read may bring part of a request or several at once, so the loop goes on until what
        // is left in the buffer is incomplete.
        for (;;) {
            const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
            if (headEnd < 0) {
                return;
            }
            const QList<QByteArray> lines = m_buffer.left(headEnd).split('\n');
            Request request;
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            const QByteArray target = first.value(1);
            const qsizetype question = target.indexOf('?');
            // The path is kept as it was sent, without percent-decoding, and on() must name it in
            // that form. For "/a?b=1" the path is "/a" and the query "b=1".
            request.path = QString::fromUtf8(question < 0 ? target : target.left(question));
            request.query = question < 0 ? QByteArray() : target.mid(question + 1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0) {
                    // A header sent twice keeps its last value.
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                           lines[i].mid(colon + 1).trimmed());
                }
            }
            // Without the header this is 0, and the request ends with its blank line.
            const qint64 length = request.headers.value("content-length").toLongLong();
            // The 4 is the blank line's length. A head of 100 bytes with a body of 20 needs 124
            // bytes; until then the buffer stays untouched and the head is parsed again on the
            // next read.
            if (m_buffer.size() < headEnd + 4 + length) {
                return;
            }
            request.body = m_buffer.mid(headEnd + 4, length);
            m_buffer.remove(0, headEnd + 4 + length);
            write(m_server.answer(request));
        }
    }

    void write(const Reply& reply) {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\n";
        bool hasLength = false;
        for (const auto& [name, value] : reply.headers) {
            hasLength = hasLength || name.compare("Content-Length", Qt::CaseInsensitive) == 0;
            head += name + ": " + value + "\r\n";
        }
        if (reply.chunked) {
            head += "Transfer-Encoding: chunked\r\n";
        } else if (!hasLength) {
            // stopAfter does not lower the length, so a client whose transfer was stopped knows
            // that bytes are still due.
            head += "Content-Length: " + QByteArray::number(reply.body.size() + reply.streamBytes) + "\r\n";
        }
        m_socket->write(head + "\r\n");
        if (reply.streamBytes > 0 || reply.chunked) {
            m_chunked = reply.chunked;
            m_streamLeft = reply.streamBytes;
            m_dripMs = reply.dripMs;
            // An empty piece sent as a chunk would read "0", which ends a chunked body before its
            // filler.
            if (!reply.body.isEmpty()) {
                writePiece(reply.body);
            }
            stream();
            return;
        }
        // Reached only by replies without filler or chunks, so stopAfter has no effect on those.
        if (reply.stopAfter < 0) {
            m_socket->write(reply.body);
            return;
        }
        m_socket->write(reply.body.left(reply.stopAfter));
        // Pushes the bytes out now, as the reply may be held here for as long as the test likes.
        m_socket->flush();
        if (reply.dropAtStop) {
            m_socket->disconnectFromHost();
        }
    }

    void writePiece(const QByteArray& piece) {
        // The chunk's size is in hexadecimal: a piece of 65536 bytes begins with "10000".
        m_socket->write(m_chunked ? QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n" : piece);
    }

    // Writes the next filler while the client takes it: never more than a little ahead of it.
    void stream() {
        // Bytes waiting in the socket are kept to about this much. When the client takes some,
        // bytesWritten calls stream() again and the loop goes on from m_streamLeft.
        constexpr qint64 kAhead = 256 * 1024;
        while (m_streamLeft > 0 && m_socket->bytesToWrite() < kAhead) {
            const qint64 size = m_dripMs > 0 ? 1 : std::min<qint64>(m_streamLeft, 64 * 1024);
            writePiece(QByteArray(size, 'x'));
            m_streamLeft -= size;
            if (m_dripMs > 0) {
                // With this object as context, the timer's call is dropped if the connection goes
                // away first.
                QTimer::singleShot(m_dripMs, this, [this] { stream(); });
                return;
            }
        }
        if (m_streamLeft == 0 && m_chunked) {
            // Cleared first, since stream() runs again for later written bytes and the closing
            // chunk may go out only once.
            m_chunked = false;
            m_socket->write("0\r\n\r\n");
        }
    }

    HttpTestServer& m_server;
    QTcpSocket* m_socket;
    QByteArray m_buffer;
    qint64 m_streamLeft = 0;
    int m_dripMs = 0;
    bool m_chunked = false;
};

// An IPv6 address needs brackets in a URL, as in "[::1]", to set its colons apart from the port's.
HttpTestServer::HttpTestServer(const QHostAddress& address, quint16 port)
    : m_authority(address.protocol() == QAbstractSocket::IPv6Protocol
                      ? QStringLiteral("[%1]").arg(address.toString())
                      : address.toString()) {
    m_thread.start();
    m_home = new QObject();
    m_home->moveToThread(&m_thread);
    // The listener must be made on the thread it works on. The call blocks until that is done, so
    // m_port is settled before the constructor returns and can be read later without the lock.
    QMetaObject::invokeMethod(
        m_home,
        [this, address, port] {
            auto* listener = new QTcpServer(m_home);
            m_port = listener->listen(address, port) ? listener->serverPort() : 0;
            QObject::connect(listener, &QTcpServer::newConnection, listener, [this, listener] {
                while (QTcpSocket* socket = listener->nextPendingConnection()) {
                    // Moved from the listener to m_home, where releaseHeld() looks for sockets
                    // among the direct children.
                    socket->setParent(m_home);
                    new Connection(*this, socket);
                }
            });
        },
        Qt::BlockingQueuedConnection);
}

// m_home goes first, on its own thread, and takes the listener, sockets and connections with it.
// The thread's loop must still run for that, so quit() comes after.
HttpTestServer::~HttpTestServer() {
    QMetaObject::invokeMethod(
        m_home, [this] { delete m_home; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void HttpTestServer::on(const QString& path, Handler handler) {
    std::lock_guard lock(m_mutex);
    // A second handler for the same path replaces the first.
    m_handlers[path] = std::move(handler);
}

QUrl HttpTestServer::url(const QString& pathAndQuery) const {
    // The path goes in last, so a percent sign in it is not taken for a place marker.
    return QUrl(QStringLiteral("http://%1:%2%3").arg(m_authority).arg(m_port).arg(pathAndQuery));
}

std::vector<HttpTestServer::Request> HttpTestServer::requestsFor(const QString& path) const {
    std::lock_guard lock(m_mutex);
    std::vector<Request> found;
    for (const auto& request : m_requests) {
        if (request.path == path) {
            found.push_back(request);
        }
    }
    return found;
}

std::vector<HttpTestServer::Request> HttpTestServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

// Must not be called from a handler: that runs on the server's thread, and a blocking call to the
// same thread would wait for itself.
void HttpTestServer::releaseHeld() {
    QMetaObject::invokeMethod(
        m_home,
        [this] {
            for (auto* socket : m_home->findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly)) {
                socket->disconnectFromHost();
            }
        },
        Qt::BlockingQueuedConnection);
}

// The request is recorded before its handler runs, also when there is none. The handler is copied
// and called outside the lock, so it may itself use on() or requests().
HttpTestServer::Reply HttpTestServer::answer(const Request& request) {
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
        auto it = m_handlers.find(request.path);
        if (it != m_handlers.end()) {
            handler = it->second;
        }
    }
    return handler ? handler(request) : Reply{404, {}, "not found"};
}

HttpTestServer::Reply HttpTestServer::fileReply(const Request& request, const QByteArray& content,
                                                const QByteArray& etag, qint64 stopAfter, bool dropAtStop) {
    Reply reply;
    reply.headers.emplaceBack("ETag", etag);
    reply.headers.emplaceBack("Accept-Ranges", "bytes");
    reply.stopAfter = stopAfter;
    reply.dropAtStop = dropAtStop;
    const QByteArray range = request.headers.value("range");
    const QByteArray ifRange = request.headers.value("if-range");
    // An If-Range that names another ETag means the client's part is of an older file, so it gets
    // the whole content with 200.
    if (range.startsWith("bytes=") && (ifRange.isEmpty() || ifRange == etag)) {
        // Only the start counts: "bytes=400-499" is answered from 400 to the end.
        const qint64 start = range.mid(6).split('-').value(0).toLongLong();
        if (start >= content.size()) {
            reply.status = 416;
            return reply;
        }
        reply.status = 206;
        // For 1000 bytes asked from 400 this is "bytes 400-999/1000", with a body of 600.
        // stopAfter then counts within those 600.
        reply.headers.append({"Content-Range", "bytes " + QByteArray::number(start) + '-' +
                                                   QByteArray::number(content.size() - 1) + '/' +
                                                   QByteArray::number(content.size())});
        reply.body = content.mid(start);
        return reply;
    }
    reply.body = content;
    return reply;
}
