/*
 * Receives picture and sound samples on two serial queues, remembers their latest formats and,
 * while a recording runs, passes them to a writer made for that recording. A start moves the
 * status from Idle to StartingRecording, the writer's answers move it to Recording and back to
 * Idle, and a stop puts StoppingRecording in between. Status, formats, URL and writer are shared
 * by the caller's thread, the data queues and the writer's callback queue, so they are touched
 * under the recursive m_lock.
 */
#include "WQCaptureSessionAssetWriterCoordinator.h"

#include "DeviceProfile.h"
#include "MotionManager.h"
#include "SyntheticCamera.h"
#include "WQSerialQueues.h"

#include <QImage>

#include <cmath>

namespace {

constexpr double kAccelerometerInterval = 1.0;
constexpr double kUpsideDownThreshold = 0.3;

// The returned callable holds the queue weakly: once the coordinator has let go of a recording's
// queue, work the writer still posts is dropped.
WQCallbackQueue executorFor(const std::shared_ptr<dispatch::SerialQueue>& queue) {
    std::weak_ptr<dispatch::SerialQueue> weak = queue;
    return [weak](std::function<void()> work) {
        if (auto target = weak.lock()) {
            target->async(std::move(work));
        }
    };
}

} // namespace

std::shared_ptr<WQCaptureSessionAssetWriterCoordinator> WQCaptureSessionAssetWriterCoordinator::create() {
    // Two steps are needed because weak_from_this() is empty inside a constructor. When the
    // cameras are already known the look completes here, before a delegate can be set, so nobody
    // is notified and the maker has to ask hasLookedForCameras().
    auto coordinator = std::make_shared<WQCaptureSessionAssetWriterCoordinator>();
    coordinator->connectOutputs();
    coordinator->lookForDefaultCamera();
    return coordinator;
}

WQCaptureSessionAssetWriterCoordinator::WQCaptureSessionAssetWriterCoordinator()
    : m_videoSettings(videoSettingsForScreen(DeviceProfile::current().screenSize())),
      m_videoDataOutputQueue(wq_makeSerialQueue(QStringLiteral("com.lanxu.capture.video"))) {
    m_audioDataOutputQueue = wq_makeSerialQueue(QStringLiteral("com.lanxu.capture.audio"));
    m_audioSettings.sampleRate = SyntheticCamera::kSampleRate;
    m_audioSettings.channels = SyntheticCamera::kChannels;
    m_captureSession->addStillImageOutput();
    startMotionUpdates();
}

WQCaptureSessionAssetWriterCoordinator::~WQCaptureSessionAssetWriterCoordinator() {
    // Empty handlers come first so that no new sample is queued while the queues drain. The video
    // queue goes before the audio queue because a pending stop item on it still hands its finish
    // on to the audio queue.
    m_captureSession->setVideoDataOutput({});
    m_captureSession->setAudioDataOutput({});
    // Let queued samples and callbacks run out while every member still exists.
    m_videoDataOutputQueue.reset();
    m_audioDataOutputQueue.reset();
    m_writerCallbackQueue.reset();
}

void WQCaptureSessionAssetWriterCoordinator::connectOutputs() {
    std::weak_ptr<WQCaptureSessionCoordinator> weak = weak_from_this();
    auto forward = [weak](const std::weak_ptr<dispatch::SerialQueue>& queue) {
        return [weak, queue](const CaptureSampleBufferPtr& buffer) {
            auto target = queue.lock();
            if (!target || weak.expired()) {
                return;
            }
            // The queue belongs to the coordinator and is emptied before it goes.
            auto* self = static_cast<WQCaptureSessionAssetWriterCoordinator*>(weak.lock().get());
            target->async([self, buffer] { self->captureOutputDidOutputSampleBuffer(buffer); });
        };
    };
    m_captureSession->setVideoDataOutput(forward(m_videoDataOutputQueue));
    m_captureSession->setAudioDataOutput(forward(m_audioDataOutputQueue));
}

