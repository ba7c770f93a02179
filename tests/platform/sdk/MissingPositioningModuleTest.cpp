// The device's position on a machine where the positioning module cannot be opened. This
// program does not link Qt Positioning, and loads a Qt Positioning that has none of its calls
// before anything asks for the module: the module then fails to open as it would beside an
// unfit Qt Positioning. The loader keeps that answer for the whole process.
#include "Clock.h"
#include "LocationReplay.h"
#include "MapLocationManager.h"
#include "Permissions.h"

#include "TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace testing_support;

namespace {

TEST(MissingPositioningModule, ThereIsNoPositionALocatingRequestTimesOutAndTheReasonIsLoggedOnce) {
    CapturedLog log;
    TempHome home;
    ASSERT_NE(dlopen(UNFIT_QT_POSITIONING, RTLD_NOW | RTLD_LOCAL), nullptr) << dlerror();
    VirtualTimeScope time;

    // The track is there; nothing can replay it.
    const QString track = home.path() + QStringLiteral("/beijing.nmea");
    QFile file(track);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("$GPRMC,080000.00,A,3954.2400,N,11623.8400,E,0.0,0.0,131226,,,A*55\r\n");
    file.close();
    LocationReplay& position = LocationReplay::shared();
    position.setTrackFile(track);
    position.start();
    processEvents();
    EXPECT_FALSE(position.lastFix().has_value());
    EXPECT_FALSE(position.usesSystemSource());

    Permissions::shared().setStatus(PermissionKind::Location, AuthorizationStatus::Authorized);
    MapLocationManager manager;
    manager.setLocationTimeout(5);
    bool answered = false;
    std::optional<MapLocationError> failure;
    manager.requestLocationWithReGeocode(
        false, false,
        [&](const std::optional<MapLocationResult>& result, const std::optional<MapLocationError>& error) {
            answered = true;
            EXPECT_FALSE(result.has_value());
            failure = error;
        });
    Clock::advance(6);
    processEvents();
    ASSERT_TRUE(answered);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->code, MapLocationManager::kErrorTimeout);

    int moduleLines = 0;
    for (const QString& line : log.lines()) {
        moduleLines += line.contains(QLatin1String("lanxu_positioning")) ? 1 : 0;
    }
    EXPECT_EQ(moduleLines, 1) << log.lines().join(QLatin1Char('\n')).toStdString();
    Permissions::shared().reset();
}

} // namespace
