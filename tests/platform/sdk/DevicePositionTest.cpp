// Where the device's position comes from with the machine's own sources: the system's source
// when it has one, the NMEA replay when it has none or a track was chosen.
#include "DeviceSources.h"
#include "LocationReplay.h"
#include "TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace testing_support;

TEST(DevicePosition, WithoutASystemSourceTheRealDevicesReplayTheTrackAndAChosenTrackWins) {
    // No system bus, so no GeoClue: the machine has no source. Set before anything reaches the
    // bus; CTest runs every case in a process of its own.
    TempHome home;
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", QByteArray("unix:path=") + home.path().toLocal8Bit() + "/no-bus");
    DeviceSources::setKind(DeviceSourceKind::Real);
    LocationReplay& position = LocationReplay::shared();
    position.start();
    ASSERT_TRUE(waitFor([&] { return position.lastFix().has_value(); }, 15000));
    EXPECT_FALSE(position.usesSystemSource());
    EXPECT_NEAR(position.lastFix()->coordinate.latitude, 31.2304, 0.01) << "the demo walk in Shanghai";
    EXPECT_NEAR(position.lastFix()->coordinate.longitude, 121.4737, 0.01);

    const QString track = home.path() + "/beijing.nmea";
    QFile file(track);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("$GPRMC,080000.00,A,3954.2400,N,11623.8400,E,0.0,0.0,131226,,,A*55\r\n"
               "$GPRMC,080001.00,A,3954.2400,N,11623.8400,E,0.0,0.0,131226,,,A*54\r\n");
    file.close();
    position.setTrackFile(track);
    ASSERT_TRUE(waitFor([&] { return position.lastFix().has_value(); }, 15000));
    EXPECT_FALSE(position.usesSystemSource());
    EXPECT_NEAR(position.lastFix()->coordinate.latitude, 39.904, 0.01);
    position.setTrackFile({});
    DeviceSources::setKind(DeviceSourceKind::Synthetic);
}
