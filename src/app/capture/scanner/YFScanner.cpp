/*
 * Takes a camera session from the access check to a decoded text. Construction queues the set-up
 * on a serial session queue; starting and stopping change the atomic status at once and queue the
 * matching session call, so the status can run ahead of the session itself. Decoded codes come in
 * on a second queue, are passed to the main thread and end in a stop. One mutex covers the result
 * block, the types, the device and the camera gate; the delegate has a recursive one of its own.
 */
#include "YFScanner.h"

#include "CaptureDeviceDiscovery.h"
#include "CaptureSession.h"
#include "Permissions.h"
#include "WQCapturePreviewView.h"
#include "YFScannerDelegate.h"

namespace T = CaptureMetadataObjectType;

YFScanner::YFScanner(ScanSuccess scanSuccess, YFScannerDelegate* delegate, QObject* parent)
    : QObject(parent), m_delegate(delegate), m_scanSuccessResult(std::move(scanSuccess)),
      m_captureSession(std::make_unique<CaptureSession>()),
      m_metadataOutput(std::make_shared<CaptureMetadataOutput>()),
      m_metadataObjectsQueue(std::make_unique<dispatch::SerialQueue>(QStringLiteral("yf.scanner.metadata"))),
      m_sessionQueue(std::make_unique<dispatch::SerialQueue>(QStringLiteral("yf.scanner.session"))) {
    // The access check comes first because it may queue the gate's wait, which must stand ahead of
    // the set-up on the serial queue. Both calls can reach the delegate before the constructor
    // returns, so a delegate should use the scanner it is passed rather than its owner's pointer.
    checkCameraAccess();
    startSetup();
}

YFScanner::~YFScanner() {
    // Codes still on their way are dropped first: their handling queues session work.
    m_metadataOutput->setMetadataObjectsDelegate({}, nullptr);
    m_metadataObjectsQueue.reset();
    // Taking the delegate's lock waits for a call running on another thread; notifications that
    // come later find no delegate.
    setDelegate(nullptr);
    // The access question may still be unanswered. The queue cannot finish while its first task
    // waits at the gate, so the gate opens before the queue is ended.
    openCameraGate();
    m_sessionQueue.reset();
    // A set-up still on the session queue could install the frame callback, so it is removed only
    // after that queue is gone.
    m_captureSession->setVideoDataOutput({});
}

void YFScanner::setDelegate(YFScannerDelegate* delegate) {
    std::lock_guard lock(m_delegateMutex);
    m_delegate = delegate;
}

void YFScanner::setScanSuccessResult(ScanSuccess block) {
    std::lock_guard lock(m_mutex);
    m_scanSuccessResult = std::move(block);
}

void YFScanner::notifyHere(const std::function<void(YFScannerDelegate*)>& call) {
    // The lock is held through the call, so clearing the delegate cannot overtake it. It is
    // recursive so that the delegate may call setDelegate from inside its callback.
    std::lock_guard lock(m_delegateMutex);
    if (m_delegate) {
        call(m_delegate);
    }
}

void YFScanner::notifyOnMain(const std::function<void(YFScannerDelegate*)>& call) {
    if (dispatch::isMainThread()) {
        notifyHere(call);
        return;
    }
    // The delegate is looked up when the queued call runs, not now, so one cleared in between is
    // not called.
    dispatch::mainAsync([this, call] { notifyHere(call); }, this);
}

void YFScanner::checkCameraAccess() {
    switch (Permissions::shared().status(PermissionKind::Camera)) {
    case AuthorizationStatus::Authorized:
        return;
    case AuthorizationStatus::Denied:
    case AuthorizationStatus::Restricted:
        setStatus(StatusRefused);
        notifyHere([this](YFScannerDelegate* d) { d->scannerDidSessionStatusChanged(this); });
        return;
    case AuthorizationStatus::NotDetermined:
        break;
    }
    // The session queue waits behind the gate until the person has answered.
    {
        std::lock_guard lock(m_mutex);
        m_gateOpen = false;
    }
    // The wait gives up m_mutex while it sleeps, so other threads can still use the members it
    // guards. Its predicate lets the task straight through if the gate was opened before the task
    // ran.
    m_sessionQueue->async([this, wake = m_gateWake] {
        std::unique_lock lock(m_mutex);
        wake->wait(lock, [this] { return m_gateOpen; });
    });
    QPointer<YFScanner> self(this);
    Permissions::shared().request(PermissionKind::Camera, [self](bool granted) {
        if (!self) {
            return;
        }
        // The refusal is recorded before the gate opens, so the set-up waiting behind it sees the
        // changed status and returns.
        if (!granted) {
            self->setStatus(StatusRefused);
            self->notifyHere([&](YFScannerDelegate* d) { d->scannerDidSessionStatusChanged(self); });
        }
        self->openCameraGate();
    });
}

