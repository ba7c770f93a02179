#pragma once

#include "CaptureDevice.h"

#include <QImage>
#include <QObject>

#include <functional>

#include <memory>

class CameraStream;

// The pictures of one of the machine's cameras (through the multimedia module), each handed on
// as a QImage on the main thread, with the device's zoom applied to the picture and its torch
// mode to the camera. Main thread.
class CameraFeed : public QObject {
public:
    using FrameHandler = std::function<void(const QImage& frame)>;

    // Opens the live device's camera at once; a camera that cannot be opened, or no module,
    // gives no frames (the reason is logged).
    CameraFeed(CaptureDevicePtr device, FrameHandler handler);
    ~CameraFeed() override;
    CameraFeed(const CameraFeed&) = delete;
    CameraFeed& operator=(const CameraFeed&) = delete;

    [[nodiscard]] const CaptureDevicePtr& device() const { return m_device; }

    // The part of the picture a zoom factor shows, enlarged back to the picture's size.
    [[nodiscard]] static QImage zoomed(const QImage& frame, double factor);

private:
    void onFrame(const QImage& image);
    void applyTorch();

    CaptureDevicePtr m_device;
    FrameHandler m_handler;
    std::unique_ptr<CameraStream> m_stream;
    CaptureTorchMode m_appliedTorch = CaptureTorchMode::Off;
};
