// Where the device's position comes from with the machine's own sources: the system's source
// when it has one, none when it has none; the NMEA replay only for a chosen track.
#include "Clock.h"
#include "DeviceSources.h"
#include "LocationReplay.h"
#include "MapLocationManager.h"
#include "TestSupport.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace testing_support;

TEST(DevicePosition, WithoutASystemSourceTheRealDevicesHaveNoPositionAndAChosenTrackIsReplayed) {
    // No system bus, so no GeoClue: the machine has no source. Set before anything reaches the
    // bus; CTest runs every case in a process of its own.
    TempHome home;
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", QByteArray("unix:path=") + home.path().toLocal8Bit() + "/no-bus");
    DeviceSources::setKind(DeviceSourceKind::Real);
    LocationReplay& position = LocationReplay::shared();
    QSignalSpy unavailable(&position, &LocationReplay::positionUnavailable);
    position.start();
    EXPECT_TRUE(position.unavailable());
    EXPECT_EQ(unavailable.size(), 1);
    processEvents(20);
    EXPECT_FALSE(position.lastFix().has_value()) << "no replayed track stands in for the user's position";

    { // Asking for the position is answered at once, not after the locating timeout.
        VirtualTimeScope time;
        MapLocationManager manager;
        std::optional<MapLocationError> error;
        bool answered = false;
        manager.requestLocationWithReGeocode(true, true, [&](const auto& location, const auto& failure) {
            answered = true;
            EXPECT_FALSE(location.has_value());
            error = failure;
        });
        EXPECT_FALSE(answered); // never inside the call
        processEvents();
        ASSERT_TRUE(answered);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->code, MapLocationManager::kErrorNoSource);
        Clock::advance(manager.locationTimeout() + 1);
    }

    // A track a test chooses is replayed whatever the machine has.
    const QString track = home.path() + "/beijing.nmea";
    QFile file(track);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("$GPRMC,080000.00,A,3954.2400,N,11623.8400,E,0.0,0.0,131226,,,A*55\r\n"
               "$GPRMC,080001.00,A,3954.2400,N,11623.8400,E,0.0,0.0,131226,,,A*54\r\n");
    file.close();
    position.setTrackFile(track);
    EXPECT_FALSE(position.unavailable());
    ASSERT_TRUE(waitFor([&] { return position.lastFix().has_value(); }));
    EXPECT_FALSE(position.usesSystemSource());
    EXPECT_NEAR(position.lastFix()->coordinate.latitude, 39.904, 0.01);
    position.setTrackFile({});
    DeviceSources::setKind(DeviceSourceKind::Synthetic);
}

TEST(DevicePosition, TheStandInsReplayTheDemoWalk) {
    TempHome home;
    DeviceSources::setKind(DeviceSourceKind::Synthetic);
    LocationReplay& position = LocationReplay::shared();
    position.start();
    EXPECT_FALSE(position.unavailable());
    ASSERT_TRUE(waitFor([&] { return position.lastFix().has_value(); }));
    EXPECT_NEAR(position.lastFix()->coordinate.latitude, 31.2304, 0.01) << "the demo walk in Shanghai";
    EXPECT_NEAR(position.lastFix()->coordinate.longitude, 121.4737, 0.01);
}
