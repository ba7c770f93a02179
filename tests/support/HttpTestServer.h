#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

// A scripted HTTP/1.1 server on a free loopback port, on a thread of its own so a test may
// hold the main thread while transfers go on. Each path answers with a handler's reply; a reply
// can stop after some bytes and hold the connection (to stop a transfer half-way) or drop it.
class HttpTestServer {
public:
    struct Request {
        QByteArray method;
        QString path;
        QByteArray query;
        QMap<QByteArray, QByteArray> headers; // lower-case names
        QByteArray body;
    };
    struct Reply {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        qint64 stopAfter = -1;   // body bytes sent before the reply stops
        bool dropAtStop = false; // close the connection there instead of holding it
        // After the body, this many more bytes of filler, written as fast as the client takes
        // them, or one every dripMs (real milliseconds). With chunked, the body and the filler
        // go as chunks and the head has no Content-Length; else the head's Content-Length is the
        // one among the headers, or that of the body and the filler.
        qint64 streamBytes = 0;
        int dripMs = 0;
        bool chunked = false;
    };
    using Handler = std::function<Reply(const Request&)>;

    // On a free port of the loopback address, or on the address and port given (another
    // loopback address at a port taken elsewhere, to stand for another program there).
    explicit HttpTestServer(const QHostAddress& address = QHostAddress(QHostAddress::LocalHost),
                            quint16 port = 0);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    // Handlers run on the server's thread.
    void on(const QString& path, Handler handler);
    [[nodiscard]] QUrl url(const QString& pathAndQuery) const;
    // False when the address and port could not be taken.
    [[nodiscard]] bool isListening() const { return m_port != 0; }
    [[nodiscard]] quint16 port() const { return m_port; }
    [[nodiscard]] std::vector<Request> requestsFor(const QString& path) const;
    // Every request so far, oldest first.
    [[nodiscard]] std::vector<Request> requests() const;
    // Closes every held connection.
    void releaseHeld();
    // Bytes the system has taken from the server for its clients so far.
    [[nodiscard]] qint64 bytesWritten() const { return m_bytesWritten; }
    // Connections that have ended, whichever side closed them.
    [[nodiscard]] int closedConnections() const { return m_closedConnections; }

    // A file served with an ETag and byte ranges (206 for "Range: bytes=N-").
    static Reply fileReply(const Request& request, const QByteArray& content, const QByteArray& etag,
                           qint64 stopAfter = -1, bool dropAtStop = false);

private:
    class Connection;
    friend class Connection;
    Reply answer(const Request& request);

    QThread m_thread;
    QObject* m_home = nullptr; // lives on m_thread and owns the listener and connections
    QString m_authority;       // the address as a URL names it, without the port
    quint16 m_port = 0;
    mutable std::mutex m_mutex; // guards m_handlers and m_requests
    std::map<QString, Handler> m_handlers;
    std::vector<Request> m_requests;
    std::atomic<qint64> m_bytesWritten{0};
    std::atomic<int> m_closedConnections{0};
};
