#pragma once

#include <QString>

#include <optional>

// Which devices and desktop services the process uses: the user's machine (microphone, camera,
// Pictures, handlers, position, notifications) or the scriptable stand-ins. The client picks the
// real ones unless `--devices synthetic` or the "devices" setting says otherwise; every test
// program starts with the stand-ins, and a test that exercises a real path asks for it.
enum class DeviceSourceKind { Real, Synthetic };

class DeviceSources {
public:
    [[nodiscard]] static DeviceSourceKind kind();
    [[nodiscard]] static bool useReal() { return kind() == DeviceSourceKind::Real; }
    static void setKind(DeviceSourceKind kind);

    // "real" or "synthetic"; nullopt for anything else.
    [[nodiscard]] static std::optional<DeviceSourceKind> parse(const QString& text);
};