// For 375 x 667 points the width is 2 * 667 / 16 = 83.4, up to 84 blocks or 1344, and the height 2
// * 375 / 16 = 46.9, up to 47 blocks or 752. The bit rate comes from the unrounded points: 2 * 375
// * 667 * 6 = 3001500.
AssetWriter::VideoSettings WQCaptureSessionAssetWriterCoordinator::videoSettingsForScreen(QSize points) {
    const double w = points.width();
    const double h = points.height();
    AssetWriter::VideoSettings settings;
    // A landscape frame at twice the point size, in whole macroblocks.
    settings.size = QSize(int(std::ceil(2 * h / 16) * 16), int(std::ceil(2 * w / 16) * 16));
    settings.averageBitRate = qint64(qint64(2 * w * h) * 6);
    settings.expectedSourceFrameRate = 15;
    settings.maxKeyFrameInterval = 30;
    settings.profile = QStringLiteral("baseline");
    return settings;
}

// The axis with the larger magnitude decides, and a tie goes to y. (0.1, -0.98) gives 1, (0, 0.5)
// gives 2, (-0.9, 0.1) gives 3 and (0.9, 0.1) gives 4. A weak positive y such as (0, 0.2) stays
// below the threshold and still counts as 1.
int WQCaptureSessionAssetWriterCoordinator::orientationForAcceleration(double x, double y) {
    if (std::abs(y) >= std::abs(x)) {
        return y >= kUpsideDownThreshold ? 2 : 1;
    }
    return x >= 0 ? 4 : 3;
}

QTransform WQCaptureSessionAssetWriterCoordinator::videoTransform(CaptureDevicePosition position,
                                                                  int orientation) {
    const auto degreesFor = [orientation](int four, int three, int two, int other) {
        switch (orientation) {
        case 4:
            return four;
        case 3:
            return three;
        case 2:
            return two;
        default:
            return other;
        }
    };
    // QTransform puts a later call in front of the earlier ones, so a point is rotated first and
    // mirrored afterwards. Landscape angles are swapped against the other cameras: orientation 4
    // gives 0 here and 180 below.
    if (position == CaptureDevicePosition::Front) {
        QTransform mirror;
        mirror.scale(-1, 1);
        return mirror.rotate(degreesFor(0, 180, 270, 90));
    }
    return QTransform().rotate(degreesFor(180, 0, 270, 90));
}

// 0, the value before the first accelerometer reading, becomes 3 here, while videoTransform()
// turns the same 0 like 1.
int WQCaptureSessionAssetWriterCoordinator::photoOrientation(int startCaptureOrientation) {
    return startCaptureOrientation >= 1 && startCaptureOrientation <= 4 ? startCaptureOrientation : 3;
}

// The pointer lasts only until stopMotionUpdates() releases the manager, so it must not be kept
// across the start of a recording.
MotionManager* WQCaptureSessionAssetWriterCoordinator::motionManager() {
    if (!m_motionManager) {
        m_motionManager = std::make_unique<MotionManager>();
    }
    return m_motionManager.get();
}

void WQCaptureSessionAssetWriterCoordinator::startMotionUpdates() {
    MotionManager* manager = motionManager();
    if (!manager->isAccelerometerAvailable()) {
        return;
    }
    manager->setAccelerometerUpdateInterval(kAccelerometerInterval);
    manager->startAccelerometerUpdates([this](const MotionManager::Acceleration& acceleration) {
        m_startCaptureOrientation = orientationForAcceleration(acceleration.x, acceleration.y);
    });
}

// Called at the start of a recording, which freezes the orientation until stopRecording() starts
// the readings again with a new manager.
void WQCaptureSessionAssetWriterCoordinator::stopMotionUpdates() {
    if (m_motionManager && m_motionManager->isAccelerometerActive()) {
        m_motionManager->stopAccelerometerUpdates();
        m_motionManager.reset();
    }
}

int WQCaptureSessionAssetWriterCoordinator::recordingStatus() const {
    std::lock_guard lock(m_lock);
    return m_recordingStatus;
}

QUrl WQCaptureSessionAssetWriterCoordinator::recordingURL() const {
    std::lock_guard lock(m_lock);
    return m_recordingURL;
}

bool WQCaptureSessionAssetWriterCoordinator::hasVideoFormat() const {
    std::lock_guard lock(m_lock);
    return m_outputVideoFormatDescription.has_value();
}

std::shared_ptr<WQAssetWriterCoordinator>
WQCaptureSessionAssetWriterCoordinator::assetWriterCoordinator() const {
    std::lock_guard lock(m_lock);
    return m_assetWriterCoordinator;
}