// The flag changes under the mutex, so a waiter either sees it set or is already asleep when the
// notification comes; the wake-up cannot fall between the two.
void YFScanner::openCameraGate() {
    {
        std::lock_guard lock(m_mutex);
        m_gateOpen = true;
    }
    m_gateWake->notify_all();
}

void YFScanner::startSetup() {
    notifyHere([this](YFScannerDelegate* d) { d->scannerWillStartSetup(this); });
    if (CaptureDeviceDiscovery::knownCameras()) {
        m_sessionQueue->async([this] { setupSession(); });
        return;
    }
    // A first look at the cameras takes seconds: the session queue, which the scanner's end
    // waits for, takes the set-up only once they are known, so closing meanwhile waits for nothing.
    QPointer<YFScanner> self(this);
    CaptureDeviceDiscovery::requestCameras([self](const QList<CaptureDevicePtr>&) {
        if (self) {
            self->m_sessionQueue->async([scanner = self.data()] { scanner->setupSession(); });
        }
    });
}

// Runs on the session queue. Any status but StatusCreated ends it at once, which is how a refused
// camera skips the set-up.
void YFScanner::setupSession() {
    if (m_status != StatusCreated) {
        return;
    }
    CaptureSession& session = *m_captureSession;
    session.beginConfiguration();
    const CaptureDevicePtr input =
        CaptureDevice::inputWithDevice(CaptureDevice::defaultDevice(CaptureMediaType::Video));
    bool added = false;
    if (input && session.canAddInput(input)) {
        session.addInput(input);
        added = true;
        // Continuous focus is a bonus: if the device lacks it or cannot be locked, the set-up goes
        // on with the focus as it is.
        if (input->isFocusPointOfInterestSupported() &&
            input->isFocusModeSupported(CaptureFocusMode::ContinuousAutoFocus) &&
            input->lockForConfiguration()) {
            input->setFocusMode(CaptureFocusMode::ContinuousAutoFocus);
            input->unlockForConfiguration();
        }
    }
    {
        std::lock_guard lock(m_mutex);
        m_captureDeviceInput = input;
    }
    // Every way out after beginConfiguration must commit, so the three failure exits share this.
    // The status is set first, so the delegate finds StatusSetupFailed when it asks.
    const auto failed = [this, &session] {
        setStatus(StatusSetupFailed);
        session.commitConfiguration();
        notifyOnMain([this](YFScannerDelegate* d) { d->scannerDidSessionStatusChanged(this); });
    };
    if (!added) {
        failed();
        return;
    }
    notifyOnMain([this](YFScannerDelegate* d) { d->scannerDidAddDeviceInputSucceed(this); });

    if (!session.canAddMetadataOutput(m_metadataOutput)) {
        failed();
        return;
    }
    session.addMetadataOutput(m_metadataOutput);
    m_metadataOutput->setMetadataObjectsDelegate(
        [this](const QList<CaptureMetadataObject>& objects) { didOutputMetadataObjects(objects); },
        m_metadataObjectsQueue.get());
    // Set-up turns on whatever the output offers; the list kept in m_metadataObjectTypes is not
    // consulted here.
    m_metadataOutput->setMetadataObjectTypes(m_metadataOutput->availableMetadataObjectTypes());
    notifyHere([this](YFScannerDelegate* d) { d->scannerDidAddMetadataOutputSucceed(this); });

    if (!session.canAddVideoDataOutput()) {
        failed();
        return;
    }
    QPointer<YFScanner> self(this);
    session.setVideoDataOutput([self](const CaptureSampleBufferPtr& buffer) {
        if (self) {
            self->didOutputVideoFrame(buffer->exifBrightness);
        }
    });
    setStatus(StatusReady);
    session.commitConfiguration();
    notifyOnMain([this](YFScannerDelegate* d) { d->scannerDidSessionStatusChanged(this); });
}

void YFScanner::startScanning() {
    // Test and change are one atomic step, so two starts at the same moment queue a single
    // startRunning. The delegate is told only after that call has returned.
    if (m_status.exchange(StatusRunning) == StatusRunning) {
        return;
    }
    m_sessionQueue->async([this] {
        m_captureSession->startRunning();
        notifyOnMain([this](YFScannerDelegate* d) { d->scannerDidSessionStatusChanged(this); });
    });
}

