#include "LocationReplay.h"

#include "DeviceSources.h"
#include "Log.h"
#include "Paths.h"
#include "PositionSources.h"
#include "ProgramModule.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QFile>
#include <QFileInfo>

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

// Without the module there is no position (the loader logs why, once).
PositionSources* positionSources() {
    return program_module::open<PositionSources>(QStringLiteral("lanxu_positioning"));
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
    m_unavailable = false;
    start();
}

void LocationReplay::start() {
    if (m_source || m_system) {
        return;
    }
    // A track a test or demo chose is replayed whatever the machine has; on the user's machine a
    // position is the system's or none.
    if (m_trackFile.isEmpty() && DeviceSources::useReal()) {
        if (startSystemSource()) {
            m_unavailable = false;
        } else {
            becomeUnavailable(QStringLiteral("no system source"));
        }
        return;
    }
    m_unavailable = false;
    startReplay();
}

void LocationReplay::becomeUnavailable(const QString& why) {
    if (!m_unavailable) {
        logWarning(QStringLiteral("position: %1; the position is not available").arg(why));
    }
    m_unavailable = true;
    emit positionUnavailable();
}

bool LocationReplay::startSystemSource() {
    // QtPositioning's GeoClue source says nothing when the service is not there: ask the bus.
    PositionSources* sources = systemBusHasGeoClue() ? positionSources() : nullptr;
    if (!sources) {
        return false;
    }
    m_system = sources->systemFeed([this](const CLLocation& fix) { onFix(fix); },
                                   [this](PositionFeed::Error error) { onSystemError(error); });
    if (!m_system) {
        return false;
    }
    m_system->startUpdates();
    if (m_system && m_system->error() != PositionFeed::Error::None) {
        dropSystemSource();
        return false;
    }
    return m_system != nullptr;
}

void LocationReplay::onSystemError(PositionFeed::Error error) {
    // A machine without a source fails at once; a source that has given fixes, or is only slow to
    // find one, is kept (the locating timeout answers for it).
    if (error == PositionFeed::Error::UpdateTimeout || m_lastFix) {
        return;
    }
    // The feed is inside its own handler: it goes once the call returns.
    m_system.release()->deleteLater();
    becomeUnavailable(QStringLiteral("the system source failed (error %1)").arg(int(error)));
}

void LocationReplay::dropSystemSource() {
    if (m_system) {
        m_system->stopUpdates();
        m_system.release()->deleteLater();
    }
}

void LocationReplay::startReplay() {
    PositionSources* sources = positionSources();
    if (m_source || !sources) {
        return;
    }
    auto file = std::make_unique<QFile>(m_trackFile.isEmpty() ? defaultTrackFile() : m_trackFile);
    if (!file->open(QIODevice::ReadOnly)) {
        return;
    }
    m_source = sources->replayFeed(std::move(file), [this](const CLLocation& fix) { onFix(fix); });
    if (m_source) {
        m_source->startUpdates();
    }
}

void LocationReplay::onFix(const CLLocation& wgs84) {
    m_lastFix = wgs84;
    emit positionUpdated(wgs84);
}

void LocationReplay::setHeading(double degrees) {
    m_heading = {degrees, degrees};
    emit headingUpdated(m_heading);
}
