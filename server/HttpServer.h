#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHttpServerRequest>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QTcpSocket;

// One answer to one HTTP request, written straight to the connection. It may be kept and used
// later (delayed or streamed answers); once the client has gone, writes do nothing.
class HttpReply {
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    explicit HttpReply(QTcpSocket* socket);

    void send(int status, const QByteArray& contentType, const QByteArray& body,
              const Headers& headers = {}) const;
    void json(const QJsonObject& body, int status = 200) const;
    // For streamed bodies: the status line and headers now, the body in pieces afterwards.
    void beginBody(int status, const Headers& headers) const;
    void writeBody(const QByteArray& piece) const;
    [[nodiscard]] bool alive() const;
    [[nodiscard]] qint64 pendingBytes() const;

private:
    QPointer<QTcpSocket> m_socket;
};

// The server's HTTP front: a small router by method and path (exact, or a prefix ending in "/"),
// plus the WebSocket hand-over for the link path.
class HttpServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    using Handler = std::function<void(const QHttpServerRequest&, const HttpReply&)>;

    explicit HttpServer(QString webSocketPath, QObject* parent = nullptr);

    void route(QHttpServerRequest::Method method, const QString& path, Handler handler);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Route {
        QHttpServerRequest::Method method;
        QString path;
        Handler handler;
    };
    QString m_webSocketPath;
    std::vector<Route> m_routes;
};
