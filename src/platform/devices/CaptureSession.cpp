#include "CaptureSession.h"

#include "Clock.h"
#include "Dispatch.h"
#include "SyntheticCamera.h"

#include <QBuffer>
#include <QPointer>
#include <QTransform>

#include <cmath>

namespace {

// The turn a still gets so that it stands as the device was held.
QImage orient(const QImage& image, int orientation, bool mirrored) {
    QImage result = mirrored ? image.mirrored(true, false) : image;
    int degrees = 0;
    switch (orientation) {
    case 1:
        degrees = 90;
        break;
    case 2:
        degrees = 270;
        break;
    case 4:
        degrees = 180;
        break;
    default:
        break;
    }
    return degrees == 0 ? result : result.transformed(QTransform().rotate(degrees));
}

} // namespace

CaptureSession::CaptureSession() {
    m_startSeconds = Clock::nowSeconds();
}

CaptureSession::~CaptureSession() {
    Clock::cancel(m_tickTask);
}

bool CaptureSession::canAddInput(const CaptureDevicePtr& input) const {
    if (!input) {
        return false;
    }
    std::lock_guard lock(m_mutex);
    return input->mediaType() == CaptureMediaType::Video ? !m_camera : !m_microphone;
}

void CaptureSession::addInput(const CaptureDevicePtr& input) {
    if (!canAddInput(input)) {
        return;
    }
    std::lock_guard lock(m_mutex);
    (input->mediaType() == CaptureMediaType::Video ? m_camera : m_microphone) = input;
    if (m_metadataOutput && m_camera) {
        m_metadataOutput->setConnectedToCamera(true);
    }
}

void CaptureSession::removeInput(const CaptureDevicePtr& input) {
    std::lock_guard lock(m_mutex);
    if (m_camera == input) {
        m_camera.reset();
        if (m_metadataOutput) {
            m_metadataOutput->setConnectedToCamera(false);
        }
    }
    if (m_microphone == input) {
        m_microphone.reset();
    }
}

CaptureDevicePtr CaptureSession::cameraInput() const {
    std::lock_guard lock(m_mutex);
    return m_camera;
}

CaptureDevicePtr CaptureSession::microphoneInput() const {
    std::lock_guard lock(m_mutex);
    return m_microphone;
}

bool CaptureSession::canAddVideoDataOutput() const {
    std::lock_guard lock(m_mutex);
    return !m_videoHandler;
}

bool CaptureSession::canAddMetadataOutput(const std::shared_ptr<CaptureMetadataOutput>& output) const {
    std::lock_guard lock(m_mutex);
    return output && !m_metadataOutput;
}

void CaptureSession::addMetadataOutput(const std::shared_ptr<CaptureMetadataOutput>& output) {
    if (!canAddMetadataOutput(output)) {
        return;
    }
    std::lock_guard lock(m_mutex);
    m_metadataOutput = output;
    output->setConnectedToCamera(m_camera != nullptr);
}

void CaptureSession::setVideoDataOutput(SampleHandler handler) {
    std::lock_guard lock(m_mutex);
    m_videoHandler = std::move(handler);
}

void CaptureSession::setAudioDataOutput(SampleHandler handler) {
    std::lock_guard lock(m_mutex);
    m_audioHandler = std::move(handler);
}

void CaptureSession::setPreviewHandler(std::function<void(const QImage&, CaptureDevicePosition)> handler) {
    m_previewHandler = std::move(handler);
}

void CaptureSession::addStillImageOutput() {
    std::lock_guard lock(m_mutex);
    m_stillOutput = true;
}

bool CaptureSession::hasStillImageConnection() const {
    std::lock_guard lock(m_mutex);
    return m_stillOutput && m_camera;
}

