#pragma once

#include "MapTypes.h"

#include <QList>
#include <QString>
#include <QUrl>

// The system Maps app: a place (GCJ-02, the system's own map system) or the current location,
// and the hand-off of a route between them, which goes out as a "maps://" URL through the URL
// opener.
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
    // The URL the system opens for a route from the first item to the last.
    [[nodiscard]] static QUrl urlForItems(const QList<MapItem>& items, const LaunchOptions& options);
    static bool openMapsWithItems(const QList<MapItem>& items, const LaunchOptions& options);
};
