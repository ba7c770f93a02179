#include "ServerHarness.h"

#include "PlatformServer.h"
#include "TestSupport.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <stdexcept>

namespace testing_support {

QJsonObject ServerHarness::HttpResult::json() const {
    return QJsonDocument::fromJson(body).object();
}

QByteArray ServerHarness::HttpResult::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

ServerHarness::ServerHarness(const QString& seed, const QString& dataDir, bool demoNotices)
    : m_network(std::make_unique<QNetworkAccessManager>()) {
    PlatformServer::Options options;
    options.seed = seed;
    options.dataDir = dataDir;
    options.demoNotices = demoNotices;
    m_server = std::make_unique<PlatformServer>(options);
    if (!m_server->seeded()) {
        throw std::runtime_error(m_server->seedError().toStdString());
    }
    if (!m_server->listen(0)) {
        throw std::runtime_error("the platform server cannot listen");
    }
}

ServerHarness::ServerHarness(const Remote& remote)
    : m_remoteUrl(remote.baseUrl), m_network(std::make_unique<QNetworkAccessManager>()) {}

ServerHarness::~ServerHarness() = default;

QUrl ServerHarness::baseUrl() const {
    return m_server ? m_server->baseUrl() : m_remoteUrl;
}

ServerHarness::HttpResult ServerHarness::http(const QByteArray& method, const QString& pathAndQuery,
                                              const QByteArray& body,
                                              const QList<QPair<QByteArray, QByteArray>>& headers) {
    QNetworkRequest request(QUrl(baseUrl().toString() + pathAndQuery));
    for (const auto& [name, value] : headers) {
        request.setRawHeader(name, value);
    }
    QNetworkReply* reply = m_network->sendCustomRequest(request, method, body);
    waitFor([reply] { return reply->isFinished(); });
    HttpResult result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    result.headers = reply->rawHeaderPairs();
    reply->deleteLater();
    return result;
}

QJsonObject ServerHarness::post(const QString& controlPath, const QJsonObject& body) {
    return http("POST", QStringLiteral("/control/") + controlPath,
                QJsonDocument(body).toJson(QJsonDocument::Compact), {{"Content-Type", "application/json"}})
        .json();
}

QList<QJsonObject> ServerHarness::postAll(const QString& controlPath, const QList<QJsonObject>& bodies) {
    QNetworkRequest request(QUrl(baseUrl().toString() + QStringLiteral("/control/") + controlPath));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QList<QNetworkReply*> replies;
    for (const QJsonObject& body : bodies) {
        replies << m_network->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    }
    QList<QJsonObject> answers;
    for (QNetworkReply* reply : replies) {
        waitFor([reply] { return reply->isFinished(); });
        answers << QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
    }
    return answers;
}

QJsonObject ServerHarness::get(const QString& controlPathAndQuery) {
    return http("GET", QStringLiteral("/control/") + controlPathAndQuery).json();
}

QString ServerHarness::issueSession(qint64 uid) {
    return post(QStringLiteral("session"), QJsonObject{{QStringLiteral("uid"), uid}})
        .value(QStringLiteral("session_id"))
        .toString();
}

} // namespace testing_support
