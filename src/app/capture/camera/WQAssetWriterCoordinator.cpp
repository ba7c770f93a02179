/*
 * Takes one recording from setup to a closed file through a status that only moves forward.
 * Preparation opens the writer on a global queue, and samples, the finish and the cleanup then run
 * one after another on the writing queue, so their order there decides what ends up in the file.
 * The status, the writer and the delegate are shared between threads under one recursive lock,
 * which is released around the writer's slower work. Every status change goes through
 * transitionToStatus(), which also queues the cleanup and tells the delegate. Tracks must be added
 * before preparing, and samples count only once recording has begun.
 */
#include "WQAssetWriterCoordinator.h"

#include "Dispatch.h"
#include "Log.h"

#include <QFile>

#include <cmath>

namespace {

constexpr int kPixelsOf640x480 = 640 * 480;

WQCaptureError finishAbnormalError() {
    return {WQAssetWriterCoordinator::kErrorDomain, 0, QStringLiteral("Recording finish abnormal"),
            QStringLiteral("Not recording")};
}

WQCaptureError inputSetupError() {
    return {WQAssetWriterCoordinator::kInputErrorDomain, 0, QStringLiteral("Recording cannot be started"),
            QStringLiteral("Cannot setup asset writer input.")};
}

// Must be called while the writer still holds its failure, as the text is read from it now.
WQCaptureError writerError(const AssetWriter& writer) {
    return {WQAssetWriterCoordinator::kErrorDomain, -1, writer.errorText(), {}};
}

} // namespace

WQAssetWriterCoordinator::WQAssetWriterCoordinator(QUrl url)
    : m_url(std::move(url)), m_videoTrackTransform(QTransform().rotate(90)),
      m_writingQueue(std::make_unique<dispatch::SerialQueue>(QStringLiteral("com.lanxu.capture.writing"))) {}

WQAssetWriterCoordinator::~WQAssetWriterCoordinator() {
    // The queued steps hold a bare this, so the queue has to go before any member they use.
    m_writingQueue.reset();
}

AssetWriter::VideoSettings WQAssetWriterCoordinator::fallbackVideoSettings(QSize source) {
    const int pixels = source.width() * source.height();
    const float bitsPerPixel = pixels < kPixelsOf640x480 ? 4.05f : 10.1f;
    AssetWriter::VideoSettings settings;
    settings.size = source;
    settings.averageBitRate = qint64(bitsPerPixel * float(pixels));
    settings.expectedSourceFrameRate = 30;
    settings.maxKeyFrameInterval = 30;
    return settings;
}

void WQAssetWriterCoordinator::addVideoTrackWithSourceFormatDescription(
    const std::optional<CaptureFormatDescription>& format,
    const std::optional<AssetWriter::VideoSettings>& settings) {
    std::lock_guard lock(m_lock);
    // The first format stands, and none can change once preparing has begun, so setupInputs()
    // works from a settled choice.
    if (!format || m_status != Idle || m_videoFormat) {
        return;
    }
    m_videoFormat = format;
    m_videoSettings = settings;
}

void WQAssetWriterCoordinator::addAudioTrackWithSourceFormatDescription(
    const std::optional<CaptureFormatDescription>& format,
    const std::optional<AssetWriter::AudioSettings>& settings) {
    std::lock_guard lock(m_lock);
    if (!format || m_status != Idle || m_audioFormat) {
        return;
    }
    m_audioFormat = format;
    m_audioSettings = settings;
}

void WQAssetWriterCoordinator::setVideoTrackTransform(const QTransform& transform) {
    std::lock_guard lock(m_lock);
    m_videoTrackTransform = transform;
}

QTransform WQAssetWriterCoordinator::videoTrackTransform() const {
    std::lock_guard lock(m_lock);
    return m_videoTrackTransform;
}

void WQAssetWriterCoordinator::setDelegate(std::weak_ptr<WQAssetWriterCoordinatorDelegate> delegate,
                                           WQCallbackQueue callbackQueue, bool clear) {
    std::lock_guard lock(m_lock);
    // An expired pointer looks the same as a null one, so both take the clearing path, before the
    // queue is checked.
    if (clear || delegate.expired()) {
        m_delegate.reset();
        m_delegateCallbackQueue = std::move(callbackQueue);
        return;
    }
    if (!callbackQueue) {
        return;
    }
    m_delegate = std::move(delegate);
    m_delegateCallbackQueue = std::move(callbackQueue);
}

int WQAssetWriterCoordinator::status() const {
    std::lock_guard lock(m_lock);
    return m_status;
}

