#include "HttpServer.h"

#include "Clock.h"
#include "HttpConnection.h"
#include "MaskCheckingSocket.h"

#include <QHash>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

namespace {

// Every connection can become a WebSocket, whose client frames must then be checked.
class Listener : public QTcpServer {
protected:
    void incomingConnection(qintptr descriptor) override {
        auto* socket = new MaskCheckingSocket(this);
        if (socket->setSocketDescriptor(descriptor)) {
            addPendingConnection(socket);
        } else {
            delete socket;
        }
    }
};

// The reason phrases of RFC 9110, with 429 and 431 (RFC 6585) and 507 (RFC 4918); a status
// without one gets an empty phrase, as RFC 9112 allows.
QByteArray reasonPhrase(int status) {
    static const QHash<int, QByteArray> kPhrases{
        {100, "Continue"},
        {101, "Switching Protocols"},
        {200, "OK"},
        {201, "Created"},
        {202, "Accepted"},
        {203, "Non-Authoritative Information"},
        {204, "No Content"},
        {205, "Reset Content"},
        {206, "Partial Content"},
        {300, "Multiple Choices"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {304, "Not Modified"},
        {307, "Temporary Redirect"},
        {308, "Permanent Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {402, "Payment Required"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {406, "Not Acceptable"},
        {407, "Proxy Authentication Required"},
        {408, "Request Timeout"},
        {409, "Conflict"},
        {410, "Gone"},
        {411, "Length Required"},
        {412, "Precondition Failed"},
        {413, "Content Too Large"},
        {414, "URI Too Long"},
        {415, "Unsupported Media Type"},
        {416, "Range Not Satisfiable"},
        {417, "Expectation Failed"},
        {421, "Misdirected Request"},
        {422, "Unprocessable Content"},
        {426, "Upgrade Required"},
        {429, "Too Many Requests"},
        {431, "Request Header Fields Too Large"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
        {505, "HTTP Version Not Supported"},
        {507, "Insufficient Storage"},
    };
    return kPhrases.value(status);
}

} // namespace

HttpReply::HttpReply(QTcpSocket* socket, std::shared_ptr<InFlight> inFlight)
    : m_socket(socket), m_inFlight(std::move(inFlight)) {}

void HttpReply::send(int status, const QByteArray& contentType, const QByteArray& body,
                     const Headers& headers) const {
    Headers all = headers;
    all.append({"Content-Type", contentType});
    all.append({"Content-Length", QByteArray::number(body.size())});
    // Head and body in one write, so a small answer leaves in one piece.
    if (alive()) {
        write(headOnly() ? head(status, all) : head(status, all) + body);
    }
}

void HttpReply::json(const QJsonObject& body, int status) const {
    send(status, "application/json", QJsonDocument(body).toJson(QJsonDocument::Compact));
}

void HttpReply::beginBody(int status, const Headers& headers) const {
    if (alive()) {
        write(head(status, headers));
    }
}

QByteArray HttpReply::head(int status, const Headers& headers) const {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    bool saysConnection = false;
    for (const auto& [name, value] : headers) {
        head += name + ": " + value + "\r\n";
        saysConnection = saysConnection || name.compare("connection", Qt::CaseInsensitive) == 0;
    }
    if (m_inFlight && !m_inFlight->connection.isEmpty() && !saysConnection) {
        head += "Connection: " + m_inFlight->connection + "\r\n";
    }
    head += "\r\n";
    return head;
}

void HttpReply::writeBody(const QByteArray& piece) const {
    if (alive() && !piece.isEmpty() && !headOnly()) {
        write(piece);
    }
}

void HttpReply::write(const QByteArray& bytes) const {
    m_socket->write(bytes);
    if (m_inFlight && m_inFlight->wrote) {
        m_inFlight->wrote();
    }
    // Into the kernel now, not on a later turn: a peer that half-closes after its request makes
    // Qt drop the whole socket as soon as it reads the end, with whatever still waits in its buffer.
    // It may emit bytesWritten, or end the connection, before it returns.
    if (alive()) {
        m_socket->flush();
    }
}

bool HttpReply::alive() const {
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

qint64 HttpReply::pendingBytes() const {
    return m_socket ? m_socket->bytesToWrite() : 0;
}

HttpServer::HttpServer(QString webSocketPath, WebSocketHandler onWebSocket, QObject* parent)
    : QObject(parent), m_webSocketPath(std::move(webSocketPath)), m_onWebSocket(std::move(onWebSocket)),
      m_tcp(std::make_unique<Listener>()), m_webSockets(std::make_unique<QWebSocketServer>(
                                               QStringLiteral("lanxu"), QWebSocketServer::NonSecureMode)) {
    // Qt accepts until the system's queue is empty, unless kAcceptsPerPass it accepted wait to be
    // taken: they are taken on a later pass, which lets it accept again.
    m_tcp->setMaxPendingConnections(kAcceptsPerPass);
    connect(m_tcp.get(), &QTcpServer::newConnection, this, [this] {
        if (!m_takeQueued) {
            m_takeQueued = true;
            QMetaObject::invokeMethod(this, &HttpServer::takeAccepted, Qt::QueuedConnection);
        }
    });
    connect(m_webSockets.get(), &QWebSocketServer::newConnection, this, [this] {
        while (m_webSockets->hasPendingConnections()) {
            m_onWebSocket(std::unique_ptr<QWebSocket>(m_webSockets->nextPendingConnection()));
        }
    });
}

HttpServer::~HttpServer() {
    // Connections (children) go before the listening socket and the WebSocket side.
    qDeleteAll(findChildren<HttpConnection*>(Qt::FindDirectChildrenOnly));
}

void HttpServer::takeAccepted() {
    m_takeQueued = false;
    while (QTcpSocket* socket = m_tcp->nextPendingConnection()) {
        if (m_connections >= kMaxConnections && !makeRoom()) {
            shed(socket);
            continue;
        }
        ++m_connections;
        new HttpConnection(socket, *this);
    }
}

bool HttpServer::makeRoom() {
    const double now = Clock::nowSeconds();
    HttpConnection* quietest = nullptr;
    double quietestSince = 0;
    HttpConnection* slowest = nullptr;
    double slowestStep = 0;
    int moving = 0;
    for (auto* connection : findChildren<HttpConnection*>(Qt::FindDirectChildrenOnly)) {
        if (const auto since = connection->quietSince(now)) {
            if (!quietest || *since < quietestSince) {
                quietest = connection;
                quietestSince = *since;
            }
        } else if (const auto step = connection->transferStep()) {
            ++moving;
            if (!slowest || *step < slowestStep) {
                slowest = connection;
                slowestStep = *step;
            }
        }
    }
    // Every peer shares the loopback address, so transfers that move just fast enough must not
    // hold every slot between them: past kMaxMovingTransfers the one that stepped longest ago gives
    // way, before any quiet one. Else a stream of new ones, each moving once its first piece is
    // read, would leave the newest connection, whose request has not been read yet, as the only
    // quiet one to close.
    HttpConnection* goes = moving > kMaxMovingTransfers ? slowest : quietest;
    if (!goes) {
        return false;
    }
    goes->giveWay();
    return true;
}

void HttpServer::shed(QTcpSocket* socket) {
    socket->setParent(this);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    HttpReply(socket).send(503, "application/json", R"({"error":"busy"})",
                           {{"Connection", "close"}, {"Retry-After", "1"}});
    socket->disconnectFromHost();
}

bool HttpServer::reserveBodyBytes(qint64 bytes) {
    if (bytes > kMaxBufferedBytes - m_bufferedBytes) {
        return false;
    }
    m_bufferedBytes += bytes;
    return true;
}

void HttpServer::releaseBodyBytes(qint64 bytes) {
    m_bufferedBytes -= bytes;
}

quint16 HttpServer::listen(const QHostAddress& address, quint16 port) {
    m_tcp->setListenBacklogSize(kListenBacklog);
    return m_tcp->listen(address, port) ? m_tcp->serverPort() : 0;
}

void HttpServer::route(HttpRequest::Method method, const QString& path, Handler handler) {
    m_routes.push_back(Route{method, path, std::move(handler)});
}

void HttpServer::streamRoute(HttpRequest::Method method, const QString& path, StreamHandler handler,
                             std::function<bool(const HttpRequest&)> accepts) {
    m_streamRoutes.push_back(StreamRoute{method, path, std::move(handler), std::move(accepts)});
}

void HttpServer::guard(const QString& pathPrefix, Guard check) {
    m_guards.push_back(PrefixGuard{pathPrefix, std::move(check)});
}

bool HttpServer::matches(const QString& routePath, const QString& path) {
    return routePath.endsWith(QLatin1Char('/')) ? path.startsWith(routePath) : path == routePath;
}

void HttpServer::acceptWebSocket(QTcpSocket* socket, qint64 headBytes) {
    // Link frames are small and answered one by one: without this, a reply that follows an
    // unacknowledged one waits for the peer's delayed acknowledgement (about 40 ms).
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // QWebSocket does not check that a client masks its frames; the socket does, before it reads.
    if (auto* checked = qobject_cast<MaskCheckingSocket*>(socket)) {
        checked->checkClientFrames(headBytes, &m_linkTurns, &m_heapReturn);
    }
    m_webSockets->handleConnection(socket);
}

std::optional<QString> HttpServer::refusal(const HttpRequest& request) const {
    const QString path = request.url().path();
    for (const auto& guard : m_guards) {
        if (path.startsWith(guard.prefix)) {
            if (auto why = guard.check(request)) {
                return why;
            }
        }
    }
    return std::nullopt;
}

const HttpServer::StreamHandler* HttpServer::streamHandlerFor(const HttpRequest& request) const {
    const QString path = request.url().path();
    for (const auto& route : m_streamRoutes) {
        if (route.method == request.method() && matches(route.path, path) &&
            (!route.accepts || route.accepts(request))) {
            return &route.handler;
        }
    }
    return nullptr;
}

void HttpServer::dispatch(const HttpRequest& request, const HttpReply& reply) const {
    const QString path = request.url().path();
    const auto method =
        request.method() == HttpRequest::Method::Head ? HttpRequest::Method::Get : request.method();
    bool pathKnown = false;
    for (const auto& route : m_routes) {
        if (!matches(route.path, path)) {
            continue;
        }
        pathKnown = true;
        if (route.method == method) {
            route.handler(request, reply);
            return;
        }
    }
    for (const auto& route : m_streamRoutes) {
        pathKnown = pathKnown || matches(route.path, path);
    }
    if (pathKnown) {
        reply.json(QJsonObject{{QStringLiteral("error"), QStringLiteral("method not allowed")}}, 405);
        return;
    }
    reply.json(QJsonObject{{QStringLiteral("error"), QStringLiteral("not found")}}, 404);
}
