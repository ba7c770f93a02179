/*
 * Puts a session together in two steps: the microphone and preset in the constructor, the camera
 * once lookForDefaultCamera() has an answer, possibly much later. The camera in use, the look's
 * flag and the delegate are shared between threads under m_lock, while starting and stopping go
 * through the session queue. Notifications leave through the delegate's own queue and are dropped
 * if the coordinator or its delegate is gone by then. The swap, zoom and focus controls act on
 * whichever camera is current at the call.
 */
#include "WQCaptureSessionCoordinator.h"

#include "CaptureDeviceDiscovery.h"
#include "WQCapturePreviewView.h"
#include "WQSerialQueues.h"

WQCaptureSessionCoordinator::WQCaptureSessionCoordinator()
    : m_captureSession(std::make_unique<CaptureSession>()),
      m_sessionQueue(wq_makeSerialQueue(QStringLiteral("com.lanxu.capture.session"))) {
    addDefaultMicInputToCaptureSession();
    if (m_captureSession->canSetSessionPreset(CaptureSession::kPresetHigh)) {
        m_captureSession->setSessionPreset(CaptureSession::kPresetHigh);
    }
}

WQCaptureSessionCoordinator::~WQCaptureSessionCoordinator() {
    // Queued starts and stops hold a bare session pointer, so the queue is released and drained
    // before the session is stopped. A start still waiting is thereby followed by this last stop.
    m_sessionQueue.reset();
    m_captureSession->stopRunning();
}

void WQCaptureSessionCoordinator::setDelegate(WQCaptureSessionCoordinatorDelegate* delegate,
                                              WQCallbackQueue callbackQueue) {
    std::lock_guard lock(m_lock);
    if (delegate && !callbackQueue) {
        return;
    }
    m_delegate = delegate;
    m_delegateCallbackQueue = std::move(callbackQueue);
}

void WQCaptureSessionCoordinator::notifyDelegate(
    std::function<void(WQCaptureSessionCoordinatorDelegate*)> call) {
    std::lock_guard lock(m_lock);
    if (!m_delegate || !m_delegateCallbackQueue) {
        return;
    }
    // Never synchronous; the delegate is read again where it is called.
    std::weak_ptr<WQCaptureSessionCoordinator> weak = weak_from_this();
    // The strong reference taken at delivery keeps the coordinator alive through the call, so
    // callers may capture this in theirs. m_lock is released before the delegate runs, which
    // leaves other threads free meanwhile.
    m_delegateCallbackQueue([weak, call = std::move(call)] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        WQCaptureSessionCoordinatorDelegate* delegate = nullptr;
        {
            std::lock_guard lock(self->m_lock);
            delegate = self->m_delegate;
        }
        if (delegate) {
            call(delegate);
        }
    });
}

CaptureDevicePtr WQCaptureSessionCoordinator::cameraDeviceInput() const {
    std::lock_guard lock(m_lock);
    return m_cameraDeviceInput;
}

void WQCaptureSessionCoordinator::lookForDefaultCamera() {
    if (const auto cameras = CaptureDeviceDiscovery::knownCameras()) {
        addDefaultCameraInputToCaptureSession(*cameras);
        return;
    }
    std::weak_ptr<WQCaptureSessionCoordinator> weak = weak_from_this();
    CaptureDeviceDiscovery::requestCameras([weak](const QList<CaptureDevicePtr>& cameras) {
        if (auto self = weak.lock()) {
            self->addDefaultCameraInputToCaptureSession(cameras);
        }
    });
}

bool WQCaptureSessionCoordinator::hasLookedForCameras() const {
    std::lock_guard lock(m_lock);
    return m_lookedForCameras;
}

WQCapturePreviewView* WQCaptureSessionCoordinator::previewLayer() {
    // The QPointer turns null when the view's owner deletes it, and the next call then makes a new
    // one.
    if (!m_previewLayer) {
        m_previewLayer = new WQCapturePreviewView(m_captureSession.get());
    }
    return m_previewLayer;
}

void WQCaptureSessionCoordinator::startRunning() {
    CaptureSession* session = m_captureSession.get();
    // The serial queue keeps the order of calls: a stop followed by a start ends with the start.
    m_sessionQueue->async([session] { session->startRunning(); });
}

void WQCaptureSessionCoordinator::stopRunning() {
    CaptureSession* session = m_captureSession.get();
    m_sessionQueue->async([session] { session->stopRunning(); });
}

bool WQCaptureSessionCoordinator::addInputToCaptureSession(const CaptureDevicePtr& input) {
    if (!m_captureSession->canAddInput(input)) {
        return false;
    }
    m_captureSession->addInput(input);
    return true;
}

