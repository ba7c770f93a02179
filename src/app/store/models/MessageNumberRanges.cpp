/*
 * Clears a message's out-of-range numbers in place; 0 lies in every range used, so a second
 * bound() changes nothing.
 */
#include "MessageNumberRanges.h"

#include "RVMessageItem.h"

namespace {

// NaN fails both comparisons, and so lies in no range.
bool within(double value, double lowest, double highest) {
    return value >= lowest && value <= highest;
}

} // namespace

bool MessageNumberRanges::isPlace(double latitude, double longitude) {
    return within(latitude, -kMaxLatitude, kMaxLatitude) && within(longitude, -kMaxLongitude, kMaxLongitude);
}

bool MessageNumberRanges::isDimension(double pixels) {
    return within(pixels, 0, kMaxDimension);
}

void MessageNumberRanges::bound(RVMessageItem& message) {
    // Both coordinates go together: latitude 91 with longitude 10 becomes 0, 0, since 0, 10 would
    // name a real but different spot.
    if (!isPlace(message.latitude, message.longitude)) {
        message.latitude = 0;
        message.longitude = 0;
    }
    if (message.filesize < 0 || message.filesize > kMaxFileBytes) {
        message.filesize = 0;
    }
    // Each side is judged alone: 70000 by 600 becomes 0 by 600.
    for (int* side : {&message.width, &message.height}) {
        if (!isDimension(*side)) {
            *side = 0;
        }
    }
    if (!within(message.duration, 0, kMaxDurationSeconds)) {
        message.duration = 0;
    }
    for (qint64* time : {&message.msgTime, &message.readTime}) {
        if (*time < 0 || *time > kMaxTimeSeconds) {
            *time = 0;
        }
    }
}
