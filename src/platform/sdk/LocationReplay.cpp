#include "LocationReplay.h"

#include "Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QGeoPositionInfo>
#include <QNmeaPositionInfoSource>

namespace {

// A slow walk east along Nanjing Road by People's Square, one fix a second.
const char kDemoTrack[] = "$GPRMC,080000.00,A,3113.8240,N,12128.4220,E,0.5,90.0,131226,,,A*6D\r\n"
                          "$GPRMC,080001.00,A,3113.8240,N,12128.4230,E,0.5,90.0,131226,,,A*6D\r\n"
                          "$GPRMC,080002.00,A,3113.8241,N,12128.4240,E,0.5,90.0,131226,,,A*68\r\n"
                          "$GPRMC,080003.00,A,3113.8241,N,12128.4250,E,0.5,90.0,131226,,,A*68\r\n"
                          "$GPRMC,080004.00,A,3113.8242,N,12128.4260,E,0.5,90.0,131226,,,A*6F\r\n";

} // namespace

LocationReplay& LocationReplay::shared() {
    static LocationReplay* replay = new LocationReplay();
    return *replay;
}

QString LocationReplay::defaultTrackFile() {
    const QString own = Paths::home() + QStringLiteral("/Location/track.nmea");
    if (QFileInfo(own).isFile()) {
        return own;
    }
    const QString demo = Paths::tmp() + QStringLiteral("/demo-track.nmea");
    QFile file(demo);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(kDemoTrack);
    }
    return demo;
}

void LocationReplay::setTrackFile(const QString& path) {
    m_trackFile = path;
    m_source.reset();
    m_lastFix.reset();
    start();
}

void LocationReplay::start() {
    if (m_source) {
        return;
    }
    auto* file = new QFile(m_trackFile.isEmpty() ? defaultTrackFile() : m_trackFile);
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        return;
    }
    m_source = std::make_unique<QNmeaPositionInfoSource>(QNmeaPositionInfoSource::SimulationMode);
    file->setParent(m_source.get());
    m_source->setDevice(file);
    connect(m_source.get(), &QGeoPositionInfoSource::positionUpdated, this, &LocationReplay::onPosition);
    m_source->startUpdates();
}

void LocationReplay::onPosition(const QGeoPositionInfo& info) {
    if (!info.isValid()) {
        return;
    }
    CLLocation fix;
    fix.coordinate = {info.coordinate().latitude(), info.coordinate().longitude()};
    fix.timestamp = info.timestamp();
    if (info.hasAttribute(QGeoPositionInfo::Direction)) {
        fix.course = info.attribute(QGeoPositionInfo::Direction);
    }
    m_lastFix = fix;
    emit positionUpdated(fix);
}

void LocationReplay::setHeading(double degrees) {
    m_heading = {degrees, degrees};
    emit headingUpdated(m_heading);
}
