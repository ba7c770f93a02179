#include "WQStaticMapURL.h"

#include "AppConfig.h"

#include <QUrlQuery>

#include <mutex>

namespace {

std::mutex g_serverMutex; // guards g_serverBase
QUrl g_serverBase;

QUrl serverBase() {
    std::lock_guard lock(g_serverMutex);
    return g_serverBase;
}

} // namespace

void WQStaticMapURL::configureServer(const QUrl& baseUrl) {
    std::lock_guard lock(g_serverMutex);
    g_serverBase = baseUrl;
}

QUrl WQStaticMapURL::urlForCoordinate(double longitude, double latitude) {
    const QUrl base = serverBase();
    QUrl url = base.isEmpty()
                   ? QUrl(QStringLiteral("http://") +
                          AppConfig::string(kHostKey, QStringLiteral("api.map.lanxutong.com")) + kPath)
                   : base.resolved(QUrl(kPath));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("ak"),
                       AppConfig::string(kAccessKeyKey, QStringLiteral("Pq3nXs8DuMw5Lk2RbY7cVt4HzG9jEa6F")));
    query.addQueryItem(QStringLiteral("mcode"),
                       AppConfig::string(kSecurityCodeKey, QStringLiteral("61730548")));
    query.addQueryItem(QStringLiteral("center"), QString::asprintf("%.6f,%.6f", longitude, latitude));
    query.addQueryItem(QStringLiteral("width"), QString::number(kPictureWidth));
    query.addQueryItem(QStringLiteral("height"), QString::number(kPictureHeight));
    query.addQueryItem(QStringLiteral("zoom"), QString::number(kZoom));
    url.setQuery(query);
    return url;
}
