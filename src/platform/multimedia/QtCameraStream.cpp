/*
 * Runs one camera through a capture session and passes its pictures, its start and its errors to
 * the owner's handlers. The constructor chooses a format, joins camera and sink to the session,
 * connects the signals and only then starts the camera. A handler may be empty, so each is tested
 * before it is called.
 */
#include "QtCameraStream.h"

#include "VideoSinkFrames.h"

#include <QCameraDevice>

namespace {

// The capture coordinators work on pictures of about this size, as a phone's preset gives them.
constexpr int kLargestArea = 1280 * 720;

// Picks the largest resolution within the area limit whose top rate is at least 15 frames a
// second; on equal areas the first listed stays. Given 640x480, 1280x720 and 1920x1080 at 30, it
// takes 1280x720, as 921600 is not above the limit. With no match the result is null and the
// constructor sets no format.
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

QCamera::TorchMode qtTorch(CameraTorch mode) {
    switch (mode) {
    case CameraTorch::On:
        return QCamera::TorchOn;
    case CameraTorch::Auto:
        return QCamera::TorchAuto;
    case CameraTorch::Off:
        break;
    }
    return QCamera::TorchOff;
}

} // namespace

QtCameraStream::QtCameraStream(const QCameraDevice& device, CameraHandlers handlers)
    : m_handlers(std::move(handlers)), m_camera(device) {
    if (const QCameraFormat format = formatFor(device); !format.isNull()) {
        m_camera.setCameraFormat(format);
    }
    m_capture.setCamera(&m_camera);
    m_capture.setVideoSink(&m_sink);
    new VideoSinkFrames(&m_sink, [this](const QImage& image) {
        if (m_handlers.frame) {
            m_handlers.frame(image);
        }
    });
    QObject::connect(&m_camera, &QCamera::activeChanged, &m_camera, [this](bool active) {
        // Only the start is passed on, together with whether the torch can be switched on; going
        // inactive is not reported.
        if (active && m_handlers.active) {
            m_handlers.active(m_camera.isTorchModeSupported(QCamera::TorchOn));
        }
    });
    QObject::connect(&m_camera, &QCamera::errorOccurred, &m_camera,
                     [this](QCamera::Error, const QString& text) {
                         if (m_handlers.error) {
                             m_handlers.error(text);
                         }
                     });
    m_camera.start();
}

// The owner is going away: what stopping reports is for nobody.
QtCameraStream::~QtCameraStream() {
    // Emptied before stop(), so that a signal or picture arriving during the stop finds no handler
    // to call.
    m_handlers = {};
    m_camera.stop();
    m_capture.setVideoSink(nullptr);
    m_capture.setCamera(nullptr);
}

bool QtCameraStream::isTorchModeSupported(CameraTorch mode) const {
    return m_camera.isTorchModeSupported(qtTorch(mode));
}

void QtCameraStream::setTorchMode(CameraTorch mode) {
    m_camera.setTorchMode(qtTorch(mode));
}