// The first device at the position wins; if there is none, the first device of the type is
// returned, so null means that the type has no device.
CaptureDevicePtr WQCaptureSessionCoordinator::deviceWithMediaType(CaptureMediaType type,
                                                                  CaptureDevicePosition position) {
    const auto devices = CaptureDevice::devices(type);
    for (const auto& device : devices) {
        if (device->position() == position) {
            return device;
        }
    }
    return devices.isEmpty() ? nullptr : devices.first();
}

bool WQCaptureSessionCoordinator::addCameraAtPosition(CaptureDevicePosition position) {
    CaptureDevicePtr found;
    for (const auto& device : CaptureDevice::devices(CaptureMediaType::Video)) {
        if (device->position() == position) {
            found = device;
        }
    }
    const CaptureDevicePtr input = CaptureDevice::inputWithDevice(found);
    if (!input) {
        return false;
    }
    std::lock_guard lock(m_lock);
    m_cameraDeviceInput = input;
    return addInputToCaptureSession(input);
}

void WQCaptureSessionCoordinator::addDefaultCameraInputToCaptureSession(
    const QList<CaptureDevicePtr>& cameras) {
    const CaptureDevicePtr input =
        CaptureDevice::inputWithDevice(cameras.isEmpty() ? nullptr : cameras.first());
    // No camera, or no permission: the session runs dark.
    if (input && addInputToCaptureSession(input) && input->lockForConfiguration()) {
        if (input->isFocusModeSupported(CaptureFocusMode::ContinuousAutoFocus)) {
            input->setFocusMode(CaptureFocusMode::ContinuousAutoFocus);
        }
        // The configuration lock is the last condition above, so it is released only where it was
        // taken.
        input->unlockForConfiguration();
    }
    {
        // The camera and the flag are set under one lock: whoever sees the look as done also finds
        // its camera. The notification follows, so the delegate can ask for both.
        std::lock_guard lock(m_lock);
        m_cameraDeviceInput = input;
        m_lookedForCameras = true;
    }
    notifyDelegate([this](WQCaptureSessionCoordinatorDelegate* delegate) {
        delegate->coordinatorDidLookForCameras(this);
    });
}

void WQCaptureSessionCoordinator::addDefaultMicInputToCaptureSession() {
    const CaptureDevicePtr input =
        CaptureDevice::inputWithDevice(CaptureDevice::defaultDevice(CaptureMediaType::Audio));
    if (input) {
        addInputToCaptureSession(input);
    }
}

void WQCaptureSessionCoordinator::swapFrontAndBackCameras() {
    if (!hasLookedForCameras()) {
        return; // the device list would wait for the look
    }
    const CaptureDevicePtr current = cameraDeviceInput();
    const CaptureDevicePosition position = current ? current->position() : CaptureDevicePosition::Unspecified;
    // Back changes to Front; Front, an unspecified position and no camera at all change to Back.
    // deviceWithMediaType() may fall back to the first camera, so a lone camera with an
    // unspecified position is removed and added again.
    const CaptureDevicePosition wanted =
        position != CaptureDevicePosition::Unspecified && position != CaptureDevicePosition::Front
            ? CaptureDevicePosition::Front
            : CaptureDevicePosition::Back;
    const CaptureDevicePtr input =
        CaptureDevice::inputWithDevice(deviceWithMediaType(CaptureMediaType::Video, wanted));
    m_captureSession->beginConfiguration();
    if (current) {
        m_captureSession->removeInput(current);
    }
    {
        std::lock_guard lock(m_lock);
        // Cleared first, so that a missing or refused replacement leaves no camera, and zoom and
        // focus then do nothing.
        m_cameraDeviceInput.reset();
        if (input && m_captureSession->canAddInput(input)) {
            m_captureSession->addInput(input);
            m_cameraDeviceInput = input;
        }
    }
    m_captureSession->commitConfiguration();
}

void WQCaptureSessionCoordinator::setScaleFactor(double factor) {
    const CaptureDevicePtr camera = cameraDeviceInput();
    if (!camera) {
        return;
    }
    camera->lockForConfiguration();
    // The maximum itself is excluded: with a maximum of 4.0, 3.9 ramps and 4.0 leaves the zoom as
    // it is.
    if (factor < camera->videoMaxZoomFactor()) {
        camera->rampToVideoZoomFactor(factor, 30.0);
    }
    camera->unlockForConfiguration();
}

void WQCaptureSessionCoordinator::setFocusPoint(const QPointF& point) {
    const CaptureDevicePtr camera = cameraDeviceInput();
    if (!camera || !camera->isFocusPointOfInterestSupported()) {
        return;
    }
    camera->lockForConfiguration();
    // The point is set before the focus mode, so autofocus is switched on with the new point in
    // place.
    camera->setFocusPointOfInterest(point);
    if (camera->isFocusModeSupported(CaptureFocusMode::ContinuousAutoFocus)) {
        camera->setFocusMode(CaptureFocusMode::ContinuousAutoFocus);
    }
    camera->unlockForConfiguration();
}
