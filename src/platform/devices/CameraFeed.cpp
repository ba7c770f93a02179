/*
 * Opens a camera stream for a capture device and passes its pictures to a handler after bringing
 * the device's settings to bear. The constructor hooks the stream's callbacks to this object; each
 * frame then first brings the torch up to date, is converted to RGB32 and is cropped to the zoom
 * factor. Settings are polled from the device per frame, so a change shows with the next picture.
 */
#include "CameraFeed.h"

#include "Log.h"
#include "MultimediaBackend.h"
#include "MultimediaModule.h"

#include <algorithm>
#include <cmath>

namespace {

CameraTorch torchOf(CaptureTorchMode mode) {
    switch (mode) {
    case CaptureTorchMode::On:
        return CameraTorch::On;
    case CaptureTorchMode::Auto:
        return CameraTorch::Auto;
    case CaptureTorchMode::Off:
        break;
    }
    return CameraTorch::Off;
}

} // namespace

CameraFeed::CameraFeed(CaptureDevicePtr device, FrameHandler handler)
    : m_device(std::move(device)), m_handler(std::move(handler)) {
    MultimediaBackend* backend = MultimediaModule::backend();
    if (!backend) {
        return; // the loader said why
    }
    CameraHandlers handlers;
    // The callbacks hold a bare this, so the stream must not call them once the feed is gone; the
    // feed owns the stream.
    handlers.frame = [this](const QImage& image) { onFrame(image); };
    handlers.active = [this](bool torchSupported) { m_device->setTorchAvailable(torchSupported); };
    handlers.error = [](const QString& text) { logWarning(QStringLiteral("camera: ") + text); };
    if (m_device) {
        m_stream = backend->openCamera(m_device->systemId(), std::move(handlers));
    }
    if (!m_stream) {
        logWarning(QStringLiteral("camera: the device is gone"));
    }
}

// Defined here because the header only forward-declares CameraStream, and unique_ptr needs the
// full type to delete it.
CameraFeed::~CameraFeed() = default;

void CameraFeed::onFrame(const QImage& image) {
    if (!m_handler) {
        return;
    }
    applyTorch();
    m_handler(zoomed(image.convertToFormat(QImage::Format_RGB32), m_device->videoZoomFactor()));
}

void CameraFeed::applyTorch() {
    const CaptureTorchMode wanted = m_device->torchMode();
    // An unsupported mode leaves m_appliedTorch unchanged, so it is tried again with the next
    // frame.
    if (!m_stream || wanted == m_appliedTorch || !m_stream->isTorchModeSupported(torchOf(wanted))) {
        return;
    }
    m_stream->setTorchMode(torchOf(wanted));
    m_appliedTorch = wanted;
}

QImage CameraFeed::zoomed(const QImage& frame, double factor) {
    if (factor <= 1.0 || frame.isNull()) {
        return frame;
    }
    const QSize size = frame.size();
    // At factor 2 a 1920x1080 frame gives a 960x540 cut at (480, 270), scaled back to 1920x1080.
    // The minimum of 1 keeps huge factors from producing an empty cut.
    const int width = std::max(1, int(std::lround(size.width() / factor)));
    const int height = std::max(1, int(std::lround(size.height() / factor)));
    const QRect middle((size.width() - width) / 2, (size.height() - height) / 2, width, height);
    return frame.copy(middle).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
