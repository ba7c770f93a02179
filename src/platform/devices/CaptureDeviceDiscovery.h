#pragma once

#include "CaptureDevice.h"

#include <QList>

#include <functional>
#include <optional>

// The cameras, looked for without holding the main thread. A desktop's first look makes Qt
// Multimedia start GStreamer and its device monitor, seconds on a cold start: it runs on a
// thread of its own and the answer comes back to the main thread. After it, the cameras are
// known at once. The stand-ins answer on the next turn, unless a test holds their look back
// (SyntheticCamera).
class CaptureDeviceDiscovery {
public:
    using Completion = std::function<void(const QList<CaptureDevicePtr>& cameras)>;

    // Main thread. `completion` runs on the main thread, never inside this call, with the
    // cameras as CaptureDevice::devices lists them; it guards what it touches itself.
    static void requestCameras(Completion completion);
    // Starts a look that a device list asked for later will wait for off the main thread.
    static void prepare() { requestCameras({}); }
    // The cameras at once, when a look has answered; nothing while none has. Main thread.
    [[nodiscard]] static std::optional<QList<CaptureDevicePtr>> knownCameras();
};
