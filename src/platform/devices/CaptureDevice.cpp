/*
 * Finds the capture devices and keeps the settings that callers change on them. devices() chooses
 * between the machine's own hardware and the synthetic set, and in both cases hands out shared
 * objects that live as long as the process, so separate callers see the same zoom, focus and
 * torch. Settings are guarded by a mutex per device, while the table of live devices has its own.
 * A torch change takes effect only between lockForConfiguration and unlockForConfiguration.
 */
#include "CaptureDevice.h"

#include "DeviceSources.h"
#include "LiveMicrophone.h"
#include "MultimediaBackend.h"
#include "MultimediaModule.h"
#include "Permissions.h"
#include "SyntheticCamera.h"

#include <algorithm>
#include <map>

CaptureDevice::CaptureDevice(CaptureMediaType type, CaptureDevicePosition position, QByteArray systemId)
    : m_type(type), m_position(position), m_systemId(std::move(systemId)) {}

QList<CaptureDevicePtr> CaptureDevice::liveDevices(CaptureMediaType type) {
    // One object per device and facing for the whole process, so settings stick while it is there.
    static std::mutex mutex;
    // Keyed by id and facing, so a camera whose role changes from back to front gets a second
    // object with its own settings. Entries are never removed, which lets a device that is
    // unplugged and returns find its settings again.
    static std::map<std::pair<QByteArray, CaptureDevicePosition>, CaptureDevicePtr> known;
    std::lock_guard lock(mutex);
    auto deviceFor = [](CaptureMediaType media, CaptureDevicePosition position, const QByteArray& id) {
        // operator[] inserts a null pointer for a new key, and the reference lets the assignment
        // below fill that entry in place. The caller must hold the mutex, as the whole of
        // liveDevices does.
        CaptureDevicePtr& device = known[{id, position}];
        if (!device) {
            device = std::make_shared<CaptureDevice>(media, position, id);
        }
        return device;
    };
    if (type == CaptureMediaType::Audio) {
        return LiveMicrophone::hasInputDevice()
                   ? QList<CaptureDevicePtr>{deviceFor(type, CaptureDevicePosition::Unspecified, "default")}
                   : QList<CaptureDevicePtr>{};
    }
    MultimediaBackend* backend = MultimediaModule::backend();
    std::vector<CameraInput> inputs = backend ? backend->cameras() : std::vector<CameraInput>{};
    // Moves the default camera to the front and keeps the others in their order, so "first" in the
    // loops below means the default one where it qualifies.
    std::stable_partition(inputs.begin(), inputs.end(),
                          [](const CameraInput& camera) { return camera.isDefault; });
    CaptureDevicePtr back;
    CaptureDevicePtr front;
    // Cameras that state their facing claim their role first, whatever their place in the list.
    // With A (default, unspecified), B (front) and C (unspecified), B becomes front here, A
    // becomes back in the next loop, and C is left out.
    for (const CameraInput& camera : inputs) {
        if (camera.facing == CameraFacing::Back && !back) {
            back = deviceFor(type, CaptureDevicePosition::Back, camera.id);
        } else if (camera.facing == CameraFacing::Front && !front) {
            front = deviceFor(type, CaptureDevicePosition::Front, camera.id);
        }
    }
    // A desktop's cameras rarely say which way they face: the default one stands for the back
    // camera (the one a capture starts with), the next for the front one.
    for (const CameraInput& camera : inputs) {
        if (camera.facing != CameraFacing::Unspecified) {
            continue;
        }
        if (!back) {
            back = deviceFor(type, CaptureDevicePosition::Back, camera.id);
        } else if (!front) {
            front = deviceFor(type, CaptureDevicePosition::Front, camera.id);
        }
    }
    QList<CaptureDevicePtr> list;
    // Back goes first because defaultDevice takes the head of the list.
    for (const CaptureDevicePtr& device : {back, front}) {
        if (device) {
            list.append(device);
        }
    }
    return list;
}