// Copies the track choices under the lock, then sets up the writer without it. A kind with no
// format gets no input, and its samples are dropped later. Returns nothing on success.
std::optional<WQCaptureError> WQAssetWriterCoordinator::setupInputs(AssetWriter& writer) {
    std::optional<CaptureFormatDescription> videoFormat;
    std::optional<AssetWriter::VideoSettings> videoSettings;
    std::optional<CaptureFormatDescription> audioFormat;
    AssetWriter::AudioSettings audioSettings;
    QTransform transform;
    {
        std::lock_guard lock(m_lock);
        videoFormat = m_videoFormat;
        videoSettings = m_videoSettings;
        audioFormat = m_audioFormat;
        if (m_audioSettings) {
            audioSettings = *m_audioSettings;
        }
        transform = m_videoTrackTransform;
    }
    if (videoFormat) {
        const AssetWriter::VideoSettings settings =
            videoSettings ? *videoSettings : fallbackVideoSettings(videoFormat->dimensions);
        if (!AssetWriter::canApplyVideoSettings(settings) || !writer.addVideoInput(settings, transform)) {
            return inputSetupError();
        }
    }
    if (audioFormat) {
        // The settings are fixed once the status has left Idle, so the member still agrees with
        // the copy taken above.
        if (!m_audioSettings) {
            audioSettings.sampleRate = audioFormat->sampleRate;
            audioSettings.channels = audioFormat->channels;
        }
        if (!writer.addAudioInput(audioSettings)) {
            return inputSetupError();
        }
    }
    return std::nullopt;
}

void WQAssetWriterCoordinator::prepareToRecord() {
    {
        std::lock_guard lock(m_lock);
        if (m_status != Idle) {
            return;
        }
        // The status leaves Idle before the lock is released, so a second call finds it changed
        // and does nothing.
        transitionToStatus(PreparingToRecord, std::nullopt);
    }
    // The strong reference keeps the coordinator alive until the preparation has run.
    auto self = shared_from_this();
    dispatch::globalAsync([self] {
        auto writer = std::make_shared<AssetWriter>(self->m_url.toLocalFile());
        {
            std::lock_guard lock(self->m_lock);
            // Stored before the setup starts, so that a finishRecording() during the setup finds a
            // writer to cancel.
            self->m_assetWriter = writer;
            if (self->m_status == Failed) {
                return; // finished or failed while this was waiting
            }
        }
        std::optional<WQCaptureError> error = self->setupInputs(*writer);
        if (!error && !writer->startWriting()) {
            error = writerError(*writer);
        }
        // A finishRecording() during the setup has already made the status Failed. That result
        // stands: a new error is ignored by the transition, and a success must not turn into
        // Recording.
        std::lock_guard lock(self->m_lock);
        if (error) {
            self->transitionToStatus(Failed, error);
        } else if (self->m_status != Failed) {
            self->transitionToStatus(Recording, std::nullopt);
        }
    });
}

void WQAssetWriterCoordinator::appendVideoSampleBuffer(const CaptureSampleBufferPtr& buffer) {
    appendSampleBuffer(buffer, CaptureMediaType::Video);
}

void WQAssetWriterCoordinator::appendAudioSampleBuffer(const CaptureSampleBufferPtr& buffer) {
    appendSampleBuffer(buffer, CaptureMediaType::Audio);
}

// Checks the status twice: here on the caller's thread, to drop early samples cheaply, and again
// on the writing queue, because it may have changed by the time the sample's turn comes.
void WQAssetWriterCoordinator::appendSampleBuffer(const CaptureSampleBufferPtr& buffer,
                                                  CaptureMediaType mediaType) {
    if (!buffer) {
        return;
    }
    {
        std::lock_guard lock(m_lock);
        // Later statuses pass on purpose. A sample that arrives after the finish was queued waits
        // behind it and is dropped by the second check.
        if (m_status < Recording) {
            return;
        }
    }
    m_writingQueue->async([this, buffer, mediaType] {
        std::shared_ptr<AssetWriter> writer;
        {
            std::lock_guard lock(m_lock);
            // FinishingRecordingPart1 is still accepted, since samples queued ahead of the finish
            // belong to the recording.
            if (m_status >= FinishingRecordingPart2) {
                return;
            }
            // This copy keeps the writer alive after the lock is released.
            writer = m_assetWriter;
        }
        if (!writer || writer->status() != AssetWriter::Status::Writing) {
            return;
        }
        if (!m_haveStartedSession) {
            // The file's time starts with a picture; sound before it would be refused.
            if (mediaType != CaptureMediaType::Video) {
                return;
            }
            // The first picture's own time becomes the start of the session, whatever its value.
            writer->startSession(buffer->presentationTime);
            m_haveStartedSession = true;
        }
        const bool ready =
            mediaType == CaptureMediaType::Video ? writer->hasVideoInput() : writer->hasAudioInput();
        // A failed append ends the whole recording: the transition queues the cancel and the
        // removal of the file. A sample without a matching input is skipped and is no failure.
        if (ready && !writer->append(*buffer)) {
            std::lock_guard lock(m_lock);
            transitionToStatus(Failed, writerError(*writer));
        }
    });
}

