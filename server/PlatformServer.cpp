#include "PlatformServer.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QJsonObject>

PlatformServer::PlatformServer(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_http(std::make_unique<QHttpServer>()) {
    installControlRoutes();
}

PlatformServer::~PlatformServer() = default;

bool PlatformServer::listen(quint16 port) {
    const quint16 bound = m_http->listen(QHostAddress::LocalHost, port);
    if (bound == 0) {
        return false;
    }
    m_port = bound;
    return true;
}

QUrl PlatformServer::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

void PlatformServer::installControlRoutes() {
    m_http->route(QStringLiteral("/control/ping"), QHttpServerRequest::Method::Get, [this] {
        return QHttpServerResponse(
            QJsonObject{{QStringLiteral("pong"), true}, {QStringLiteral("seed"), m_options.seed}});
    });
}
