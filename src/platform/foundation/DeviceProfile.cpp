#include "DeviceProfile.h"

#include <mutex>

namespace {
std::mutex g_mutex; // guards g_current
DeviceProfile g_current = DeviceProfile::iPhoneX();
} // namespace

DeviceProfile DeviceProfile::iPhoneX() {
    DeviceProfile p;
    p.name = QStringLiteral("x");
    return p;
}

DeviceProfile DeviceProfile::iPhone8() {
    DeviceProfile p;
    p.name = QStringLiteral("8");
    p.screenHeight = 667;
    p.scale = 2.0;
    p.hasNotch = false;
    p.statusBarHeight = 20;
    p.homeIndicatorHeight = 0;
    return p;
}

DeviceProfile DeviceProfile::named(const QString& name) {
    return name == QLatin1String("8") ? iPhone8() : iPhoneX();
}

const DeviceProfile& DeviceProfile::current() {
    std::lock_guard lock(g_mutex);
    return g_current;
}

void DeviceProfile::setCurrent(const DeviceProfile& profile) {
    std::lock_guard lock(g_mutex);
    g_current = profile;
}
