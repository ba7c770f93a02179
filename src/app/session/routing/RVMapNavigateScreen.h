#pragma once

#include <QString>

// The location screen of a location bubble: it implements this and registers as
// "RVMapNavigateController".
class RVMapNavigateScreen {
public:
    virtual ~RVMapNavigateScreen() = default;
    // BD-09 degrees.
    virtual void setBd09Coordinate(double latitude, double longitude) = 0;
    // The place name; the screen shows "[位置]" for an empty one.
    virtual void setMapTitle(const QString& title) = 0;
    virtual void setAddress(const QString& address) = 0;
};
