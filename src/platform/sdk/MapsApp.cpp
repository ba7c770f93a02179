#include "MapsApp.h"

#include "DesktopHandlers.h"
#include "DeviceSources.h"
#include "UrlOpener.h"

#include <QUrlQuery>

namespace {

QString point(const MapItem& item) {
    if (item.isCurrentLocation) {
        return QStringLiteral("Current Location");
    }
    // Latitude comes first. Six decimals resolve about 0.1 metre.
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
    // A single item is a destination alone, so no start address is written. With more than two
    // items, those in between are left out.
    if (items.size() > 1) {
        query.addQueryItem(QStringLiteral("saddr"),
                           QString::fromLatin1(QUrl::toPercentEncoding(point(items.first()))));
    }
    query.addQueryItem(QStringLiteral("daddr"),
                       QString::fromLatin1(QUrl::toPercentEncoding(point(items.last()))));
    if (!items.last().name.isEmpty()) {
        // addQueryItem takes its value as already percent-encoded: a name holding the characters
        // %41 would otherwise come out as A.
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

QUrl MapsApp::geoUrlForItems(const QList<MapItem>& items) {
    // The current location carries no coordinate of its own, so there is nothing to convert; the
    // empty QUrl is invalid, which openMapsWithItems tests for.
    if (items.isEmpty() || items.last().isCurrentLocation) {
        return {};
    }
    const MapItem& place = items.last();
    const CLLocationCoordinate2D wgs = map_coordinates::gcj02ToWgs84(place.coordinate);
    const QString point = QStringLiteral("%1,%2").arg(QString::number(wgs.latitude, 'f', 6),
                                                      QString::number(wgs.longitude, 'f', 6));
    QString text = QStringLiteral("geo:%1?q=%1").arg(point);
    if (!place.name.isEmpty()) {
        // The name is added after the coordinates are filled in, since a later arg() could take
        // escapes such as %20 for place markers. The result has the form
        // geo:39.900000,116.400000?q=39.900000,116.400000(Name).
        text += QStringLiteral("(%1)").arg(QString::fromLatin1(QUrl::toPercentEncoding(place.name)));
    }
    return QUrl(text, QUrl::StrictMode);
}

QUrl MapsApp::webMapUrlForItems(const QList<MapItem>& items) {
    if (items.isEmpty() || items.last().isCurrentLocation) {
        return {};
    }
    const CLLocationCoordinate2D wgs = map_coordinates::gcj02ToWgs84(items.last().coordinate);
    const QString latitude = QString::number(wgs.latitude, 'f', 6);
    const QString longitude = QString::number(wgs.longitude, 'f', 6);
    QUrl url(QStringLiteral("https://www.openstreetmap.org/"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("mlat"), latitude);
    query.addQueryItem(QStringLiteral("mlon"), longitude);
    url.setQuery(query);
    // The query sets the marker; the fragment centres the page on it at zoom 16.
    url.setFragment(QStringLiteral("map=16/%1/%2").arg(latitude, longitude));
    return url;
}

QString MapsApp::title() {
    if (!DeviceSources::useReal()) {
        return kStandInTitle;
    }
    if (const auto handler = DesktopHandlers::defaultForScheme(QStringLiteral("geo"))) {
        // A handler without a name is offered under the web map's title.
        if (!handler->name.isEmpty()) {
            return handler->name;
        }
    }
    return kWebMapTitle;
}

bool MapsApp::openMapsWithItems(const QList<MapItem>& items, const LaunchOptions& options) {
    if (!DeviceSources::useReal()) {
        return UrlOpener::shared().openURL(urlForItems(items, options));
    }
    const QUrl geo = geoUrlForItems(items);
    // Once the "geo:" URL can be opened, its result is final; the web map is reached only when
    // that URL is invalid or cannot be opened. The launch options play no part on either of these
    // paths.
    if (geo.isValid() && UrlOpener::shared().canOpenURL(geo)) {
        return UrlOpener::shared().openURL(geo);
    }
    const QUrl web = webMapUrlForItems(items);
    return web.isValid() && UrlOpener::shared().openURL(web);
}
