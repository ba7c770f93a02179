// The conversions between the map coordinate systems of China, against published points.
#include "MapTypes.h"
#include "MapsApp.h"

#include <gtest/gtest.h>

using namespace map_coordinates;

namespace {

// The same spot in two coordinate systems, each as latitude, then longitude. The tests take either
// side as input and the other as the expected answer, so a new row is checked in both directions.
struct KnownPoint {
    const char* place;
    CLLocationCoordinate2D wgs;
    CLLocationCoordinate2D gcj;
};

// Published WGS-84 / GCJ-02 pairs.
const KnownPoint kKnownPoints[] = {
    {"Shanghai", {31.1774276, 121.5272106}, {31.17530398364597, 121.531541859215}},
    {"Shenzhen", {22.543847, 113.912316}, {22.540796131694766, 113.9171764808363}},
    {"Beijing", {39.911954, 116.377817}, {39.91334545536069, 116.38404722455657}},
};

TEST(MapCoordinates, KnownPointsConvertBothWaysWithinAMetre) {
    for (const KnownPoint& point : kKnownPoints) {
        SCOPED_TRACE(point.place);
        // The bound is 0.01, far tighter than the metre in the test's name.
        EXPECT_LT(distance(wgs84ToGcj02(point.wgs), point.gcj), 0.01);
        EXPECT_LT(distance(gcj02ToWgs84(point.gcj), point.wgs), 0.01);
        // The offset being mended is hundreds of metres.
        EXPECT_GT(distance(point.gcj, point.wgs), 300);
    }
}

TEST(MapCoordinates, Bd09GoesToGcj02AndBack) {
    // BD-09 adds a fixed shift of 0.006 in latitude and 0.0065 in longitude. Taking it off this
    // point leaves the origin, where the rest of the formula vanishes too.
    EXPECT_NEAR(bd09ToGcj02({0.006, 0.0065}).latitude, 0, 1e-12);
    EXPECT_NEAR(bd09ToGcj02({0.006, 0.0065}).longitude, 0, 1e-12);
    for (const KnownPoint& point : kKnownPoints) {
        SCOPED_TRACE(point.place);
        const CLLocationCoordinate2D bd = gcj02ToBd09(point.gcj);
        EXPECT_GT(distance(bd, point.gcj), 300); // BD-09 is offset again
        // Two inverse conversions run one after the other here, so the bound is 1.0 instead of
        // 0.01.
        EXPECT_LT(distance(gcj02ToWgs84(bd09ToGcj02(bd)), point.wgs), 1.0);
    }
}

TEST(MapCoordinates, PointsOutsideChinaAreNotOffset) {
    // The latitude alone would fit China; it is the longitude that puts the point outside.
    const CLLocationCoordinate2D paris{48.8584, 2.2945};
    EXPECT_EQ(wgs84ToGcj02(paris), paris);
    EXPECT_EQ(gcj02ToWgs84(paris), paris);
}

TEST(MapCoordinates, TheSystemMapsHandOffIsInWgs84) {
    // The Shanghai point, given as the system maps take it (GCJ-02).
    const QList<MapItem> route{MapItem::mapItemForCurrentLocation(),
                               MapItem{false, kKnownPoints[0].gcj, "浦东"}};
    const QString geo = MapsApp::geoUrlForItems(route).toString();
    // The GCJ-02 input 31.175304,121.531542 must come out as the WGS-84 31.1774276,121.5272106,
    // rounded to six decimals. Without the conversion the URL would start with the input's digits.
    EXPECT_TRUE(geo.startsWith("geo:31.177428,121.527211?q=31.177428,121.527211(")) << geo.toStdString();
    const QString web = MapsApp::webMapUrlForItems(route).toString();
    EXPECT_TRUE(web.contains("mlat=31.177428&mlon=121.527211")) << web.toStdString();
}

} // namespace
