#include "CaptureDeviceDiscovery.h"

#include "DeviceSources.h"
#include "Dispatch.h"
#include "MultimediaBackend.h"
#include "MultimediaModule.h"
#include "SyntheticCamera.h"

void CaptureDeviceDiscovery::requestCameras(Completion completion) {
    const bool real = DeviceSources::useReal();
    MultimediaBackend* backend = real ? MultimediaModule::backend() : nullptr;
    if (backend) {
        backend->prepareCameraLook();
    }
    dispatch::globalAsync([real, backend, completion = std::move(completion)] {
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
