#include "LocationReplay.h"

#include "DeviceSources.h"
#include "Log.h"
#include "Paths.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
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

bool systemBusHasGeoClue() {
    const QString service = QStringLiteral("org.freedesktop.GeoClue2");
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected() || !bus.interface()) {
        return false;
    }
    if (bus.interface()->isServiceRegistered(service).value()) {
        return true;
    }
    const QDBusReply<QStringList> activatable = bus.interface()->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(service);
}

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
    dropSystemSource();
    m_source.reset();
    m_lastFix.reset();
    start();
}

void LocationReplay::start() {
    if (m_source || m_system) {
        return;
    }
    // A track a test or demo chose is replayed whatever the machine has.
    if (m_trackFile.isEmpty() && DeviceSources::useReal() && startSystemSource()) {
        return;
    }
    startReplay();
}

bool LocationReplay::startSystemSource() {
    // QtPositioning's GeoClue source says nothing when the service is not there: ask the bus.
    if (!systemBusHasGeoClue()) {
        return false;
    }
    m_system.reset(QGeoPositionInfoSource::createDefaultSource(nullptr));
    if (!m_system) {
        return false;
    }
    connect(m_system.get(), &QGeoPositionInfoSource::positionUpdated, this, &LocationReplay::onPosition);
    connect(
        m_system.get(), &QGeoPositionInfoSource::errorOccurred, this,
        [this](QGeoPositionInfoSource::Error error) {
            // A machine without a source fails at once; a source that has given fixes, or is
            // only slow to find one, is kept (the locating timeout answers for it).
            if (error == QGeoPositionInfoSource::UpdateTimeoutError || m_lastFix) {
                return;
            }
            logWarning(
                QStringLiteral("position: no system source (error %1); replaying the track").arg(int(error)));
            // The source is inside its own signal: it goes once the call returns.
            m_system.release()->deleteLater();
            startReplay();
        });
    m_system->startUpdates();
    if (m_system && m_system->error() != QGeoPositionInfoSource::NoError) {
        dropSystemSource();
        return false;
    }
    return m_system != nullptr;
}

void LocationReplay::dropSystemSource() {
    if (m_system) {
        m_system->disconnect(this);
        m_system->stopUpdates();
        m_system.release()->deleteLater();
    }
}

void LocationReplay::startReplay() {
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
