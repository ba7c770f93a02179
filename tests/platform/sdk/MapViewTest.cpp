// The map view given places off the globe (infinities, NaN, 1e308, past 90° or 180°), as a
// message or a server may hand it: it draws and comes back, keeps a centre it can show and
// draws nothing of what lies off the globe, while a place on it still gets its pin.
#include "MapView.h"

#include "MainLoopWatch.h"
#include "TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace testing_support;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const CLLocationCoordinate2D kShanghai{31.230416, 121.473701};

// The pin's red, somewhere in the box of a pin standing on the middle of the view.
bool pinStandsInTheMiddle(const QImage& shot) {
    const QPoint middle(shot.width() / 2, shot.height() / 2);
    for (int y = middle.y() - 30; y < middle.y(); ++y) {
        for (int x = middle.x() - 10; x <= middle.x() + 10; ++x) {
            const QColor colour = shot.pixelColor(x, y);
            if (colour.red() > 200 && colour.green() < 90 && colour.blue() < 120) {
                return true;
            }
        }
    }
    return false;
}

bool showsRoads(const QImage& shot) {
    for (int x = 0; x < shot.width(); ++x) {
        if (shot.pixelColor(x, shot.height() / 4) == Qt::white) {
            return true;
        }
    }
    return false;
}

struct Place {
    const char* name;
    CLLocationCoordinate2D coordinate;
};

const Place kOffTheGlobe[] = {
    {"longitude 1e308", {31.2, 1e308}}, {"longitude -1e308", {31.2, -1e308}},
    {"longitude inf", {31.2, kInf}},    {"latitude inf, longitude NaN", {kInf, kNaN}},
    {"latitude NaN", {kNaN, 121.4}},    {"latitude 90.5", {90.5, 121.4}},
    {"longitude 180.5", {31.2, 180.5}},
};

} // namespace

TEST(MapView, APlaceOffTheGlobeIsNeitherCentredNorDrawnAndTheMapComesBack) {
    MainLoopWatch watch(kPatienceMs);
    for (const Place& place : kOffTheGlobe) {
        SCOPED_TRACE(place.name);
        watch.doing(QStringLiteral("drawing a map given ") + QLatin1String(place.name));
        MapView map;
        map.resize(375, 600);
        map.setZoomLevel(16.5);
        map.setCenterCoordinate(kShanghai);
        map.setCenterCoordinate(place.coordinate);
        map.setRegion({place.coordinate, {0.0045, 0.0045}});
        map.addAnnotation({place.coordinate, {}, {}});
        map.setShowsUserLocation(true);
        CLLocation there;
        there.coordinate = place.coordinate;
        map.updateLocationData({there, CLHeading{kNaN, kInf}});
        EXPECT_EQ(map.centerCoordinate(), kShanghai);
        const QImage shot = map.grab().toImage();
        ASSERT_FALSE(shot.isNull());
        EXPECT_FALSE(pinStandsInTheMiddle(shot));
        processEvents();
    }
}

// The edges of the globe, where the map's projection is cut, at the zoom levels' ends: the roads
// are found in a bounded number of steps and drawn, and the pin still stands on its place.
TEST(MapView, PlacesAtTheEdgesOfTheGlobeAreDrawnWithTheirPinAtEveryZoom) {
    MainLoopWatch watch(kPatienceMs);
    const Place edges[] = {
        {"Shanghai", kShanghai},         {"north pole", {90, 0}},          {"south pole", {-90, 0}},
        {"antimeridian east", {0, 180}}, {"antimeridian west", {0, -180}}, {"far corner", {-90, -180}},
    };
    for (const Place& place : edges) {
        for (const double zoom : {3.0, 8.0, 16.5, 21.0}) {
            SCOPED_TRACE(
                QStringLiteral("%1 at zoom %2").arg(QLatin1String(place.name)).arg(zoom).toStdString());
            watch.doing(QStringLiteral("drawing %1 at zoom %2").arg(QLatin1String(place.name)).arg(zoom));
            MapView map;
            map.resize(375, 600);
            map.setZoomLevel(zoom);
            map.setCenterCoordinate(place.coordinate);
            map.addAnnotation({place.coordinate, {}, {}});
            EXPECT_EQ(map.centerCoordinate(), place.coordinate);
            const QImage shot = map.grab().toImage();
            ASSERT_FALSE(shot.isNull());
            EXPECT_TRUE(pinStandsInTheMiddle(shot));
            // Past zoom 17 the finest roads lie farther apart than the view is wide.
            EXPECT_TRUE(zoom > 17 || showsRoads(shot));
        }
    }
}
