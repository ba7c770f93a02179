#include "MapsApp.h"

#include "UrlOpener.h"

#include <QUrlQuery>

namespace {

QString point(const MapItem& item) {
    if (item.isCurrentLocation) {
        return QStringLiteral("Current Location");
    }
    return QStringLiteral("%1,%2").arg(QString::number(item.coordinate.latitude, 'f', 6),
                                       QString::number(item.coordinate.longitude, 'f', 6));
}

} // namespace

QUrl MapsApp::urlForItems(const QList<MapItem>& items, const LaunchOptions& options) {
    QUrl url(QStringLiteral("maps://"));
    if (items.isEmpty()) {
        return url;
    }
    QUrlQuery query;
    if (items.size() > 1) {
        query.addQueryItem(QStringLiteral("saddr"),
                           QString::fromLatin1(QUrl::toPercentEncoding(point(items.first()))));
    }
    query.addQueryItem(QStringLiteral("daddr"),
                       QString::fromLatin1(QUrl::toPercentEncoding(point(items.last()))));
    if (!items.last().name.isEmpty()) {
        query.addQueryItem(QStringLiteral("q"),
                           QString::fromLatin1(QUrl::toPercentEncoding(items.last().name)));
    }
    if (options.directionsModeDriving) {
        query.addQueryItem(QStringLiteral("dirflg"), QStringLiteral("d"));
    }
    if (options.showsTraffic) {
        query.addQueryItem(QStringLiteral("t"), QStringLiteral("m"));
        query.addQueryItem(QStringLiteral("traffic"), QStringLiteral("1"));
    }
    url.setQuery(query);
    return url;
}

bool MapsApp::openMapsWithItems(const QList<MapItem>& items, const LaunchOptions& options) {
    return UrlOpener::shared().openURL(urlForItems(items, options));
}
