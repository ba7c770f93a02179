#pragma once

#include "RVShortVideoScreen.h"
#include "UIViewController.h"
#include "WQCaptureSessionAssetWriterCoordinator.h"
#include "WQShortVideoView.h"

#include <QPointer>

class DisplayLink;
class UIImageView;
class WQVideoPreviewView;

// The full-screen camera: a tap on the ring takes a photo, a hold records a clip of at most ten
// seconds; the result is reviewed (photo, or the clip in a loop) and then sent or retaken. Send
// hands one item to the caller and closes the screen.
class WQShortVideoController : public UIViewController,
                               public RVShortVideoScreen,
                               public WQShortVideoViewDelegate,
                               public WQCaptureSessionCoordinatorDelegate {
    Q_OBJECT
public:
    explicit WQShortVideoController(QObject* parent = nullptr);
    ~WQShortVideoController() override;

    static void registerScreen();

    // RVShortVideoScreen
    void setSendHandler(std::function<void(const WQCaptureMediaItemPtr& item)> handler) override {
        m_sendHandler = std::move(handler);
    }
    void setDidDisappear(std::function<void()> handler) override { m_didDisappear = std::move(handler); }
    void setOnlyTakePhoto(bool only) override { m_onlyTakePhoto = only; }

    [[nodiscard]] WQShortVideoView* shortVideoView();
    [[nodiscard]] WQVideoPreviewView* videoPreviewView();
    [[nodiscard]] UIImageView* previewImageView();
    [[nodiscard]] WQCaptureMediaItemPtr currentCaptureItem() const { return m_currentCaptureItem; }
    [[nodiscard]] const std::shared_ptr<WQCaptureSessionAssetWriterCoordinator>& captureCoordinator() const {
        return m_captureCoordinator;
    }
    [[nodiscard]] bool endCapturing() const { return m_endCapturing; }
    [[nodiscard]] bool isCapturingImage() const { return m_isCapturingImage; }
    [[nodiscard]] qint64 currentRecordFrameCount() const { return m_currentRecordFrameCount; }
    [[nodiscard]] DisplayLink* displayLink();

    void captureImage();
    // The frame at that second, turned as the clip is shown; null when none comes out.
    [[nodiscard]] static QImage captureLastFrameFromVideoURL(const QUrl& url, double videoDuration);

    // WQShortVideoViewDelegate
    void shortVideoViewAction(WQShortVideoView* view, int action) override;
    void shortVideoViewZoomLens(WQShortVideoView* view, double factor) override;
    void shortVideoViewFocusAtPoint(WQShortVideoView* view, const QPointF& point) override;
    // WQCaptureSessionCoordinatorDelegate
    void coordinatorDidBeginRecording(WQCaptureSessionCoordinator* coordinator) override;
    void coordinatorDidLookForCameras(WQCaptureSessionCoordinator* coordinator) override;
    void coordinatorDidFinishRecordingToOutputFileURL(WQCaptureSessionCoordinator* coordinator,
                                                      const QUrl& url,
                                                      const std::optional<WQCaptureError>& error) override;

    static constexpr qint64 kMaxRecordFrames = 600; // ten seconds of display ticks
    static constexpr quint64 kMaxClipBytes = 3 * 1024 * 1024;
    inline static const QString kHighestQualityPreset = QStringLiteral("AVAssetExportPresetHighestQuality");

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    // The photo and record actions, with a camera to take them.
    void captureAction(int action);
    [[nodiscard]] bool hasCamera() const;
    // The cameras are known, and there is none.
    [[nodiscard]] bool knowsThereIsNoCamera() const;
    // A touch that would take a picture, on a machine without a camera: the alert, and the
    // overlay's controls stay.
    void refuseWithoutCamera();
    // The overlay hides its buttons after it reports a touch that takes nothing: they come back.
    void restoreCaptureControls();
    void displayDidRefresh();
    void finishRecordingAsPhoto(const QUrl& url);
    void finishRecordingAsVideo(const QUrl& url, double seconds);
    void reencode(const WQCaptureMediaItemPtr& item);
    void showPhoto(const WQCaptureMediaItemPtr& item);
    void showClip(const WQCaptureMediaItemPtr& item);
    void returnToLive();
    void retake();
    void sendItem();
    void handleDeviceOrientationChange(int orientation);
    [[nodiscard]] static WQCaptureMediaItemPtr photoItem(const QImage& image);
    [[nodiscard]] static QUrl newVideoFileURL();

    std::function<void(const WQCaptureMediaItemPtr&)> m_sendHandler;
    std::function<void()> m_didDisappear;
    bool m_onlyTakePhoto = false;
    QPointer<WQShortVideoView> m_shortVideoView;
    QPointer<WQVideoPreviewView> m_videoPreviewView;
    QPointer<UIImageView> m_previewImageView;
    QPointer<QWidget> m_previewLayer;
    QPointer<QWidget> m_maskLayer;
    WQCaptureMediaItemPtr m_currentCaptureItem;
    std::shared_ptr<WQCaptureSessionAssetWriterCoordinator> m_captureCoordinator;
    std::unique_ptr<DisplayLink> m_displayLink;
    QImage m_takeImage;
    qint64 m_currentRecordFrameCount = 0;
    bool m_endCapturing = false;
    bool m_isCapturingImage = false;
};