// What happens depends on how far the recording has come: a running one is closed in two steps,
// while one that is idle or still preparing ends as a failure.
void WQAssetWriterCoordinator::finishRecording() {
    std::lock_guard lock(m_lock);
    switch (m_status) {
    case Failed:
    case FinishingRecordingPart1:
    case FinishingRecordingPart2:
        // Already failed, or already finishing: the first finish stands.
        return;
    case Recording:
        transitionToStatus(FinishingRecordingPart1, std::nullopt);
        // Queued behind the samples already taken, so the file is closed only after they have been
        // written.
        m_writingQueue->async([this] {
            std::shared_ptr<AssetWriter> writer;
            {
                std::lock_guard lock(m_lock);
                if (m_status != FinishingRecordingPart1) {
                    return; // an append failed meanwhile
                }
                // From here on, samples still waiting in the queue are dropped.
                transitionToStatus(FinishingRecordingPart2, std::nullopt);
                writer = m_assetWriter;
            }
            // Runs without the lock, so threads that deliver samples or ask for the status need
            // not wait for the file to close.
            writer->finishWriting();
            std::lock_guard lock(m_lock);
            if (writer->status() == AssetWriter::Status::Completed) {
                transitionToStatus(Finished, std::nullopt);
            } else {
                transitionToStatus(Failed, writerError(*writer));
            }
        });
        return;
    default:
        if (m_assetWriter) {
            auto writer = m_assetWriter;
            m_writingQueue->async([writer] { writer->cancelWriting(); });
        }
        // The delegate hears of this as an error, because no recording had begun.
        transitionToStatus(Failed, finishAbnormalError());
        return;
    }
}

void WQAssetWriterCoordinator::transitionToStatus(int status, const std::optional<WQCaptureError>& error) {
    // Callers already hold this lock, which works only because it is recursive.
    std::lock_guard lock(m_lock);
    // Finished and failed are terminal: a late step never reopens or re-reports a recording.
    if (status == m_status || m_status == Finished || m_status == Failed) {
        return;
    }
    if (status == Finished || status == Failed) {
        const bool failed = status == Failed;
        // Queued, not done here, so that steps already waiting run first and the writer is not
        // taken from under them.
        m_writingQueue->async([this, failed] {
            std::shared_ptr<AssetWriter> writer;
            {
                std::lock_guard lock(m_lock);
                // Moving the writer out leaves the member null, so later samples find no writer.
                writer = std::move(m_assetWriter);
            }
            if (writer && failed) {
                writer->cancelWriting();
            }
            writer.reset();
            if (failed) {
                // Runs even when no writer was made: finishing an idle coordinator also removes a
                // file that is already at the URL.
                QFile::remove(m_url.toLocalFile());
            }
        });
    }
    m_status = status;
    // Preparing and the two finishing steps change the status silently.
    if (status != Recording && status != Finished && status != Failed) {
        return;
    }
    auto delegate = m_delegate;
    if (delegate.expired() || !m_delegateCallbackQueue) {
        return;
    }
    // Weak: this may run on the writing queue, which must never hold the last reference.
    std::weak_ptr<WQAssetWriterCoordinator> weak = weak_from_this();
    const std::optional<WQCaptureError> reported = error;
    // Handed over under the lock, so reports leave in the order of the status changes. The
    // delegate is the one set at this moment, and nothing is delivered if it or the coordinator is
    // gone by then.
    m_delegateCallbackQueue([weak, delegate, status, reported] {
        auto self = weak.lock();
        auto target = delegate.lock();
        if (!self || !target) {
            return;
        }
        if (status == Recording) {
            target->writerCoordinatorDidFinishPreparing(self.get());
        } else if (status == Finished) {
            target->writerCoordinatorDidFinishRecording(self.get());
        } else {
            target->writerCoordinatorDidFailWithError(self.get(), reported.value_or(WQCaptureError{}));
        }
    });
}