void WQCaptureSessionAssetWriterCoordinator::startRecordingToOutputFileURL(const QUrl& url) {
    std::lock_guard lock(m_lock);
    // A start in any state but Idle is dropped and leaves the running recording's URL and writer
    // alone.
    if (m_recordingStatus != Idle) {
        return;
    }
    // The status changes before prepareToRecord(), since writerCoordinatorDidFinishPreparing()
    // moves on only from StartingRecording.
    transitionToRecordingStatus(StartingRecording, std::nullopt);
    m_recordingURL = url;
    m_assetWriterCoordinator = std::make_shared<WQAssetWriterCoordinator>(url);
    const CaptureDevicePtr camera = cameraDeviceInput();
    m_assetWriterCoordinator->setVideoTrackTransform(videoTransform(
        camera ? camera->position() : CaptureDevicePosition::Unspecified, m_startCaptureOrientation));
    stopMotionUpdates();
    // The sound track needs a format, known only after a first sound sample has come in. Until
    // then a clip is made without one.
    if (m_outputAudioFormatDescription) {
        m_assetWriterCoordinator->addAudioTrackWithSourceFormatDescription(m_outputAudioFormatDescription,
                                                                           m_audioSettings);
    }
    m_assetWriterCoordinator->addVideoTrackWithSourceFormatDescription(m_outputVideoFormatDescription,
                                                                       m_videoSettings);
    // A new queue for each recording lets go of the previous one, so callbacks an earlier writer
    // posts from now on are dropped.
    m_writerCallbackQueue = wq_makeSerialQueue(QStringLiteral("com.lanxu.capture.writercallback"));
    auto self = std::static_pointer_cast<WQCaptureSessionAssetWriterCoordinator>(shared_from_this());
    m_assetWriterCoordinator->setDelegate(std::weak_ptr<WQAssetWriterCoordinatorDelegate>(self),
                                          executorFor(m_writerCallbackQueue));
    m_assetWriterCoordinator->prepareToRecord();
}

void WQCaptureSessionAssetWriterCoordinator::stopRecording() {
    std::lock_guard lock(m_lock);
    // A stop while stopping (the time limit stopped it, then the finger lifted) leaves the first
    // stop to finish the clip.
    if (m_recordingStatus == Idle || m_recordingStatus == StoppingRecording) {
        return;
    }
    const bool recording = m_recordingStatus == Recording;
    transitionToRecordingStatus(StoppingRecording, std::nullopt);
    startMotionUpdates();
    // m_lock has been held since the status changed, so no sample is compared with the stop time
    // of an earlier recording.
    m_stopPresentationTime = recording ? captureSession()->presentationTimeNow() : 0;
    if (!recording) {
        m_assetWriterCoordinator->finishRecording(); // still preparing: that fails at once
        return;
    }
    // Samples captured before the stop may still wait on the output queues: the clip ends
    // after them, so it is as long as the finger was down, however busy the queues are.
    std::weak_ptr<dispatch::SerialQueue> audioQueue = m_audioDataOutputQueue;
    // Both queues are serial, so this item runs after the pictures already queued and the inner
    // one after the sound already queued. The writer is captured because m_assetWriterCoordinator
    // can be reset before they run.
    m_videoDataOutputQueue->async([audioQueue, writer = m_assetWriterCoordinator] {
        if (auto audio = audioQueue.lock()) {
            audio->async([writer] { writer->finishRecording(); });
        } else {
            writer->finishRecording();
        }
    });
}

void WQCaptureSessionAssetWriterCoordinator::capturePhoto(PhotoCompletion completion) {
    if (!m_captureSession->hasStillImageConnection()) {
        if (completion) {
            dispatch::globalAsync([completion] {
                completion(WQCaptureError{kPhotoErrorDomain,
                                          200,
                                          QStringLiteral("Camera session not started or Photo disabled"),
                                          {}},
                           {});
            });
        }
        return;
    }
    const CaptureDevicePtr camera = cameraDeviceInput();
    CaptureSession::StillImageSettings settings;
    settings.scaleAndCropFactor = 1.0;
    settings.orientation = photoOrientation(m_startCaptureOrientation);
    settings.mirrored = camera && camera->position() == CaptureDevicePosition::Front;
    m_captureSession->captureStillImage(settings, [completion](const QByteArray& jpeg, const QString& error) {
        if (!completion) {
            return;
        }
        // An error from the session keeps its own text with code -1; bytes that do not decode as
        // JPEG are reported under the coordinator's domain with 200.
        if (!error.isEmpty()) {
            completion(WQCaptureError{kPhotoErrorDomain, -1, error, {}}, {});
            return;
        }
        const QImage image = QImage::fromData(jpeg, "JPEG");
        if (image.isNull()) {
            completion(
                WQCaptureError{
                    kCoordinatorErrorDomain, 200, QStringLiteral("Failed to create jpeg data"), {}},
                {});
            return;
        }
        completion(std::nullopt, image);
    });
}