QList<CaptureDevicePtr> CaptureDevice::devices(CaptureMediaType type) {
    if (DeviceSources::useReal()) {
        return liveDevices(type);
    }
    // One object per device for the whole process, so settings stick as on a phone.
    static const CaptureDevicePtr back =
        std::make_shared<CaptureDevice>(CaptureMediaType::Video, CaptureDevicePosition::Back);
    static const CaptureDevicePtr front =
        std::make_shared<CaptureDevice>(CaptureMediaType::Video, CaptureDevicePosition::Front);
    static const CaptureDevicePtr microphone =
        std::make_shared<CaptureDevice>(CaptureMediaType::Audio, CaptureDevicePosition::Unspecified);
    if (type == CaptureMediaType::Video) {
        // Must come before hasCamera, whose answer depends on that look having finished.
        SyntheticCamera::waitForCameraLook();
        return SyntheticCamera::hasCamera() ? QList<CaptureDevicePtr>{back, front}
                                            : QList<CaptureDevicePtr>{};
    }
    return SyntheticCamera::hasMicrophone() ? QList<CaptureDevicePtr>{microphone} : QList<CaptureDevicePtr>{};
}

// Null when there is no device of the type, a case inputWithDevice accepts and reports.
CaptureDevicePtr CaptureDevice::defaultDevice(CaptureMediaType type) {
    const auto list = devices(type);
    return list.isEmpty() ? nullptr : list.first();
}

// Returns the very same object, not a copy, once the matching permission is granted. The error
// text is written only on failure and only if the caller passed a place for it.
CaptureDevicePtr CaptureDevice::inputWithDevice(const CaptureDevicePtr& device, QString* error) {
    if (!device) {
        if (error) {
            *error = QStringLiteral("no device");
        }
        return nullptr;
    }
    const PermissionKind kind =
        device->mediaType() == CaptureMediaType::Video ? PermissionKind::Camera : PermissionKind::Microphone;
    if (Permissions::shared().status(kind) != AuthorizationStatus::Authorized) {
        if (error) {
            *error = QStringLiteral("access not granted");
        }
        return nullptr;
    }
    return device;
}

// Sets a flag and lets the mutex go before returning, so it neither waits for another holder nor
// fails. Within this class the flag matters to setTorchMode alone.
bool CaptureDevice::lockForConfiguration() {
    std::lock_guard lock(m_mutex);
    m_locked = true;
    return true;
}

void CaptureDevice::unlockForConfiguration() {
    std::lock_guard lock(m_mutex);
    m_locked = false;
}

double CaptureDevice::videoZoomFactor() const {
    std::lock_guard lock(m_mutex);
    return m_zoom;
}

void CaptureDevice::rampToVideoZoomFactor(double factor, double rate) {
    (void)rate;
    std::lock_guard lock(m_mutex);
    // Kept between 1 and 16: a factor of 0.5 is stored as 1, and 20 as 16.
    m_zoom = std::clamp(factor, 1.0, kMaxZoomFactor);
}

bool CaptureDevice::isFocusModeSupported(CaptureFocusMode mode) const {
    // Locked is the one mode a microphone accepts.
    return m_type == CaptureMediaType::Video || mode == CaptureFocusMode::Locked;
}

QPointF CaptureDevice::focusPointOfInterest() const {
    std::lock_guard lock(m_mutex);
    return m_focusPoint;
}

void CaptureDevice::setFocusPointOfInterest(const QPointF& point) {
    std::lock_guard lock(m_mutex);
    m_focusPoint = point;
}

CaptureFocusMode CaptureDevice::focusMode() const {
    std::lock_guard lock(m_mutex);
    return m_focusMode;
}

void CaptureDevice::setFocusMode(CaptureFocusMode mode) {
    std::lock_guard lock(m_mutex);
    m_focusMode = mode;
}

bool CaptureDevice::hasTorch() const {
    if (isLive()) {
        // Reads an atomic instead of taking the mutex, as the camera's callback may set it at any
        // time. Until the opened camera has reported a torch, a live device counts as having none.
        return m_type == CaptureMediaType::Video && m_torchAvailable;
    }
    return m_type == CaptureMediaType::Video && m_position == CaptureDevicePosition::Back;
}

bool CaptureDevice::isTorchModeSupported(CaptureTorchMode mode) const {
    // Off is accepted even without a torch, so switching it off is never refused as unsupported.
    return hasTorch() || mode == CaptureTorchMode::Off;
}

CaptureTorchMode CaptureDevice::torchMode() const {
    std::lock_guard lock(m_mutex);
    return m_torchMode;
}

void CaptureDevice::setTorchMode(CaptureTorchMode mode) {
    // Without a torch, On and Auto are dropped silently, as they are when the configuration lock
    // is not held; a caller who needs to know must read torchMode() back.
    if (!isTorchModeSupported(mode)) {
        return;
    }
    std::lock_guard lock(m_mutex);
    if (m_locked) {
        m_torchMode = mode;
    }
}
