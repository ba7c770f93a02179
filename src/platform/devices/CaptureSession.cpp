/*
 * Joins camera and microphone inputs to the handlers that take their samples. A self-renewing tick
 * on the main thread makes the synthetic pictures and sound, while followLiveInputs opens and
 * closes the live feeds; both paths end in deliverFrame and deliverSound. Calls from other threads
 * change the inputs, outputs and running flag under the mutex, then post the rest to the main
 * thread, which looks at the state afresh when its turn comes. Picture times come from the clock
 * and sound times from a running sample count, both measured from the session's creation.
 */
#include "CaptureSession.h"

#include "CameraFeed.h"
#include "CaptureDeviceDiscovery.h"
#include "Clock.h"
#include "DeviceSources.h"
#include "Dispatch.h"
#include "LiveMicrophone.h"
#include "Log.h"
#include "SyntheticCamera.h"

#include <QBuffer>
#include <QPointer>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

// The turn a still gets so that it stands as the device was held.
QImage orient(const QImage& image, int orientation, bool mirrored) {
    // The mirroring comes before the turn, so it flips the frame's own left and right. Orientation
    // 1 then makes a 1280x720 frame 720x1280; 3 and unlisted values leave it unturned.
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
    // The zero of all presentation times. Starting again doesn't move it, so times run on across a
    // stop.
    m_startSeconds = Clock::nowSeconds();
    // The sound devices are first met here, on the main thread, rather than on the session queue
    // where the coordinators look for their inputs; the cameras start to be looked for elsewhere,
    // as that takes seconds the first time, and a list asked for meanwhile off the main thread
    // waits for the look.
    if (DeviceSources::useReal()) {
        (void)CaptureDevice::devices(CaptureMediaType::Audio);
        CaptureDeviceDiscovery::prepare();
    }
}

CaptureSession::~CaptureSession() {
    // The tick, the feed and the microphone call back through a bare this, so they are ended here
    // while every member still exists.
    Clock::cancel(m_tickTask);
    m_cameraFeed.reset();
    m_liveMicrophone.reset();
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
    {
        std::lock_guard lock(m_mutex);
        (input->mediaType() == CaptureMediaType::Video ? m_camera : m_microphone) = input;
        // The output takes its own mutex inside this one. It never calls the session, so the order
        // of the two locks can't be reversed from there.
        if (m_metadataOutput && m_camera) {
            m_metadataOutput->setConnectedToCamera(true);
        }
    }
    // A synthetic input needs nothing opened: the next tick finds it.
    if (input->isLive()) {
        QPointer<CaptureSession> self(this);
        // Posted once the lock is released, since followLiveInputs takes it again through
        // isRunning and the input getters. The QPointer covers a session destroyed before the turn
        // comes.
        dispatch::onMain([self] {
            if (self) {
                self->followLiveInputs();
            }
        });
    }
}

