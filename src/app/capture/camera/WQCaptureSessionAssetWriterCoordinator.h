#pragma once

#include "AssetWriter.h"
#include "WQAssetWriterCoordinator.h"
#include "WQCaptureSessionCoordinator.h"

#include <QImage>

#include <atomic>

class MotionManager;

// The camera screen's pipeline: the session's picture and sound outputs, stills, the recording
// state machine around one asset writer per recording, and the device orientation read from the
// accelerometer. Made with create(); calls come from the main thread.
class WQCaptureSessionAssetWriterCoordinator : public WQCaptureSessionCoordinator,
                                               public WQAssetWriterCoordinatorDelegate {
public:
    enum RecordingStatus { Idle = 0, StartingRecording = 1, Recording = 2, StoppingRecording = 3 };
    // Exactly one of the two is set; called on a pool thread.
    using PhotoCompletion =
        std::function<void(const std::optional<WQCaptureError>& error, const QImage& image)>;

    inline static const QString kPhotoErrorDomain = QStringLiteral("WQShortRercoder");
    inline static const QString kCoordinatorErrorDomain =
        QStringLiteral("WQCaptureSessionAssetWriterCoordinator");

    [[nodiscard]] static std::shared_ptr<WQCaptureSessionAssetWriterCoordinator> create();
    WQCaptureSessionAssetWriterCoordinator();
    ~WQCaptureSessionAssetWriterCoordinator() override;

    void startRecordingToOutputFileURL(const QUrl& url) override;
    void stopRecording() override;
    void capturePhoto(PhotoCompletion completion);

    [[nodiscard]] int recordingStatus() const;
    [[nodiscard]] QUrl recordingURL() const;
    // True once the camera's pictures reach the pipeline; a recording started before has no video track.
    [[nodiscard]] bool hasVideoFormat() const;
    [[nodiscard]] int startCaptureOrientation() const { return m_startCaptureOrientation; }
    [[nodiscard]] const AssetWriter::VideoSettings& videoCompressionSettings() const {
        return m_videoSettings;
    }
    [[nodiscard]] const AssetWriter::AudioSettings& audioCompressionSettings() const {
        return m_audioSettings;
    }
    [[nodiscard]] std::shared_ptr<WQAssetWriterCoordinator> assetWriterCoordinator() const;
    [[nodiscard]] MotionManager* motionManager();

    // From the capture session's outputs (on the data queues).
    void captureOutputDidOutputSampleBuffer(const CaptureSampleBufferPtr& buffer);
    [[nodiscard]] bool takesSample(const CaptureSampleBuffer& buffer) const; // under m_lock

    // From the writer (on this recording's callback queue).
    void writerCoordinatorDidFinishPreparing(WQAssetWriterCoordinator* coordinator) override;
    void writerCoordinatorDidFailWithError(WQAssetWriterCoordinator* coordinator,
                                           const WQCaptureError& error) override;
    void writerCoordinatorDidFinishRecording(WQAssetWriterCoordinator* coordinator) override;

    // Settings for a screen of w x h points.
    [[nodiscard]] static AssetWriter::VideoSettings videoSettingsForScreen(QSize points);
    // The orientation (1 to 4) an acceleration says the device is held in.
    [[nodiscard]] static int orientationForAcceleration(double x, double y);
    // The video track's transform for a camera and the orientation at the start.
    [[nodiscard]] static QTransform videoTransform(CaptureDevicePosition position, int orientation);
    // The orientation a photo is taken in.
    [[nodiscard]] static int photoOrientation(int startCaptureOrientation);

private:
    void connectOutputs();
    void transitionToRecordingStatus(int status, const std::optional<WQCaptureError>& error);
    void startMotionUpdates();
    void stopMotionUpdates();

    int m_recordingStatus = Idle; // under m_lock
    // While stopping, samples captured before the stop still go into the clip (under m_lock).
    double m_stopPresentationTime = 0;
    QUrl m_recordingURL;
    std::optional<CaptureFormatDescription> m_outputVideoFormatDescription;
    std::optional<CaptureFormatDescription> m_outputAudioFormatDescription;
    std::shared_ptr<WQAssetWriterCoordinator> m_assetWriterCoordinator;
    AssetWriter::VideoSettings m_videoSettings;
    AssetWriter::AudioSettings m_audioSettings;
    std::atomic<int> m_startCaptureOrientation{0};
    std::unique_ptr<MotionManager> m_motionManager; // main thread
    std::shared_ptr<dispatch::SerialQueue> m_writerCallbackQueue;
    std::shared_ptr<dispatch::SerialQueue> m_audioDataOutputQueue;
    std::shared_ptr<dispatch::SerialQueue> m_videoDataOutputQueue;
};
