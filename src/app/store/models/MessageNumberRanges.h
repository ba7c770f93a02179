#pragma once

#include <QtGlobal>

struct RVMessageItem;

// The ranges a message's numbers are held to before a screen or a loop uses them: they come from
// a peer's message, and a loop stepping over a coordinate of 1e308 or a bubble laid out for a
// width of 2^31 never ends. A number out of its range is unknown and reads as 0, which every
// screen already shows as not given: no place on the map, "未知大小", a bubble of the default
// size, a voice of 1'', a time row of 1970.
class MessageNumberRanges {
public:
    static constexpr double kMaxLatitude = 90;
    static constexpr double kMaxLongitude = 180;
    // Far past any file a phone sends, and far from where a sum of sizes would overflow.
    static constexpr qint64 kMaxFileBytes = qint64(1) << 40;
    // A side of a picture or video, in pixels: the largest a JPEG can have.
    static constexpr int kMaxDimension = 65535;
    static constexpr double kMaxDurationSeconds = 24 * 60 * 60;
    // Times in seconds since 1970, up to the end of year 9999: the last second a date is written
    // with four digits, and far from where a difference of two times would overflow.
    static constexpr qint64 kMaxTimeSeconds = 253402300799;

    // Both are finite and inside their ranges; a place needs both, so a message with one out of
    // range has no place.
    [[nodiscard]] static bool isPlace(double latitude, double longitude);
    // A side of a picture or video in pixels, 0 (unknown) included; a message's content may state
    // its picture's size too.
    [[nodiscard]] static bool isDimension(double pixels);
    // Sets every number of the message that lies out of its range to 0.
    static void bound(RVMessageItem& message);
};
