#pragma once

#include "DeviceProfile.h"

#include <ostream>

// A phone as GoogleTest prints a parameter: CTest's name of a case holds what is printed, which
// would otherwise be the profile's bytes, a pointer among them, new in every build.
inline void PrintTo(const DeviceProfile& profile, std::ostream* out) {
    *out << (profile.screenHeight == 812 ? "iPhoneX" : "iPhone8");
}
