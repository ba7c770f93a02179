#pragma once

#include "BodySink.h"
#include "HeapReturn.h"
#include "HttpRequest.h"
#include "LinkTurns.h"

#include <QByteArray>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpSocket>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTcpServer;
class QWebSocket;
class QWebSocketServer;

// One answer to one HTTP request, written straight to the connection. It may be kept and used
// later (delayed or streamed answers); once the client has gone, writes do nothing.
class HttpReply {
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    // Held by every copy of one answer, so the connection knows while an answer is still to come
    // (and reads no further request until it is done); told of each write, so it can tell an
    // answer that drains from one the peer does not take.
    struct InFlight {
        InFlight() = default;
        InFlight(const InFlight&) = delete;
        InFlight& operator=(const InFlight&) = delete;
        ~InFlight() {
            if (done) {
                done();
            }
        }
        std::function<void()> wrote;
        std::function<void()> done; // the last copy of the answer is gone
        QByteArray connection;      // the Connection header the answer carries, when not empty
        bool headOnly = false;      // the answer to a HEAD request: its head, never its body
    };

    explicit HttpReply(QTcpSocket* socket, std::shared_ptr<InFlight> inFlight = {});

    void send(int status, const QByteArray& contentType, const QByteArray& body,
              const Headers& headers = {}) const;
    void json(const QJsonObject& body, int status = 200) const;
    // For streamed bodies: the status line and headers now, the body in pieces afterwards.
    void beginBody(int status, const Headers& headers) const;
    void writeBody(const QByteArray& piece) const;
    [[nodiscard]] bool alive() const;
    [[nodiscard]] qint64 pendingBytes() const;
    // Only the head goes out (a HEAD request): a body written is dropped.
    [[nodiscard]] bool headOnly() const { return m_inFlight && m_inFlight->headOnly; }
    // The connection, for writers that pace themselves by what it has sent; null once gone.
    [[nodiscard]] QTcpSocket* connection() const { return m_socket; }

private:
    void write(const QByteArray& bytes) const;
    // The status line and headers, with the connection's Connection header unless they say one.
    [[nodiscard]] QByteArray head(int status, const Headers& headers) const;

    QPointer<QTcpSocket> m_socket;
    std::shared_ptr<InFlight> m_inFlight;
};

// The server's HTTP front: its own listening socket and request reader (HttpConnection), a small
// router by method and path (exact, or a prefix ending in "/"), guards on path prefixes, routes
// that take their body as it streams in, and the WebSocket hand-over for the link path.
class HttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const HttpRequest&, const HttpReply&)>;
    // Makes the sink for a streamed body from the request head; nullptr when it has refused
    // the request (after answering it).
    using StreamHandler = std::function<std::unique_ptr<BodySink>(const HttpRequest&, const HttpReply&)>;
    // Why a request under the guarded prefix is refused; nullopt lets it through.
    using Guard = std::function<std::optional<QString>(const HttpRequest&)>;
    using WebSocketHandler = std::function<void(std::unique_ptr<QWebSocket>)>;

    HttpServer(QString webSocketPath, WebSocketHandler onWebSocket, QObject* parent = nullptr);
    ~HttpServer() override;

    // The bound port, 0 when it cannot listen.
    quint16 listen(const QHostAddress& address, quint16 port);
    void route(HttpRequest::Method method, const QString& path, Handler handler);
    // `accepts` picks which requests of the path stream (all when empty); the others go to route().
    void streamRoute(HttpRequest::Method method, const QString& path, StreamHandler handler,
                     std::function<bool(const HttpRequest&)> accepts = {});
    void guard(const QString& pathPrefix, Guard check);

    // Load shedding: with kMaxConnections open, bodies and answers moving in more than
    // kMaxMovingTransfers connections give way to a new one, the one that stepped longest ago
    // first, so that requests without a body and link upgrades always find room; within that
    // share, the connection idle or stalled the longest (no request under way, or a body or answer
    // that has stopped moving: HttpConnection) gives way; one whose request head came whole and
    // is not read yet has not stalled, and does not (a head that has not all come is no request
    // yet, and gives way as an idle one does). Only when every one is busy and moving,
    // and transfers hold no more than their share, is the new one answered 503 and closed.
    // The whole bodies held in memory across all connections stay within kMaxBufferedBytes, a
    // request whose body would pass it is answered 503; a stalled body holds only what has come
    // of it. Memory stays bounded whatever the peers do, and idle or stalled peers cannot keep
    // working ones out.
    static constexpr int kMaxConnections = 128;
    static constexpr int kMaxMovingTransfers = kMaxConnections / 2;
    // Connections the system holds for us while the event thread is busy: a burst of them is
    // not refused before it is seen.
    static constexpr int kListenBacklog = 1024;
    // New connections taken in on one pass of the event loop, at most: the rest wait in the
    // system's queue for the next passes, so peers that connect again as fast as they are closed
    // cannot hold the event thread, and those taken are read before many more come. Requests
    // taken and not yet read keep their slots (they wait for the server), and a pass or two of
    // them stays well within what moving bodies and answers leave.
    static constexpr int kAcceptsPerPass = 16;
    static_assert(2 * kAcceptsPerPass < kMaxConnections - kMaxMovingTransfers);
    static constexpr qint64 kMaxBufferedBytes = 64 * 1024 * 1024;

    // For the connections.
    [[nodiscard]] bool reserveBodyBytes(qint64 bytes);
    void releaseBodyBytes(qint64 bytes);
    void connectionClosed() { --m_connections; }
    [[nodiscard]] int connectionCount() const { return m_connections; }
    [[nodiscard]] bool isWebSocketPath(const QString& path) const { return path == m_webSocketPath; }
    // The link peers handed over, with what they hold in the server.
    [[nodiscard]] const LinkTurns& linkPeers() const { return m_linkTurns; }
    // headBytes: the upgrade request, still unread in the socket.
    void acceptWebSocket(QTcpSocket* socket, qint64 headBytes);
    [[nodiscard]] std::optional<QString> refusal(const HttpRequest& request) const;
    [[nodiscard]] const StreamHandler* streamHandlerFor(const HttpRequest& request) const;
    // A HEAD request is answered as a GET would be, without the body (the reply drops it).
    void dispatch(const HttpRequest& request, const HttpReply& reply) const;

private:
    struct Route {
        HttpRequest::Method method;
        QString path;
        Handler handler;
    };
    struct StreamRoute {
        HttpRequest::Method method;
        QString path;
        StreamHandler handler;
        std::function<bool(const HttpRequest&)> accepts;
    };
    struct PrefixGuard {
        QString prefix;
        Guard check;
    };
    [[nodiscard]] static bool matches(const QString& routePath, const QString& path);
    // Takes in the connections accepted since the last pass.
    void takeAccepted();
    // Closes the slowest transfer past their share, else the connection idle or stalled the
    // longest; false when there is none.
    bool makeRoom();
    // Answers a connection past the bound and lets it go.
    void shed(QTcpSocket* socket);

    QString m_webSocketPath;
    WebSocketHandler m_onWebSocket;
    std::unique_ptr<QTcpServer> m_tcp;
    std::unique_ptr<QWebSocketServer> m_webSockets;
    LinkTurns m_linkTurns;
    HeapReturn m_heapReturn;
    std::vector<Route> m_routes;
    std::vector<StreamRoute> m_streamRoutes;
    std::vector<PrefixGuard> m_guards;
    int m_connections = 0;
    bool m_takeQueued = false;
    qint64 m_bufferedBytes = 0; // reserved by the connections reading a whole body
};