void CaptureSession::removeInput(const CaptureDevicePtr& input) {
    {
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
    QPointer<CaptureSession> self(this);
    dispatch::onMain([self] {
        if (self) {
            self->followLiveInputs();
        }
    });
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
        // The picture is chosen on the main thread, where m_lastFrame lives, and encoded on the
        // pool so that the main thread isn't held. A synthetic camera can give a still even when
        // stopped; a live one only while running.
        QImage frame;
        if (self) {
            const CaptureDevicePtr camera = self->cameraInput();
            // A live camera has no picture before its first frame.
            frame = self->isRunning() && !self->m_lastFrame.isNull() ? self->m_lastFrame
                    : camera && !camera->isLive()
                        ? SyntheticCamera::frame(camera->position(), self->m_frameNumber,
                                                 camera->videoZoomFactor())
                        : QImage();
        }
        dispatch::globalAsync([frame, settings, completion] {
            // Also reached when the session has gone, so the caller still gets an answer. The
            // completion is called unchecked and must not be null.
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
        // A start, stop and start in quick succession can post this twice; a tick already
        // scheduled keeps a second chain from beginning.
        if (!self || !self->isRunning() || self->m_tickTask != 0) {
            return;
        }
        self->m_runStartSeconds = Clock::nowSeconds();
        self->m_runFrames = 0;
        // Skips the sound of the time spent stopped, which the first tick would otherwise send in
        // one burst. At 48000 samples a second, a start 2.5 seconds after creation sets the count
        // to 120000.
        self->m_samplesSent = qint64(
            std::floor((self->m_runStartSeconds - self->m_startSeconds) * SyntheticCamera::kSampleRate));
        // Has to come before followLiveInputs, which takes a zero m_tickTask as not running and
        // would open nothing.
        self->scheduleTick();
        self->followLiveInputs();
    });
}

void CaptureSession::stopRunning() {
    {
        std::lock_guard lock(m_mutex);
        m_running = false;
    }
    QPointer<CaptureSession> self(this);
    dispatch::onMain([self] {
        // A start made since the stop has set the flag again, and then the ticks go on
        // undisturbed.
        if (self && !self->isRunning()) {
            Clock::cancel(self->m_tickTask);
            self->m_tickTask = 0;
            self->followLiveInputs();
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
    // At 30 frames a second the third tick is due 0.1 seconds after the start, however late the
    // second was. A due time already past gives a wait of 0, so late ticks catch up.
    m_tickTask = Clock::schedule(
        std::max(0.0, due - Clock::nowSeconds()), [this] { tick(); }, this);
}

void CaptureSession::tick() {
    // This task has fired. Left at zero when the session has stopped, it lets a later start
    // schedule afresh.
    m_tickTask = 0;
    if (!isRunning()) {
        return;
    }
    ++m_runFrames;
    const double now = Clock::nowSeconds() - m_startSeconds;
    const CaptureDevicePtr camera = cameraInput();
    const CaptureDevicePtr microphone = microphoneInput();
    // Live pictures arrive through the feed instead. m_frameNumber isn't reset by a start, unlike
    // m_runFrames, so the synthetic scene carries on where it stopped.
    if (camera && !camera->isLive()) {
        deliverFrame(SyntheticCamera::frame(camera->position(), m_frameNumber++, camera->videoZoomFactor()),
                     camera, SyntheticCamera::sceneBrightness());
    } else if (!camera) {
        // Keeps a still from showing a camera that has been removed.
        m_lastFrame = {};
    }
    // The total due since creation, of which only the part not yet sent is made. Taking the
    // difference of totals keeps rounding from adding up over the ticks.
    const qint64 due = qint64(std::floor(now * SyntheticCamera::kSampleRate));
    if (microphone && !microphone->isLive() && due > m_samplesSent) {
        deliverSound(SyntheticCamera::tone(m_samplesSent, int(due - m_samplesSent)));
    }
    // Without a microphone the count still follows the clock, so one added later starts at the
    // present. A live microphone's count is moved by deliverSound alone.
    if (!microphone || !microphone->isLive()) {
        m_samplesSent = std::max(m_samplesSent, due);
    }
    scheduleTick();
}

void CaptureSession::deliverFrame(const QImage& image, const CaptureDevicePtr& camera,
                                  std::optional<double> brightness) {
    // The handlers are copied under the lock and called outside it, so they may themselves call
    // session methods that lock.
    SampleHandler video;
    std::shared_ptr<CaptureMetadataOutput> codes;
    {
        std::lock_guard lock(m_mutex);
        video = m_videoHandler;
        codes = m_metadataOutput;
    }
    auto buffer = std::make_shared<CaptureSampleBuffer>();
    buffer->image = image;
    buffer->format = {CaptureMediaType::Video, image.size(), 0, 0};
    buffer->presentationTime = presentationTimeNow();
    buffer->exifBrightness = brightness;
    // Stored before the handlers run, so a still they ask for can already use this frame.
    m_lastFrame = image;
    if (m_previewHandler) {
        m_previewHandler(image, camera->position());
    }
    if (codes) {
        codes->processFrame(image);
    }
    if (video) {
        video(buffer);
    }
}

void CaptureSession::deliverSound(std::vector<float> samples) {
    SampleHandler audio;
    {
        std::lock_guard lock(m_mutex);
        audio = m_audioHandler;
    }
    auto buffer = std::make_shared<CaptureSampleBuffer>();
    buffer->format = {CaptureMediaType::Audio, {}, SyntheticCamera::kSampleRate, SyntheticCamera::kChannels};
    // Stamped before the count moves on, so the time is that of the first sample. The count is per
    // channel: 960 interleaved floats in two channels move it by 480.
    buffer->presentationTime = double(m_samplesSent) / SyntheticCamera::kSampleRate;
    m_samplesSent += qint64(samples.size()) / SyntheticCamera::kChannels;
    buffer->samples = std::move(samples);
    if (audio) {
        audio(buffer);
    }
}

void CaptureSession::followLiveInputs() {
    // The flag can be set on another thread before the start's main-thread part has run. Nothing
    // opens until that part has scheduled a tick; it then calls here itself.
    const bool running = isRunning() && m_tickTask != 0;
    CaptureDevicePtr camera = cameraInput();
    CaptureDevicePtr microphone = microphoneInput();
    // From here on a null pointer means that nothing live should be open for that input.
    if (!running || !camera || !camera->isLive()) {
        camera.reset();
    }
    if (!running || !microphone || !microphone->isLive()) {
        microphone.reset();
    }
    // A feed for another device is closed before the new one is opened below.
    if (!camera || (m_cameraFeed && m_cameraFeed->device() != camera)) {
        m_cameraFeed.reset();
    }
    if (camera && !m_cameraFeed) {
        // Until the new camera's first frame a still fails rather than showing the previous
        // camera's picture.
        m_lastFrame = {};
        m_cameraFeed = std::make_unique<CameraFeed>(camera, [this, camera](const QImage& frame) {
            // A stop from another thread closes the feed on the next turn; nothing in between.
            if (isRunning()) {
                deliverFrame(frame, camera, std::nullopt);
            }
        });
    }
    if (!microphone) {
        // An open microphone is kept even if the input has changed, as open is given no device to
        // choose.
        m_liveMicrophone.reset();
    } else if (!m_liveMicrophone) {
        QString error;
        m_liveMicrophone = LiveMicrophone::open(SyntheticCamera::kSampleRate, &error);
        // The input stays in place and pictures go on; the next call here tries to open it again.
        if (!m_liveMicrophone) {
            logWarning(QStringLiteral("capture: ") + error);
            return;
        }
        // The sound starts where the clock is now, so it lines up with the pictures.
        m_samplesSent = qint64(std::floor(presentationTimeNow() * SyntheticCamera::kSampleRate));
        m_liveMicrophone->setSamplesReadyHandler([this] {
            // Taken before the check, so sound that arrives after a stop is dropped.
            const std::vector<int16_t> heard = m_liveMicrophone->takeSamples();
            if (!isRunning()) {
                return;
            }
            std::vector<float> samples(heard.size());
            // Scales to -1..1: 16384 becomes 0.5 and -32768 becomes -1.
            std::transform(heard.begin(), heard.end(), samples.begin(),
                           [](int16_t sample) { return float(sample) / 32768.0f; });
            deliverSound(std::move(samples));
        });
    }
}
