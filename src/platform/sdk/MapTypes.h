#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Degrees. The map SDK speaks BD-09 everywhere; positions from the device come in WGS-84.
struct CLLocationCoordinate2D {
    double latitude = 0;
    double longitude = 0;
    friend bool operator==(const CLLocationCoordinate2D&, const CLLocationCoordinate2D&) = default;
};

struct MapCoordinateSpan {
    double latitudeDelta = 0;
    double longitudeDelta = 0;
};

struct MapCoordinateRegion {
    CLLocationCoordinate2D center;
    MapCoordinateSpan span;
};

// A device position: where, how exactly, when.
struct CLLocation {
    CLLocationCoordinate2D coordinate;
    double horizontalAccuracy = 5;
    double course = -1;
    QDateTime timestamp;
};

// Degrees clockwise from north.
struct CLHeading {
    double magneticHeading = 0;
    double trueHeading = 0;
};

// Reverse-geocode data of a location.
struct MapReGeocode {
    QString city;
    QString address;
};

// What one-shot location answers: the position (BD-09) and, when asked, its reverse geocode.
struct MapLocationResult {
    CLLocation location;
    std::optional<MapReGeocode> rgcData;
};

struct MapLocationError {
    // 1: the machine has no source of positions; 2: the device does not let this app locate;
    // 4: no position in time; 5: network failure.
    int code = 0;
    QString text;
};

// A place of a reverse geocode or a search.
struct MapPoiInfo {
    QString uid;
    QString name;
    QString address;
    QString city;
    CLLocationCoordinate2D pt;
};

// The coordinate systems: the device's WGS-84 (also geo: handlers' and OpenStreetMap's), the
// national GCJ-02 (offset from WGS-84 by a few hundred metres inside China, none outside) and
// the map's BD-09 (a further offset of GCJ-02), with the published conversions. GCJ-02 has no
// closed inverse: its WGS-84 point is found by iteration, within a millimetre.
namespace map_coordinates {
// Finite, the latitude within ±90° and the longitude within ±180°: a point the map can show.
[[nodiscard]] bool isOnGlobe(const CLLocationCoordinate2D& c);
[[nodiscard]] CLLocationCoordinate2D wgs84ToGcj02(const CLLocationCoordinate2D& wgs);
[[nodiscard]] CLLocationCoordinate2D gcj02ToWgs84(const CLLocationCoordinate2D& gcj);
[[nodiscard]] CLLocationCoordinate2D gcj02ToBd09(const CLLocationCoordinate2D& gcj);
[[nodiscard]] CLLocationCoordinate2D bd09ToGcj02(const CLLocationCoordinate2D& bd);
[[nodiscard]] CLLocationCoordinate2D wgs84ToBd09(const CLLocationCoordinate2D& wgs);
// Metres between two points of one system.
[[nodiscard]] double distance(const CLLocationCoordinate2D& a, const CLLocationCoordinate2D& b);
} // namespace map_coordinates
