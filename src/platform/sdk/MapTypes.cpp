/*
 * Converts points between the three coordinate systems and measures distances, with pure functions
 * that share nothing but constants. GCJ-02 is the middle step: a WGS-84 point gets its offset from
 * wgs84ToGcj02, and gcj02ToBd09 then adds the map's own shift. The way back from GCJ-02 to WGS-84
 * runs the forward conversion repeatedly, so a change to the forward formula carries over to the
 * inverse by itself.
 */
#include "MapTypes.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979324;
constexpr double kXPi = kPi * 3000.0 / 180.0;
constexpr double kA = 6378245.0;
constexpr double kEE = 0.00669342162296594323;

double transformLat(double x, double y) {
    double ret = -100.0 + 2.0 * x + 3.0 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * std::sqrt(std::abs(x));
    ret += (20.0 * std::sin(6.0 * x * kPi) + 20.0 * std::sin(2.0 * x * kPi)) * 2.0 / 3.0;
    ret += (20.0 * std::sin(y * kPi) + 40.0 * std::sin(y / 3.0 * kPi)) * 2.0 / 3.0;
    ret += (160.0 * std::sin(y / 12.0 * kPi) + 320 * std::sin(y * kPi / 30.0)) * 2.0 / 3.0;
    return ret;
}

double transformLng(double x, double y) {
    double ret = 300.0 + x + 2.0 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * std::sqrt(std::abs(x));
    ret += (20.0 * std::sin(6.0 * x * kPi) + 20.0 * std::sin(2.0 * x * kPi)) * 2.0 / 3.0;
    ret += (20.0 * std::sin(x * kPi) + 40.0 * std::sin(x / 3.0 * kPi)) * 2.0 / 3.0;
    ret += (150.0 * std::sin(x / 12.0 * kPi) + 300.0 * std::sin(x / 30.0 * kPi)) * 2.0 / 3.0;
    return ret;
}

// A plain latitude and longitude box, not the border, so points of neighbouring countries inside
// it are shifted too. NaN fails all four comparisons and counts as inside.
bool outsideChina(const CLLocationCoordinate2D& c) {
    return c.longitude < 72.004 || c.longitude > 137.8347 || c.latitude < 0.8293 || c.latitude > 55.8271;
}

} // namespace

namespace map_coordinates {

bool isOnGlobe(const CLLocationCoordinate2D& c) {
    // NaN fails both comparisons.
    return std::abs(c.latitude) <= 90 && std::abs(c.longitude) <= 180;
}

CLLocationCoordinate2D wgs84ToGcj02(const CLLocationCoordinate2D& wgs) {
    if (outsideChina(wgs)) {
        return wgs;
    }
    double dLat = transformLat(wgs.longitude - 105.0, wgs.latitude - 35.0);
    double dLng = transformLng(wgs.longitude - 105.0, wgs.latitude - 35.0);
    const double radLat = wgs.latitude / 180.0 * kPi;
    double magic = std::sin(radLat);
    magic = 1 - kEE * magic * magic;
    const double sqrtMagic = std::sqrt(magic);
    // Until here dLat and dLng are metres. Each is divided by the length of one degree on the
    // ellipsoid at this latitude, so 111 metres north become about 0.001°. Longitude also needs
    // the cosine, as its degrees shrink towards the poles.
    dLat = (dLat * 180.0) / ((kA * (1 - kEE)) / (magic * sqrtMagic) * kPi);
    dLng = (dLng * 180.0) / (kA / sqrtMagic * std::cos(radLat) * kPi);
    return {wgs.latitude + dLat, wgs.longitude + dLng};
}

CLLocationCoordinate2D gcj02ToWgs84(const CLLocationCoordinate2D& gcj) {
    if (outsideChina(gcj)) {
        return gcj;
    }
    // The offset changes slowly with the position, so stepping back by the error converges in a
    // few rounds.
    CLLocationCoordinate2D wgs = gcj;
    // The cap ends the loop for input that cannot converge: with NaN the test below stays false
    // and all 30 rounds run.
    for (int round = 0; round < 30; ++round) {
        const CLLocationCoordinate2D there = wgs84ToGcj02(wgs);
        const double dLat = there.latitude - gcj.latitude;
        const double dLng = there.longitude - gcj.longitude;
        wgs.latitude -= dLat;
        wgs.longitude -= dLng;
        // 1e-10 of a degree is about a hundredth of a millimetre on the ground.
        if (std::abs(dLat) < 1e-10 && std::abs(dLng) < 1e-10) {
            break;
        }
    }
    return wgs;
}

CLLocationCoordinate2D bd09ToGcj02(const CLLocationCoordinate2D& bd) {
    // The constant shift comes off first. The small radius and angle corrections are then computed
    // from this shifted point, not from the unknown GCJ-02 one, so a round trip through
    // gcj02ToBd09 is close but not exact.
    const double x = bd.longitude - 0.0065;
    const double y = bd.latitude - 0.006;
    const double z = std::sqrt(x * x + y * y) - 0.00002 * std::sin(y * kXPi);
    const double theta = std::atan2(y, x) - 0.000003 * std::cos(x * kXPi);
    return {z * std::sin(theta), z * std::cos(theta)};
}

CLLocationCoordinate2D gcj02ToBd09(const CLLocationCoordinate2D& gcj) {
    const double x = gcj.longitude;
    const double y = gcj.latitude;
    const double z = std::sqrt(x * x + y * y) + 0.00002 * std::sin(y * kXPi);
    const double theta = std::atan2(y, x) + 0.000003 * std::cos(x * kXPi);
    return {z * std::sin(theta) + 0.006, z * std::cos(theta) + 0.0065};
}

CLLocationCoordinate2D wgs84ToBd09(const CLLocationCoordinate2D& wgs) {
    return gcj02ToBd09(wgs84ToGcj02(wgs));
}

double distance(const CLLocationCoordinate2D& a, const CLLocationCoordinate2D& b) {
    constexpr double kEarthRadius = 6371000.0;
    const double lat1 = a.latitude * kPi / 180;
    const double lat2 = b.latitude * kPi / 180;
    const double dLat = lat2 - lat1;
    const double dLng = (b.longitude - a.longitude) * kPi / 180;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(lat1) * std::cos(lat2) * std::sin(dLng / 2) * std::sin(dLng / 2);
    // Rounding can push h just above 1 for points on opposite sides of the globe, and asin would
    // then return NaN.
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

} // namespace map_coordinates
