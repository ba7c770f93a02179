#pragma once

#include "MultimediaBackend.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QVideoSink>

// One QCamera into a QVideoSink of a QMediaCaptureSession, each valid picture handed on.
class QtCameraStream final : public CameraStream {
public:
    QtCameraStream(const QCameraDevice& device, CameraHandlers handlers);
    ~QtCameraStream() override;
    QtCameraStream(const QtCameraStream&) = delete;
    QtCameraStream& operator=(const QtCameraStream&) = delete;

    [[nodiscard]] bool isTorchModeSupported(CameraTorch mode) const override;
    void setTorchMode(CameraTorch mode) override;

private:
    CameraHandlers m_handlers;
    QCamera m_camera;
    QMediaCaptureSession m_capture;
    QVideoSink m_sink;
};
