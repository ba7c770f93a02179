#pragma once

#include "CaptureSession.h"
#include "WQCaptureError.h"

#include <QPointF>
#include <QPointer>
#include <QUrl>

#include <memory>
#include <mutex>
#include <optional>

namespace dispatch {
class SerialQueue;
}
class WQCapturePreviewView;
class WQCaptureSessionCoordinator;

class WQCaptureSessionCoordinatorDelegate {
public:
    virtual ~WQCaptureSessionCoordinatorDelegate() = default;
    // error empty on success.
    virtual void coordinatorDidFinishRecordingToOutputFileURL(WQCaptureSessionCoordinator* coordinator,
                                                              const QUrl& outputFileURL,
                                                              const std::optional<WQCaptureError>& error) = 0;
    virtual void coordinatorDidBeginRecording(WQCaptureSessionCoordinator* coordinator) { (void)coordinator; }
    // The look for the machine's cameras has answered: cameraDeviceInput is set when there is one.
    virtual void coordinatorDidLookForCameras(WQCaptureSessionCoordinator* coordinator) { (void)coordinator; }
};

// Owns one capture session with the default camera and microphone, its preview and the camera
// controls (swap, zoom, focus). Starting and stopping run on a serial session queue. The camera
// comes once the machine's cameras are known, at once when they already are: the first look at
// a desktop's takes seconds, and the session runs dark until then.
class WQCaptureSessionCoordinator : public std::enable_shared_from_this<WQCaptureSessionCoordinator> {
public:
    WQCaptureSessionCoordinator();
    virtual ~WQCaptureSessionCoordinator();
    WQCaptureSessionCoordinator(const WQCaptureSessionCoordinator&) = delete;
    WQCaptureSessionCoordinator& operator=(const WQCaptureSessionCoordinator&) = delete;

    // The delegate is read when each call is delivered, so its owner clears it before it goes.
    // A delegate without a queue is ignored; neither clears both.
    void setDelegate(WQCaptureSessionCoordinatorDelegate* delegate, WQCallbackQueue callbackQueue);

    [[nodiscard]] CaptureSession* captureSession() const { return m_captureSession.get(); }
    [[nodiscard]] CaptureDevicePtr cameraDeviceInput() const;
    // Adds the default camera when the cameras are known; called by the maker once the
    // coordinator has its shared owner. Main thread.
    void lookForDefaultCamera();
    [[nodiscard]] bool hasLookedForCameras() const;
    // The live picture; made on first use, owned by whoever places it.
    [[nodiscard]] WQCapturePreviewView* previewLayer();

    void startRunning();
    void stopRunning();
    virtual void startRecordingToOutputFileURL(const QUrl& url) { (void)url; }
    virtual void stopRecording() {}

    void swapFrontAndBackCameras();
    void setScaleFactor(double factor);
    // In the device's point-of-interest space, 0..1 on both axes.
    void setFocusPoint(const QPointF& point);

    bool addInputToCaptureSession(const CaptureDevicePtr& input);
    [[nodiscard]] static CaptureDevicePtr deviceWithMediaType(CaptureMediaType type,
                                                              CaptureDevicePosition position);
    bool addCameraAtPosition(CaptureDevicePosition position);

protected:
    void notifyDelegate(std::function<void(WQCaptureSessionCoordinatorDelegate*)> call);

    mutable std::recursive_mutex m_lock; // guards the delegate, its queue and subclass state
    std::unique_ptr<CaptureSession> m_captureSession;

private:
    void addDefaultCameraInputToCaptureSession(const QList<CaptureDevicePtr>& cameras);
    void addDefaultMicInputToCaptureSession();

    CaptureDevicePtr m_cameraDeviceInput;
    bool m_lookedForCameras = false; // under m_lock
    WQCaptureSessionCoordinatorDelegate* m_delegate = nullptr;
    WQCallbackQueue m_delegateCallbackQueue;
    QPointer<WQCapturePreviewView> m_previewLayer;
    std::shared_ptr<dispatch::SerialQueue> m_sessionQueue;
};
