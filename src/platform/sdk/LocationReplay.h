#pragma once

#include "MapTypes.h"
#include "PositionSources.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// The device's position: with the real devices, the system's own source (GeoClue, through
// QGeoPositionInfoSource::createDefaultSource) and nothing else, so a position is the user's own
// or absent; a machine without one (no GeoClue, no system bus) has no position. With the
// stand-ins, and wherever a test chose a track, an NMEA track replayed by QtPositioning (the track
// file Location/track.nmea under the home, else the built-in demo walk around People's Square in
// Shanghai).
// The compass heading is one that tests and demos set. Positions are WGS-84 as a receiver gives
// them. Qt Positioning is reached through the positioning module, opened by the first start;
// without it there is no position. Main thread only.
class LocationReplay : public QObject {
    Q_OBJECT
public:
    static LocationReplay& shared();

    // Starts replaying (once); the first fix comes shortly after.
    void start();
    // Replays this track from its start instead (tests); empty path: the default track.
    void setTrackFile(const QString& path);
    [[nodiscard]] std::optional<CLLocation> lastFix() const { return m_lastFix; }
    [[nodiscard]] const CLHeading& heading() const { return m_heading; }
    void setHeading(double degrees);
    [[nodiscard]] static QString defaultTrackFile();
    // Whether the positions come from the system's source rather than a replay.
    [[nodiscard]] bool usesSystemSource() const { return m_system != nullptr; }
    // Set once start() found that the machine has no source of positions.
    [[nodiscard]] bool unavailable() const { return m_unavailable; }

signals:
    void positionUpdated(const CLLocation& wgs84);
    // The machine turned out to have no source: no position will come.
    void positionUnavailable();
    void headingUpdated(const CLHeading& heading);

private:
    LocationReplay() = default;
    void onFix(const CLLocation& wgs84);
    void onSystemError(PositionFeed::Error error);
    bool startSystemSource();
    void startReplay();
    void dropSystemSource();
    void becomeUnavailable(const QString& why);

    std::unique_ptr<PositionFeed> m_system;
    std::unique_ptr<PositionFeed> m_source;
    QString m_trackFile;
    std::optional<CLLocation> m_lastFix;
    CLHeading m_heading;
    bool m_unavailable = false;
};
