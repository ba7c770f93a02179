#pragma once

#include "AssetWriter.h"
#include "WQCaptureError.h"

#include <QTransform>
#include <QUrl>

#include <memory>
#include <mutex>
#include <optional>

namespace dispatch {
class SerialQueue;
}
class WQAssetWriterCoordinator;

class WQAssetWriterCoordinatorDelegate {
public:
    virtual ~WQAssetWriterCoordinatorDelegate() = default;
    virtual void writerCoordinatorDidFinishPreparing(WQAssetWriterCoordinator* coordinator) = 0;
    virtual void writerCoordinatorDidFailWithError(WQAssetWriterCoordinator* coordinator,
                                                   const WQCaptureError& error) = 0;
    virtual void writerCoordinatorDidFinishRecording(WQAssetWriterCoordinator* coordinator) = 0;
};

// Writes one recording to one MPEG-4 file: takes samples from the capture threads, moves every
// write onto its own serial writing queue, and reports begun, finished or failed to its
// delegate. Used for a single recording; made with std::make_shared.
class WQAssetWriterCoordinator : public std::enable_shared_from_this<WQAssetWriterCoordinator> {
public:
    enum Status {
        Idle = 0,
        PreparingToRecord = 1,
        Recording = 2,
        FinishingRecordingPart1 = 3, // waiting for the samples already queued
        FinishingRecordingPart2 = 4, // the file is being closed
        Finished = 5,
        Failed = 6,
    };

    inline static const QString kErrorDomain = QStringLiteral("com.lanxu.capture.writer");
    inline static const QString kInputErrorDomain = QStringLiteral("com.lanxu.capture.writer.input");

    explicit WQAssetWriterCoordinator(QUrl url);
    ~WQAssetWriterCoordinator();

    // Only while idle, once per kind; a missing format is ignored. Without settings the video
    // track takes settings made from the source's size.
    void addVideoTrackWithSourceFormatDescription(const std::optional<CaptureFormatDescription>& format,
                                                  const std::optional<AssetWriter::VideoSettings>& settings);
    void addAudioTrackWithSourceFormatDescription(const std::optional<CaptureFormatDescription>& format,
                                                  const std::optional<AssetWriter::AudioSettings>& settings);
    void setVideoTrackTransform(const QTransform& transform);
    // A delegate without a queue is ignored; a null delegate clears it and keeps the queue given.
    void setDelegate(std::weak_ptr<WQAssetWriterCoordinatorDelegate> delegate, WQCallbackQueue callbackQueue,
                     bool clear = false);

    void prepareToRecord();
    void appendVideoSampleBuffer(const CaptureSampleBufferPtr& buffer);
    void appendAudioSampleBuffer(const CaptureSampleBufferPtr& buffer);
    void finishRecording();

    [[nodiscard]] int status() const;
    [[nodiscard]] QUrl URL() const { return m_url; }
    [[nodiscard]] QTransform videoTrackTransform() const;

    // The fallback video settings for a source of that many pixels.
    [[nodiscard]] static AssetWriter::VideoSettings fallbackVideoSettings(QSize source);

private:
    void appendSampleBuffer(const CaptureSampleBufferPtr& buffer, CaptureMediaType mediaType);
    void transitionToStatus(int status, const std::optional<WQCaptureError>& error);
    std::optional<WQCaptureError> setupInputs(AssetWriter& writer);

    QUrl m_url;
    mutable std::recursive_mutex m_lock; // guards everything below but the writing queue
    int m_status = Idle;
    std::weak_ptr<WQAssetWriterCoordinatorDelegate> m_delegate;
    WQCallbackQueue m_delegateCallbackQueue;
    std::shared_ptr<AssetWriter> m_assetWriter;
    bool m_haveStartedSession = false; // writing queue only
    std::optional<CaptureFormatDescription> m_audioFormat;
    std::optional<AssetWriter::AudioSettings> m_audioSettings;
    std::optional<CaptureFormatDescription> m_videoFormat;
    std::optional<AssetWriter::VideoSettings> m_videoSettings;
    QTransform m_videoTrackTransform;
    // Last: destroyed first, so every queued step runs while the members still exist.
    std::unique_ptr<dispatch::SerialQueue> m_writingQueue;
};
