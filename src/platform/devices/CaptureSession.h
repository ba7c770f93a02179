#pragma once

#include "CaptureDevice.h"
#include "CaptureMetadataOutput.h"

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class CameraFeed;
class LiveMicrophone;

// The capture session. While running, a live camera input (one of the machine's own) gives its
// pictures as the camera delivers them and a live microphone the default input's sound; a
// synthetic camera input gives frames at 30 per second and a synthetic microphone a tone, both
// timed by the foundation's Clock. Everything is handed to the data outputs on the main thread.
// Start, stop and the configuration calls may come from any thread.
class CaptureSession : public QObject {
public:
    using SampleHandler = std::function<void(const CaptureSampleBufferPtr& buffer)>;
    // Encoded JPEG, or an error text; called on a pool thread.
    using StillCompletion = std::function<void(const QByteArray& jpeg, const QString& error)>;

    struct StillImageSettings {
        int orientation = 1; // 1 portrait, 2 upside down, 3 landscape right, 4 landscape left
        bool mirrored = false;
        double scaleAndCropFactor = 1.0;
    };

    inline static const QString kPresetHigh = QStringLiteral("AVCaptureSessionPresetHigh");

    CaptureSession();
    ~CaptureSession() override;

    // One input of each media type.
    [[nodiscard]] bool canAddInput(const CaptureDevicePtr& input) const;
    void addInput(const CaptureDevicePtr& input);
    void removeInput(const CaptureDevicePtr& input);
    [[nodiscard]] CaptureDevicePtr cameraInput() const;
    [[nodiscard]] CaptureDevicePtr microphoneInput() const;
    void beginConfiguration() {}
    void commitConfiguration() {}
    [[nodiscard]] bool canSetSessionPreset(const QString& preset) const { return preset == kPresetHigh; }
    void setSessionPreset(const QString& preset) { m_preset = preset; }

    // One frame output: refused while one is set.
    [[nodiscard]] bool canAddVideoDataOutput() const;
    void setVideoDataOutput(SampleHandler handler);
    // One code output; it reads the camera's frames while the session runs.
    [[nodiscard]] bool canAddMetadataOutput(const std::shared_ptr<CaptureMetadataOutput>& output) const;
    void addMetadataOutput(const std::shared_ptr<CaptureMetadataOutput>& output);
    void setAudioDataOutput(SampleHandler handler);
    // The live picture for a preview, each frame as the camera gives it; main thread only.
    void setPreviewHandler(std::function<void(const QImage& frame, CaptureDevicePosition position)> handler);
    void addStillImageOutput();
    // Whether a still can be taken: an output was added and a camera feeds it.
    [[nodiscard]] bool hasStillImageConnection() const;
    void captureStillImage(const StillImageSettings& settings, StillCompletion completion);

    void startRunning();
    void stopRunning();
    [[nodiscard]] bool isRunning() const;
    // The presentation time a sample captured now would carry.
    [[nodiscard]] double presentationTimeNow() const;

private:
    void scheduleTick();
    void tick();
    // Main thread: the frame or the sound reaches the preview, the code output and the data outputs.
    void deliverFrame(const QImage& image, const CaptureDevicePtr& camera, std::optional<double> brightness);
    void deliverSound(std::vector<float> samples);
    // Main thread: opens or closes the live camera and microphone to match the inputs.
    void followLiveInputs();

    mutable std::mutex m_mutex; // guards the inputs, outputs and the running flag
    CaptureDevicePtr m_camera;
    CaptureDevicePtr m_microphone;
    SampleHandler m_videoHandler;
    SampleHandler m_audioHandler;
    std::shared_ptr<CaptureMetadataOutput> m_metadataOutput;
    QString m_preset;
    bool m_stillOutput = false;
    bool m_running = false;
    // Main thread only: the tick schedule.
    quint64 m_tickTask = 0;
    qint64 m_frameNumber = 0;
    qint64 m_samplesSent = 0;
    double m_startSeconds = 0;
    double m_runStartSeconds = 0;
    qint64 m_runFrames = 0;
    QImage m_lastFrame;
    std::unique_ptr<CameraFeed> m_cameraFeed;
    std::unique_ptr<LiveMicrophone> m_liveMicrophone;
    std::function<void(const QImage&, CaptureDevicePosition)> m_previewHandler;
};
