#pragma once

#include "CaptureDevice.h"
#include "CaptureMetadataOutput.h"
#include "Dispatch.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class CaptureSession;
class WQCapturePreviewView;
class YFScannerDelegate;

// Reads QR codes and bar codes with the default camera: asks for camera access, sets up a
// capture session (camera in, code output, frame output for the scene's brightness) on its own
// serial session queue, hands each read text once to the result block on the main thread and
// stops after a read. Lives as long as its screen; made and destroyed on the main thread.
class YFScanner : public QObject {
    Q_OBJECT
public:
    enum Status : int {
        StatusCreated = 0,
        StatusRefused = 1,
        StatusSetupFailed = 2,
        StatusReady = 3,
        StatusRunning = 4,
        StatusStopped = 5
    };
    using ScanSuccess = std::function<void(const QString& text)>;

    explicit YFScanner(ScanSuccess scanSuccess = {}, YFScannerDelegate* delegate = nullptr,
                       QObject* parent = nullptr);
    ~YFScanner() override;

    [[nodiscard]] int status() const { return m_status; }

    // The delegate is read when each call is made; its owner clears it before it goes.
    void setDelegate(YFScannerDelegate* delegate);
    void setScanSuccessResult(ScanSuccess block);

    void startScanning();
    void stopScanning();
    void setTorchMode(CaptureTorchMode mode);

    // A missing or empty list stands for the default one; applied to the code output only once
    // the set-up has finished (status 3 or above).
    void setMetadataObjectTypes(const QStringList& types);
    [[nodiscard]] QStringList metadataObjectTypes();
    [[nodiscard]] static QStringList defaultMetaDataObjectTypes();

    // Normalised to the code output's landscape space; the zero rect is ignored.
    void setRectOfInterest(const QRectF& rect);

    // The live picture, made on first use; owned by whoever places it.
    [[nodiscard]] WQCapturePreviewView* previewLayer();

    [[nodiscard]] CaptureSession* captureSession() const { return m_captureSession.get(); }
    [[nodiscard]] const std::shared_ptr<CaptureMetadataOutput>& metadataOutput() const {
        return m_metadataOutput;
    }
    [[nodiscard]] CaptureDevicePtr captureDeviceInput() const;
    // Waits until the work queued on the session queue so far has run (tests).
    void waitForSessionQueue();
    // The code output's delegate, on the decoded-code queue: only the first object of a delivery
    // counts; a code with text goes once to the result block, and the scanner stops.
    void didOutputMetadataObjects(const QList<CaptureMetadataObject>& objects);

private:
    void checkCameraAccess();
    void startSetup();
    void setupSession();
    void setStatus(int status) { m_status = status; }
    // Calls the delegate on the main thread: at once there, else queued.
    void notifyOnMain(const std::function<void(YFScannerDelegate*)>& call);
    void notifyHere(const std::function<void(YFScannerDelegate*)>& call);
    void didOutputVideoFrame(const std::optional<double>& exifBrightness);
    void openCameraGate();

    std::atomic<int> m_status{StatusCreated};
    std::recursive_mutex m_delegateMutex; // guards m_delegate and is held while it is called
    YFScannerDelegate* m_delegate = nullptr;
    mutable std::mutex m_mutex; // guards the result block, the types and the camera gate
    ScanSuccess m_scanSuccessResult;
    std::optional<QStringList> m_metadataObjectTypes;
    std::shared_ptr<std::condition_variable> m_gateWake = std::make_shared<std::condition_variable>();
    bool m_gateOpen = true;

    std::unique_ptr<CaptureSession> m_captureSession;
    std::shared_ptr<CaptureMetadataOutput> m_metadataOutput;
    CaptureDevicePtr m_captureDeviceInput; // session queue once the set-up has begun
    QPointer<WQCapturePreviewView> m_previewLayer;
    // Declared last: destroyed first, so nothing queued on them outlives the members above.
    std::unique_ptr<dispatch::SerialQueue> m_metadataObjectsQueue;
    std::unique_ptr<dispatch::SerialQueue> m_sessionQueue;
};
