#pragma once

#include "MapTypes.h"

#include <QObject>

#include <functional>
#include <memory>

class QIODevice;

// The interface of the positioning module (liblanxu_positioning.so: Qt Positioning), which the
// program opens when the device's position is first asked for (LocationReplay). Both sides are
// built from this header; the module uses the plain types of MapTypes.h only. Main thread only.

// One source of fixes. A QObject, so that a handler may let its own feed go with deleteLater.
class PositionFeed : public QObject {
public:
    // Numbered as Qt Positioning numbers its errors.
    enum class Error { Access = 0, Closed = 1, UnknownSource = 2, None = 3, UpdateTimeout = 4 };
    using FixHandler = std::function<void(const CLLocation& wgs84)>;
    using ErrorHandler = std::function<void(Error error)>;

    virtual void startUpdates() = 0;
    // No handler is called after it.
    virtual void stopUpdates() = 0;
    [[nodiscard]] virtual Error error() const = 0;
};

// The module's calls. Each feed is made stopped; its handlers get only valid fixes.
class PositionSources {
public:
    // The system's own source (GeoClue), or nullptr when the machine has none.
    virtual std::unique_ptr<PositionFeed> systemFeed(PositionFeed::FixHandler onFix,
                                                     PositionFeed::ErrorHandler onError) = 0;
    // An NMEA track replayed at the pace of its times, read from the open device it takes.
    virtual std::unique_ptr<PositionFeed> replayFeed(std::unique_ptr<QIODevice> track,
                                                     PositionFeed::FixHandler onFix) = 0;

protected:
    ~PositionSources() = default; // the module's one object lives as long as the process
};
