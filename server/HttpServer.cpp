#include "HttpServer.h"

#include <QJsonDocument>
#include <QTcpSocket>

namespace {

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 416:
        return "Range Not Satisfiable";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

HttpReply::HttpReply(QTcpSocket* socket) : m_socket(socket) {}

void HttpReply::send(int status, const QByteArray& contentType, const QByteArray& body,
                     const Headers& headers) const {
    Headers all = headers;
    all.append({"Content-Type", contentType});
    all.append({"Content-Length", QByteArray::number(body.size())});
    beginBody(status, all);
    writeBody(body);
}

void HttpReply::json(const QJsonObject& body, int status) const {
    send(status, "application/json", QJsonDocument(body).toJson(QJsonDocument::Compact));
}

void HttpReply::beginBody(int status, const Headers& headers) const {
    if (!alive()) {
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto& [name, value] : headers) {
        head += name + ": " + value + "\r\n";
    }
    head += "\r\n";
    m_socket->write(head);
}

void HttpReply::writeBody(const QByteArray& piece) const {
    if (alive() && !piece.isEmpty()) {
        m_socket->write(piece);
    }
}

bool HttpReply::alive() const {
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

qint64 HttpReply::pendingBytes() const {
    return m_socket ? m_socket->bytesToWrite() : 0;
}

HttpServer::HttpServer(QString webSocketPath, QObject* parent)
    : QAbstractHttpServer(parent), m_webSocketPath(std::move(webSocketPath)) {}

void HttpServer::route(QHttpServerRequest::Method method, const QString& path, Handler handler) {
    m_routes.push_back(Route{method, path, std::move(handler)});
}

bool HttpServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    const QString path = request.url().path();
    if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
        if (path != m_webSocketPath) {
            return false;
        }
        // Link frames are small and answered one by one: without this, a reply that follows an
        // unacknowledged one waits for the peer's delayed acknowledgement (about 40 ms).
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Returning true hands the connection to the WebSocket side of the base class.
        return true;
    }
    bool pathKnown = false;
    for (const auto& route : m_routes) {
        const bool matches =
            route.path.endsWith(QLatin1Char('/')) ? path.startsWith(route.path) : path == route.path;
        if (!matches) {
            continue;
        }
        pathKnown = true;
        if (route.method == request.method()) {
            route.handler(request, HttpReply(socket));
            return true;
        }
    }
    if (pathKnown) {
        HttpReply(socket).json(QJsonObject{{QStringLiteral("error"), QStringLiteral("method not allowed")}},
                               405);
        return true;
    }
    return false;
}

void HttpServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    Q_UNUSED(request);
    HttpReply(socket).json(QJsonObject{{QStringLiteral("error"), QStringLiteral("not found")}}, 404);
}
