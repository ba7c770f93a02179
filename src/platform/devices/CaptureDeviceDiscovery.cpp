#include "CaptureDeviceDiscovery.h"

#include "DeviceSources.h"
#include "Dispatch.h"
#include "MultimediaBackend.h"
#include "MultimediaModule.h"
#include "SyntheticCamera.h"

#include <QCoreApplication>

namespace {

// Looks take a thread of their own rather than the pool's: a cold one holds it for seconds, and
// a small machine's pool has two.
dispatch::SerialQueue& lookQueue() {
    static dispatch::SerialQueue queue(QStringLiteral("capture.cameras"));
    static const bool finishedBeforeExit = [] {
        // A look still under way as the program ends would go on inside Qt Multimedia while
        // the libraries' statics are destroyed: the end waits for it instead.
        qAddPostRoutine([] { lookQueue().sync([] {}); });
        return true;
    }();
    (void)finishedBeforeExit;
    return queue;
}

} // namespace

void CaptureDeviceDiscovery::requestCameras(Completion completion) {
    const bool real = DeviceSources::useReal();
    MultimediaBackend* backend = real ? MultimediaModule::backend() : nullptr;
    if (backend) {
        backend->prepareCameraLook();
    }
    lookQueue().async([real, backend, completion = std::move(completion)] {
        if (backend) {
            backend->lookAtCameras();
        } else if (!real) {
            SyntheticCamera::waitForCameraLook();
        }
        if (completion) {
            dispatch::mainAsync(
                [completion] { completion(CaptureDevice::devices(CaptureMediaType::Video)); });
        }
    });
}

std::optional<QList<CaptureDevicePtr>> CaptureDeviceDiscovery::knownCameras() {
    if (DeviceSources::useReal()) {
        MultimediaBackend* backend = MultimediaModule::backend();
        if (backend && !backend->hasLookedAtCameras()) {
            return std::nullopt;
        }
    } else if (SyntheticCamera::isCameraLookHeld()) {
        return std::nullopt;
    }
    return CaptureDevice::devices(CaptureMediaType::Video);
}