void WQCaptureSessionAssetWriterCoordinator::captureOutputDidOutputSampleBuffer(
    const CaptureSampleBufferPtr& buffer) {
    std::lock_guard lock(m_lock);
    if (buffer->format.media == CaptureMediaType::Video) {
        // The format is renewed with each picture and is not cleared after a recording, so a later
        // start finds it at once. Unlike the first picture, the first sound sample is not held
        // back.
        const bool first = !m_outputVideoFormatDescription;
        m_outputVideoFormatDescription = buffer->format;
        if (first) {
            return; // the first picture only sets up the pipeline
        }
        if (takesSample(*buffer)) {
            m_assetWriterCoordinator->appendVideoSampleBuffer(buffer);
        }
        return;
    }
    m_outputAudioFormatDescription = buffer->format;
    if (takesSample(*buffer)) {
        m_assetWriterCoordinator->appendAudioSampleBuffer(buffer);
    }
}

// With a stop at 12.50, a queued sample stamped 12.48 is still appended and one at 12.52 is
// dropped. After a stop during preparation the stop time is 0, so samples from 0 on are dropped.
bool WQCaptureSessionAssetWriterCoordinator::takesSample(const CaptureSampleBuffer& buffer) const {
    if (!m_assetWriterCoordinator) {
        return false;
    }
    return m_recordingStatus == Recording ||
           (m_recordingStatus == StoppingRecording && buffer.presentationTime < m_stopPresentationTime);
}

void WQCaptureSessionAssetWriterCoordinator::writerCoordinatorDidFinishPreparing(WQAssetWriterCoordinator*) {
    std::lock_guard lock(m_lock);
    // A stop during preparation has already moved the status on, and a late answer must not turn
    // it back to Recording.
    if (m_recordingStatus == StartingRecording) {
        transitionToRecordingStatus(Recording, std::nullopt);
    }
}

void WQCaptureSessionAssetWriterCoordinator::writerCoordinatorDidFailWithError(WQAssetWriterCoordinator*,
                                                                               const WQCaptureError& error) {
    std::lock_guard lock(m_lock);
    m_assetWriterCoordinator.reset();
    transitionToRecordingStatus(Idle, error);
}

void WQCaptureSessionAssetWriterCoordinator::writerCoordinatorDidFinishRecording(WQAssetWriterCoordinator*) {
    std::lock_guard lock(m_lock);
    if (m_recordingStatus != StoppingRecording) {
        return;
    }
    m_assetWriterCoordinator.reset();
    transitionToRecordingStatus(Idle, std::nullopt);
}

// Callers already hold the recursive m_lock, so status and notification change together. Setting
// the same status again tells the delegate nothing, and neither do StartingRecording and
// StoppingRecording.
void WQCaptureSessionAssetWriterCoordinator::transitionToRecordingStatus(
    int status, const std::optional<WQCaptureError>& error) {
    std::lock_guard lock(m_lock);
    const int old = m_recordingStatus;
    m_recordingStatus = status;
    if (old == status) {
        return;
    }
    if (status == Recording) {
        notifyDelegate([self = this](WQCaptureSessionCoordinatorDelegate* delegate) {
            delegate->coordinatorDidBeginRecording(self);
        });
    } else if (status == Idle && (old == StoppingRecording || error)) {
        // Copied now, because the delegate is called later and a new recording may have replaced
        // m_recordingURL by then.
        const QUrl url = m_recordingURL;
        notifyDelegate([self = this, url, error](WQCaptureSessionCoordinatorDelegate* delegate) {
            delegate->coordinatorDidFinishRecordingToOutputFileURL(self, url, error);
        });
    }
}