void YFScanner::stopScanning() {
    // Stops can come from the decoded-code queue and the main thread together; the exchange lets
    // just one of them queue the work.
    if (m_status.exchange(StatusStopped) == StatusStopped) {
        return;
    }
    m_sessionQueue->async([this] {
        m_captureSession->stopRunning();
        notifyOnMain([this](YFScannerDelegate* d) { d->scannerDidSessionStatusChanged(this); });
    });
}

void YFScanner::didOutputMetadataObjects(const QList<CaptureMetadataObject>& objects) {
    if (objects.isEmpty()) {
        return;
    }
    const CaptureMetadataObject& first = objects.first();
    if (!first.isMachineReadableCode || !first.stringValue || first.stringValue->isEmpty()) {
        return;
    }
    // The block is copied under the lock and used outside it, since m_mutex is not recursive and
    // the block may itself set a new one.
    ScanSuccess block;
    {
        std::lock_guard lock(m_mutex);
        block = m_scanSuccessResult;
    }
    // This test and the stop below make a read count once: deliveries come one at a time on a
    // serial queue, so a second one already waiting finds StatusStopped and is not reported. The
    // stop also happens when no block is set.
    if (block && m_status != StatusStopped) {
        dispatch::mainAsync([block, text = *first.stringValue] { block(text); }, this);
    }
    stopScanning();
}

void YFScanner::didOutputVideoFrame(const std::optional<double>& exifBrightness) {
    // A frame without a brightness value is reported as 0.0, which the delegate cannot tell from a
    // measured zero.
    const double brightness = float(exifBrightness.value_or(0.0));
    notifyOnMain([this, brightness](YFScannerDelegate* d) {
        d->scannerDidCaptureBrightnessSensitive(this, brightness);
    });
}

void YFScanner::setTorchMode(CaptureTorchMode mode) {
    const CaptureDevicePtr device = captureDeviceInput();
    // Does nothing, and tells nobody, while there is no device yet, when the mode is unsupported
    // or when the device cannot be locked.
    if (device && device->isTorchModeSupported(mode) && device->lockForConfiguration()) {
        device->setTorchMode(mode);
        device->unlockForConfiguration();
    }
}

CaptureDevicePtr YFScanner::captureDeviceInput() const {
    std::lock_guard lock(m_mutex);
    return m_captureDeviceInput;
}

void YFScanner::setMetadataObjectTypes(const QStringList& types) {
    const QStringList list = types.isEmpty() ? defaultMetaDataObjectTypes() : types;
    {
        std::lock_guard lock(m_mutex);
        // An unset list equals no list, so the first call always stores its value, even the
        // default one.
        if (m_metadataObjectTypes == list) {
            return;
        }
        m_metadataObjectTypes = list;
    }
    // Relies on the numeric order of Status: ready, running and stopped pass, while created,
    // refused and failed do not. A new status value must be placed with this in mind.
    if (m_status >= StatusReady) {
        m_sessionQueue->async([output = m_metadataOutput, list] { output->setMetadataObjectTypes(list); });
    }
}

QStringList YFScanner::metadataObjectTypes() {
    std::lock_guard lock(m_mutex);
    if (!m_metadataObjectTypes) {
        m_metadataObjectTypes = defaultMetaDataObjectTypes();
    }
    return *m_metadataObjectTypes;
}

QStringList YFScanner::defaultMetaDataObjectTypes() {
    return {T::kQRCode,  T::kUPCE,   T::kCode39, T::kCode39Mod43,     T::kEAN13, T::kEAN8,      T::kCode93,
            T::kCode128, T::kPDF417, T::kAztec,  T::kInterleaved2of5, T::kITF14, T::kDataMatrix};
}

void YFScanner::setRectOfInterest(const QRectF& rect) {
    if (rect == QRectF()) {
        return;
    }
    m_sessionQueue->async([output = m_metadataOutput, rect] { output->setRectOfInterest(rect); });
}

WQCapturePreviewView* YFScanner::previewLayer() {
    // The QPointer turns null when the view's owner deletes it, so the next call makes a new one.
    if (!m_previewLayer) {
        m_previewLayer = new WQCapturePreviewView(m_captureSession.get());
    }
    return m_previewLayer;
}

void YFScanner::waitForSessionQueue() {
    // The empty task runs behind all earlier ones, so this also blocks for as long as the camera
    // gate is shut.
    m_sessionQueue->sync([] {});
}