void CaptureSession::captureStillImage(const StillImageSettings& settings, StillCompletion completion) {
    QPointer<CaptureSession> self(this);
    dispatch::onMain([self, settings, completion = std::move(completion)] {
        QImage frame;
        if (self) {
            const CaptureDevicePtr camera = self->cameraInput();
            frame = self->isRunning() && !self->m_lastFrame.isNull() ? self->m_lastFrame
                    : camera ? SyntheticCamera::frame(camera->position(), self->m_frameNumber,
                                                      camera->videoZoomFactor())
                             : QImage();
        }
        dispatch::globalAsync([frame, settings, completion] {
            if (frame.isNull()) {
                completion({}, QStringLiteral("no camera picture"));
                return;
            }
            QByteArray jpeg;
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            orient(frame, settings.orientation, settings.mirrored).save(&buffer, "JPEG", 90);
            completion(jpeg, jpeg.isEmpty() ? QStringLiteral("encoding the picture failed") : QString());
        });
    });
}

void CaptureSession::startRunning() {
    {
        std::lock_guard lock(m_mutex);
        if (m_running) {
            return;
        }
        m_running = true;
    }
    QPointer<CaptureSession> self(this);
    dispatch::onMain([self] {
        if (!self || !self->isRunning() || self->m_tickTask != 0) {
            return;
        }
        self->m_runStartSeconds = Clock::nowSeconds();
        self->m_runFrames = 0;
        self->m_samplesSent = qint64(
            std::floor((self->m_runStartSeconds - self->m_startSeconds) * SyntheticCamera::kSampleRate));
        self->scheduleTick();
    });
}

void CaptureSession::stopRunning() {
    {
        std::lock_guard lock(m_mutex);
        m_running = false;
    }
    QPointer<CaptureSession> self(this);
    dispatch::onMain([self] {
        if (self && !self->isRunning()) {
            Clock::cancel(self->m_tickTask);
            self->m_tickTask = 0;
        }
    });
}

bool CaptureSession::isRunning() const {
    std::lock_guard lock(m_mutex);
    return m_running;
}

double CaptureSession::presentationTimeNow() const {
    return Clock::nowSeconds() - m_startSeconds;
}

void CaptureSession::scheduleTick() {
    // Due times come from the frame count, so rounding never stretches the frame rate.
    const double due = m_runStartSeconds + double(m_runFrames + 1) / SyntheticCamera::kFrameRate;
    m_tickTask = Clock::schedule(
        std::max(0.0, due - Clock::nowSeconds()), [this] { tick(); }, this);
}

void CaptureSession::tick() {
    m_tickTask = 0;
    if (!isRunning()) {
        return;
    }
    ++m_runFrames;
    const double now = Clock::nowSeconds() - m_startSeconds;
    CaptureDevicePtr camera;
    CaptureDevicePtr microphone;
    SampleHandler video;
    SampleHandler audio;
    std::shared_ptr<CaptureMetadataOutput> codes;
    {
        std::lock_guard lock(m_mutex);
        camera = m_camera;
        microphone = m_microphone;
        video = m_videoHandler;
        audio = m_audioHandler;
        codes = m_metadataOutput;
    }
    if (camera) {
        auto buffer = std::make_shared<CaptureSampleBuffer>();
        buffer->image =
            SyntheticCamera::frame(camera->position(), m_frameNumber++, camera->videoZoomFactor());
        buffer->format = {CaptureMediaType::Video, buffer->image.size(), 0, 0};
        buffer->presentationTime = now;
        buffer->exifBrightness = SyntheticCamera::sceneBrightness();
        m_lastFrame = buffer->image;
        if (m_previewHandler) {
            m_previewHandler(buffer->image, camera->position());
        }
        if (codes) {
            codes->processFrame(buffer->image);
        }
        if (video) {
            video(buffer);
        }
    } else {
        m_lastFrame = {};
    }
    const qint64 due = qint64(std::floor(now * SyntheticCamera::kSampleRate));
    if (microphone && due > m_samplesSent) {
        auto buffer = std::make_shared<CaptureSampleBuffer>();
        buffer->format = {
            CaptureMediaType::Audio, {}, SyntheticCamera::kSampleRate, SyntheticCamera::kChannels};
        buffer->presentationTime = double(m_samplesSent) / SyntheticCamera::kSampleRate;
        buffer->samples = SyntheticCamera::tone(m_samplesSent, int(due - m_samplesSent));
        if (audio) {
            audio(buffer);
        }
    }
    m_samplesSent = std::max(m_samplesSent, due);
    scheduleTick();
}
