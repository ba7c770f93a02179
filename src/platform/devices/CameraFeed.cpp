#include "CameraFeed.h"

#include "Log.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <cmath>

namespace {

// The capture coordinators work on pictures of about this size, as a phone's preset gives them.
constexpr int kLargestArea = 1280 * 720;

QCameraFormat formatFor(const QCameraDevice& camera) {
    QCameraFormat best;
    for (const QCameraFormat& format : camera.videoFormats()) {
        const QSize size = format.resolution();
        if (size.width() * size.height() > kLargestArea || format.maxFrameRate() < 15) {
            continue;
        }
        const QSize bestSize = best.resolution();
        if (best.isNull() || size.width() * size.height() > bestSize.width() * bestSize.height()) {
            best = format;
        }
    }
    return best;
}

QCamera::TorchMode qtTorch(CaptureTorchMode mode) {
    switch (mode) {
    case CaptureTorchMode::On:
        return QCamera::TorchOn;
    case CaptureTorchMode::Auto:
        return QCamera::TorchAuto;
    case CaptureTorchMode::Off:
        break;
    }
    return QCamera::TorchOff;
}

} // namespace

CameraFeed::CameraFeed(CaptureDevicePtr device, FrameHandler handler)
    : m_device(std::move(device)), m_handler(std::move(handler)) {
    QCameraDevice chosen;
    for (const QCameraDevice& camera : QMediaDevices::videoInputs()) {
        if (m_device && camera.id() == m_device->systemId()) {
            chosen = camera;
        }
    }
    if (chosen.isNull()) {
        logWarning(QStringLiteral("camera: the device is gone"));
        return;
    }
    m_camera = new QCamera(chosen, this);
    if (const QCameraFormat format = formatFor(chosen); !format.isNull()) {
        m_camera->setCameraFormat(format);
    }
    m_capture = new QMediaCaptureSession(this);
    m_sink = new QVideoSink(this);
    m_capture->setCamera(m_camera);
    m_capture->setVideoSink(m_sink);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &CameraFeed::onFrame);
    connect(m_camera, &QCamera::activeChanged, this, [this](bool active) {
        if (active) {
            m_device->setTorchAvailable(m_camera->isTorchModeSupported(QCamera::TorchOn));
        }
    });
    connect(m_camera, &QCamera::errorOccurred, this,
            [](QCamera::Error, const QString& text) { logWarning(QStringLiteral("camera: ") + text); });
    m_camera->start();
}

CameraFeed::~CameraFeed() {
    if (m_camera) {
        m_camera->stop();
    }
}

void CameraFeed::onFrame(const QVideoFrame& frame) {
    if (!frame.isValid() || !m_handler) {
        return;
    }
    applyTorch();
    const QImage image = frame.toImage();
    if (image.isNull()) {
        return;
    }
    m_handler(zoomed(image.convertToFormat(QImage::Format_RGB32), m_device->videoZoomFactor()));
}

void CameraFeed::applyTorch() {
    const CaptureTorchMode wanted = m_device->torchMode();
    if (wanted == m_appliedTorch || !m_camera->isTorchModeSupported(qtTorch(wanted))) {
        return;
    }
    m_camera->setTorchMode(qtTorch(wanted));
    m_appliedTorch = wanted;
}

QImage CameraFeed::zoomed(const QImage& frame, double factor) {
    if (factor <= 1.0 || frame.isNull()) {
        return frame;
    }
    const QSize size = frame.size();
    const int width = std::max(1, int(std::lround(size.width() / factor)));
    const int height = std::max(1, int(std::lround(size.height() / factor)));
    const QRect middle((size.width() - width) / 2, (size.height() - height) / 2, width, height);
    return frame.copy(middle).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
