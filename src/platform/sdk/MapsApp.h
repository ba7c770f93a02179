#pragma once

#include "MapTypes.h"

#include <QList>
#include <QString>
#include <QUrl>

// The system Maps app: a place (GCJ-02, the system's own map system) or the current location,
// and the hand-off of a route between them through the URL opener. With the real device sources
// the destination goes to the desktop's "geo:" handler when one is registered, else to a web map
// in the browser, both in WGS-84; with the stand-ins it goes out as a "maps://" URL in GCJ-02.
struct MapItem {
    bool isCurrentLocation = false;
    CLLocationCoordinate2D coordinate;
    QString name;

    [[nodiscard]] static MapItem mapItemForCurrentLocation() { return MapItem{true, {}, {}}; }
};

class MapsApp {
public:
    struct LaunchOptions {
        bool directionsModeDriving = false;
        bool showsTraffic = false;
    };
    inline static const QString kStandInTitle = QStringLiteral("苹果地图");
    inline static const QString kWebMapTitle = QStringLiteral("网页地图（OpenStreetMap）");
    // What the user is offered: the name of the desktop's "geo:" handler, else the web map.
    [[nodiscard]] static QString title();
    // The URL the system opens for a route from the first item to the last.
    [[nodiscard]] static QUrl urlForItems(const QList<MapItem>& items, const LaunchOptions& options);
    // The destination (the last item) as a "geo:" URL, and as a web map address.
    [[nodiscard]] static QUrl geoUrlForItems(const QList<MapItem>& items);
    [[nodiscard]] static QUrl webMapUrlForItems(const QList<MapItem>& items);
    static bool openMapsWithItems(const QList<MapItem>& items, const LaunchOptions& options);
};
