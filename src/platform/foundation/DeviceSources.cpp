#include "DeviceSources.h"

#include <atomic>

namespace {
std::atomic<DeviceSourceKind> g_kind{DeviceSourceKind::Real};
}

DeviceSourceKind DeviceSources::kind() {
    return g_kind.load(std::memory_order_relaxed);
}

void DeviceSources::setKind(DeviceSourceKind kind) {
    g_kind.store(kind, std::memory_order_relaxed);
}

std::optional<DeviceSourceKind> DeviceSources::parse(const QString& text) {
    if (text == QLatin1String("real")) {
        return DeviceSourceKind::Real;
    }
    if (text == QLatin1String("synthetic")) {
        return DeviceSourceKind::Synthetic;
    }
    return std::nullopt;
}
