/*
 * Runs the capture screen: touches arrive from WQShortVideoView as actions, become calls on the
 * coordinator, and the results come back as one WQCaptureMediaItem to review, retake or send.
 * Probing and JPEG encoding run on the thread pool, and their results return to the main queue
 * behind a QPointer, since the screen may be gone by then. A clip under one second becomes a
 * photo, and one above kMaxClipBytes is re-encoded before it is shown. m_isCapturingImage blocks a
 * second photo, and m_endCapturing blocks focusing until a retake.
 */
#include "WQShortVideoController.h"

#include "Clock.h"
#include "DeviceOrientation.h"
#include "Dispatch.h"
#include "DisplayLink.h"
#include "Log.h"
#include "MediaProbe.h"
#include "NotificationCenter.h"
#include "RVFileManagerHelper.h"
#include "RVScreenRegistry.h"
#include "UIImageView.h"
#include "UIView.h"
#include "VideoExportSession.h"
#include "WQCapturePreviewView.h"
#include "WQMessageUtility.h"
#include "WQNoCameraAlert.h"
#include "WQVideoPreviewView.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {

constexpr double kMaskDelay = 0.65;
constexpr double kMaskFade = 1.0;
constexpr double kPhotoDebounce = 0.4;
constexpr double kRetakeFade = 0.1;

// Encodes only to measure: the bytes are thrown away and the item keeps the QImage, so the size
// belongs to a JPEG of quality 80.
quint64 jpegSize(const QImage& image) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return quint64(data.size());
}

} // namespace

WQShortVideoController::WQShortVideoController(QObject* parent) : UIViewController(parent) {
    setPrefersStatusBarHidden(true);
}

WQShortVideoController::~WQShortVideoController() {
    // The coordinator holds a bare delegate pointer and can outlive the screen for a moment, for
    // instance while a photo completion holds it.
    if (m_captureCoordinator) {
        m_captureCoordinator->setDelegate(nullptr, {});
    }
    // The observer and the orientation notifications are set up in viewDidLoad(), so they are
    // undone only if the view was loaded.
    if (isViewLoaded()) {
        NotificationCenter::defaultCenter().removeObserver(this);
        DeviceOrientation::endGeneratingNotifications();
    }
}

void WQShortVideoController::registerScreen() {
    RVScreenRegistry::registerScreen(
        QStringLiteral("WQShortVideoController"), [](const QString&) { return new WQShortVideoController(); },
        false);
}

void WQShortVideoController::loadView() {
    auto* view = new QWidget;
    UIView::setBackgroundColor(view, Qt::black);
    setView(view);
}

WQShortVideoView* WQShortVideoController::shortVideoView() {
    if (!m_shortVideoView) {
        m_shortVideoView = new WQShortVideoView(view());
        m_shortVideoView->setDelegate(this);
    }
    return m_shortVideoView;
}

// Made at the first clip, like previewImageView() at the first photo, and placed under the
// controls so that retake and send stay in reach.
WQVideoPreviewView* WQShortVideoController::videoPreviewView() {
    if (!m_videoPreviewView) {
        m_videoPreviewView = new WQVideoPreviewView(view());
        m_videoPreviewView->setGeometry(view()->rect());
        m_videoPreviewView->hide();
        m_videoPreviewView->stackUnder(shortVideoView());
    }
    return m_videoPreviewView;
}

UIImageView* WQShortVideoController::previewImageView() {
    if (!m_previewImageView) {
        m_previewImageView = new UIImageView(view());
        m_previewImageView->setBackgroundColor(Qt::black);
        m_previewImageView->setContentMode(UIViewContentMode::ScaleAspectFit);
        m_previewImageView->setGeometry(view()->rect());
        m_previewImageView->hide();
        m_previewImageView->stackUnder(shortVideoView());
    }
    return m_previewImageView;
}

DisplayLink* WQShortVideoController::displayLink() {
    if (!m_displayLink) {
        m_displayLink = std::make_unique<DisplayLink>([this] { displayDidRefresh(); }, 60);
    }
    return m_displayLink.get();
}

void WQShortVideoController::viewDidLoad() {
    m_captureCoordinator = WQCaptureSessionAssetWriterCoordinator::create();
    QPointer<WQShortVideoController> self(this);
    // Coordinator notifications are moved to the main queue here, which lets the delegate methods
    // below touch widgets directly.
    m_captureCoordinator->setDelegate(
        this, [self](std::function<void()> work) { dispatch::mainAsync(std::move(work), self); });
    m_previewLayer = m_captureCoordinator->previewLayer();
    // setParent() hands the preview's ownership to the screen's view and also hides it, so show()
    // has to follow.
    m_previewLayer->setParent(view());
    m_previewLayer->setGeometry(view()->rect());
    m_previewLayer->show();
    m_previewLayer->lower();

    m_maskLayer = new QWidget(view());
    UIView::setBackgroundColor(m_maskLayer, Qt::black);
    m_maskLayer->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_maskLayer->setGeometry(view()->rect());
    m_maskLayer->stackUnder(shortVideoView());
    m_maskLayer->show();

    shortVideoView()->setGeometry(view()->rect());
    shortVideoView()->setOnlyTakePhoto(m_onlyTakePhoto);
    shortVideoView()->show();
    shortVideoView()->raise();

    DeviceOrientation::beginGeneratingNotifications();
    NotificationCenter::defaultCenter().addObserver(
        DeviceOrientation::DidChangeNotification, this, [this](const Notification& notification) {
            handleDeviceOrientationChange(
                notification.userInfo.value(DeviceOrientation::kOrientationKey).toInt());
        });
}

void WQShortVideoController::viewDidLayoutSubviews() {
    const QRect bounds = view()->rect();
    // The members are read directly and not through their getters, so a layout pass does not
    // create the review views; those not made yet are skipped.
    for (QWidget* child : {static_cast<QWidget*>(m_previewLayer), static_cast<QWidget*>(m_maskLayer),
                           static_cast<QWidget*>(m_shortVideoView), static_cast<QWidget*>(m_videoPreviewView),
                           static_cast<QWidget*>(m_previewImageView)}) {
        if (child) {
            child->setGeometry(bounds);
        }
    }
}

void WQShortVideoController::viewWillAppear(bool) {
    m_captureCoordinator->startRunning();
    // Black again at each appearance, since the last fade left the mask at 0. It stays for 0.65
    // and fades for 1.0, so the picture is clear 1.65 after this call, while the session starts on
    // its own queue.
    UIView::applyAlpha(m_maskLayer, 1.0);
    UIView::animate(kMaskFade, kMaskDelay, UIViewAnimationCurve::Linear,
                    [this] { UIView::setAlpha(m_maskLayer, 0); });
}

void WQShortVideoController::viewDidAppear(bool) {
    shortVideoView()->showFocusImageAtPoint(QRectF(view()->rect()).center());
    shortVideoView()->tipLabelAnimation();
    // An answer known when create() ran had no delegate to go to, and one that came during the
    // transition was passed over, so both are told here.
    if (knowsThereIsNoCamera()) {
        WQNoCameraAlert::present(this);
    }
}

void WQShortVideoController::coordinatorDidLookForCameras(WQCaptureSessionCoordinator*) {
    // An answer while the screen comes in is told when it has appeared; one while it goes, never.
    if (appearance() == Appearance::Appeared && knowsThereIsNoCamera()) {
        WQNoCameraAlert::present(this);
    }
}

// Also false while the look is still running; knowsThereIsNoCamera() tells the two apart.
bool WQShortVideoController::hasCamera() const {
    return m_captureCoordinator && m_captureCoordinator->cameraDeviceInput();
}

bool WQShortVideoController::knowsThereIsNoCamera() const {
    return m_captureCoordinator && m_captureCoordinator->hasLookedForCameras() && !hasCamera();
}

void WQShortVideoController::refuseWithoutCamera() {
    WQNoCameraAlert::present(this);
    restoreCaptureControls();
}

// Delayed to a later turn of the main queue, so the controls are reset after the touch handler
// that led here has returned.
void WQShortVideoController::restoreCaptureControls() {
    QPointer<WQShortVideoController> self(this);
    dispatch::mainAsync([self] {
        if (self) {
            self->shortVideoView()->showConfirmView(false);
        }
    });
}

void WQShortVideoController::viewWillDisappear(bool) {
    m_captureCoordinator->stopRunning();
    displayLink()->invalidate();
}

void WQShortVideoController::viewDidDisappear(bool) {
    if (m_didDisappear) {
        m_didDisappear();
    }
}

void WQShortVideoController::handleDeviceOrientationChange(int orientation) {
    if (orientation >= 1 && orientation <= 4) {
        shortVideoView()->cameraImageRotateToOrientation(orientation);
    }
}

QUrl WQShortVideoController::newVideoFileURL() {
    const QString folder = RVFileManagerHelper::videoDirectoryPathOfCurrentUser();
    QDir().mkpath(folder);
    // Names come from the time; a second name within the same instant takes another sample.
    QString sample = QStringLiteral("out.mp4");
    QString path;
    // If out.mp4 gives a taken name the loop tries out1.mp4, then out2.mp4, until one is free.
    // Nothing is created here: the name is taken once something writes the file.
    for (int attempt = 1;; ++attempt) {
        path = QDir(folder).filePath(WQMessageUtility::createHashName(sample));
        if (!QFileInfo::exists(path)) {
            break;
        }
        sample = QStringLiteral("out%1.mp4").arg(attempt);
    }
    return QUrl::fromLocalFile(path);
}

void WQShortVideoController::shortVideoViewAction(WQShortVideoView*, int action) {
    switch (action) {
    case Back:
        dismissViewController(true);
        break;
    case SwapCamera:
        m_captureCoordinator->swapFrontAndBackCameras();
        break;
    case TakePhoto:
    case StartRecording:
    case StopRecording:
        // The order of the two checks matters: during the look the camera is missing as well, and
        // that must not bring up the alert.
        if (!m_captureCoordinator->hasLookedForCameras()) {
            // No camera yet, and none known to be missing: the touch takes nothing.
            restoreCaptureControls();
            break;
        }
        if (!hasCamera()) {
            // Nothing to take a picture with: no photo, and no clip without pictures.
            refuseWithoutCamera();
            break;
        }
        captureAction(action);
        break;
    case Retake:
        retake();
        break;
    case Send:
        sendItem();
        break;
    default:
        break;
    }
}

void WQShortVideoController::captureAction(int action) {
    switch (action) {
    case TakePhoto:
        captureImage();
        m_endCapturing = true;
        break;
    case StartRecording:
        // In photo-only mode no recording starts, and the stop that follows finds the coordinator
        // Idle and does nothing there.
        if (!m_onlyTakePhoto) {
            const QUrl url = newVideoFileURL();
            // The count is cleared before the start, because the display link begins to count once
            // the coordinator reports Recording.
            m_currentRecordFrameCount = 0;
            m_captureCoordinator->startRecordingToOutputFileURL(url);
        }
        break;
    case StopRecording:
        displayLink()->setPaused(true);
        m_captureCoordinator->stopRecording();
        m_endCapturing = true;
        break;
    default:
        break;
    }
}

void WQShortVideoController::shortVideoViewZoomLens(WQShortVideoView*, double factor) {
    m_captureCoordinator->setScaleFactor(factor);
}

void WQShortVideoController::shortVideoViewFocusAtPoint(WQShortVideoView*, const QPointF& point) {
    if (m_endCapturing) {
        return;
    }
    // The preview maps the touch into the camera's 0..1 space; without a preview the centre is
    // used, while the focus mark still appears at the touch.
    auto* preview = static_cast<WQCapturePreviewView*>(m_previewLayer.data());
    m_captureCoordinator->setFocusPoint(preview ? preview->captureDevicePointOfInterestForPoint(point)
                                                : QPointF(0.5, 0.5));
    shortVideoView()->showFocusImageAtPoint(point);
}

void WQShortVideoController::coordinatorDidBeginRecording(WQCaptureSessionCoordinator*) {
    // Progress starts here and not at the touch, so the writer's preparation does not count toward
    // the limit.
    displayLink()->setPaused(false);
}

void WQShortVideoController::displayDidRefresh() {
    // Time is measured in display refreshes, so half of kMaxRecordFrames shows 0.5. At the limit
    // the clip is stopped here, and a stop sent when the finger lifts is ignored by the
    // coordinator while it is stopping or Idle.
    ++m_currentRecordFrameCount;
    shortVideoView()->setCurrentProgress(double(m_currentRecordFrameCount) / kMaxRecordFrames);
    if (m_currentRecordFrameCount >= kMaxRecordFrames) {
        displayLink()->setPaused(true);
        m_captureCoordinator->stopRecording();
        m_endCapturing = true;
    }
}

// Runs off the main thread and touches no member. filePath stays empty, by which retake() knows
// that there is no file to remove.
WQCaptureMediaItemPtr WQShortVideoController::photoItem(const QImage& image) {
    auto item = std::make_shared<WQCaptureMediaItem>();
    item->type = WQCaptureMediaItem::Photo;
    item->createDate = Clock::now();
    item->fileSize = jpegSize(image);
    item->resolution = image.size();
    item->duration = 0;
    item->captureImage = image;
    return item;
}

void WQShortVideoController::captureImage() {
    // Cleared again by a failure, by showPhoto() after its delay, by returnToLive() or by
    // retake().
    if (m_isCapturingImage) {
        return;
    }
    m_isCapturingImage = true;
    QPointer<WQShortVideoController> self(this);
    // The completion runs on a pool thread, where the screen must not be touched. A weak
    // coordinator of its own lets it stop the session there without going through self.
    std::weak_ptr<WQCaptureSessionAssetWriterCoordinator> coordinator = m_captureCoordinator;
    m_captureCoordinator->capturePhoto(
        [self, coordinator](const std::optional<WQCaptureError>& error, const QImage& image) {
            if (error || image.isNull()) {
                dispatch::mainAsync([self] {
                    if (!self) {
                        return;
                    }
                    self->shortVideoView()->showConfirmView(false);
                    self->m_captureCoordinator->startRunning();
                    self->m_isCapturingImage = false;
                });
                return;
            }
            if (auto target = coordinator.lock()) {
                target->stopRunning(); // the picture freezes on the photo
            }
            const WQCaptureMediaItemPtr item = photoItem(image);
            dispatch::mainAsync([self, item] {
                if (self) {
                    self->showPhoto(item);
                }
            });
        });
}

void WQShortVideoController::showPhoto(const WQCaptureMediaItemPtr& item) {
    m_currentCaptureItem = item;
    m_takeImage = item->captureImage;
    shortVideoView()->showConfirmView(true);
    previewImageView()->setImage(m_takeImage);
    // retake() fades the view to 0, so the alpha has to be restored before it is shown again.
    UIView::applyAlpha(previewImageView(), 1.0);
    previewImageView()->show();
    QPointer<WQShortVideoController> self(this);
    // The guard is held for another 0.4 so that a quick second touch takes no photo.
    Clock::schedule(
        kPhotoDebounce,
        [self] {
            if (self) {
                self->m_isCapturingImage = false;
            }
        },
        this);
}

QImage WQShortVideoController::captureLastFrameFromVideoURL(const QUrl& url, double videoDuration) {
    return MediaProbe::orientedFrame(url.toLocalFile(), videoDuration);
}

void WQShortVideoController::coordinatorDidFinishRecordingToOutputFileURL(
    WQCaptureSessionCoordinator*, const QUrl& url, const std::optional<WQCaptureError>& error) {
    if (error) {
        logWarning(QStringLiteral("recording failed: %1").arg(error->localizedDescription));
        QFile::remove(url.toLocalFile()); // what the writer left holds no clip
        shortVideoView()->showConfirmView(false);
        return;
    }
    QPointer<WQShortVideoController> self(this);
    dispatch::globalAsync([self, url] {
        const auto info = MediaProbe::videoInfo(url.toLocalFile());
        // Whole seconds only: 0.9 becomes 0 and goes on as a photo, 1.7 becomes a clip of 1. A
        // file that cannot be probed counts as 0, and finishRecordingAsPhoto() removes it.
        const double seconds = info ? std::floor(info->seconds) : 0;
        dispatch::mainAsync([self, url, seconds] {
            if (!self) {
                return;
            }
            if (seconds < 1) {
                self->finishRecordingAsPhoto(url);
            } else {
                self->finishRecordingAsVideo(url, seconds);
            }
        });
    });
}

void WQShortVideoController::finishRecordingAsPhoto(const QUrl& url) {
    QPointer<WQShortVideoController> self(this);
    dispatch::globalAsync([self, url] {
        // The frame has to be read before the file is removed. A null image turns into a null
        // item, which sends the screen back to the live picture.
        const QImage image = captureLastFrameFromVideoURL(url, 0);
        // The clip goes either way: its picture becomes the photo, or it has none.
        QFile::remove(url.toLocalFile());
        const WQCaptureMediaItemPtr item = image.isNull() ? nullptr : photoItem(image);
        dispatch::mainAsync([self, item] {
            if (!self) {
                return;
            }
            if (item) {
                self->showPhoto(item);
            } else {
                self->returnToLive();
            }
        });
    });
}

void WQShortVideoController::returnToLive() {
    shortVideoView()->showConfirmView(false);
    m_captureCoordinator->startRunning();
    m_isCapturingImage = false;
}

void WQShortVideoController::finishRecordingAsVideo(const QUrl& url, double seconds) {
    QPointer<WQShortVideoController> self(this);
    dispatch::globalAsync([self, url, seconds] {
        const QString path = url.toLocalFile();
        auto item = std::make_shared<WQCaptureMediaItem>();
        item->type = WQCaptureMediaItem::Video;
        item->createDate = Clock::now();
        item->filePath = url;
        item->fileSize = quint64(QFileInfo(path).size());
        item->duration = seconds;
        // If this probe fails the resolution keeps its default and the clip is shown all the same.
        if (const auto info = MediaProbe::videoInfo(path)) {
            item->resolution = MediaProbe::displaySize(*info);
        }
        dispatch::mainAsync([self, item] {
            if (!self) {
                return;
            }
            if (item->fileSize <= kMaxClipBytes) {
                self->showClip(item);
            } else {
                self->reencode(item);
            }
            self->m_captureCoordinator->setScaleFactor(1.0);
        });
    });
}

void WQShortVideoController::reencode(const WQCaptureMediaItemPtr& item) {
    auto* session = new VideoExportSession(item->filePath.toLocalFile(), kHighestQualityPreset);
    // The screen as parent deletes an unfinished export with itself; guard then turns null and
    // counts as not completed.
    session->setParent(this);
    // The recording still exists under its own name, so the export gets another one and the source
    // stays readable until the end.
    const QUrl output = newVideoFileURL();
    session->setOutputPath(output.toLocalFile());
    session->setOutputFileType(VideoExportSession::kFileTypeMPEG4);
    session->setShouldOptimizeForNetworkUse(true);
    QPointer<WQShortVideoController> self(this);
    QPointer<VideoExportSession> guard(session);
    session->exportAsynchronously([self, guard, item, output] {
        // Read before deleteLater(), and only a completed export lets the recording be removed.
        // Duration and resolution stay those of the recording.
        const bool completed = guard && guard->status() == VideoExportSession::Status::Completed;
        if (guard) {
            guard->deleteLater();
        }
        if (!self) {
            return;
        }
        if (completed) {
            QFile::remove(item->filePath.toLocalFile());
            item->filePath = output;
            item->fileSize = quint64(QFileInfo(output.toLocalFile()).size());
        } else {
            // The recording stays the item's file, with its own size: it is reviewed and sent as
            // what it is, never under the name or size of an export that did not happen.
            logWarning(QStringLiteral("re-encoding the clip failed; the recording is kept"));
        }
        self->showClip(item);
    });
}

void WQShortVideoController::showClip(const WQCaptureMediaItemPtr& item) {
    m_currentCaptureItem = item;
    shortVideoView()->showConfirmView(true);
    videoPreviewView()->setVideoURL(item->filePath);
    videoPreviewView()->startPlay();
    UIView::applyAlpha(videoPreviewView(), 1.0);
    videoPreviewView()->show();
}

void WQShortVideoController::retake() {
    m_isCapturingImage = false;
    // A rejected clip leaves the disk here; a photo's empty URL is not a local file and is
    // skipped.
    if (m_currentCaptureItem && m_currentCaptureItem->filePath.isLocalFile()) {
        QFile::remove(m_currentCaptureItem->filePath.toLocalFile());
    }
    m_currentCaptureItem.reset();
    m_captureCoordinator->startRunning();
    if (m_videoPreviewView) {
        m_videoPreviewView->stopPlay();
    }
    // The review views are faded first and hidden in the completion, where the controls also
    // return. The members are tested and not their getters, since either view may never have been
    // made.
    QPointer<WQShortVideoController> self(this);
    UIView::animate(
        kRetakeFade,
        [this] {
            if (m_videoPreviewView) {
                UIView::setAlpha(m_videoPreviewView, 0);
            }
            if (m_previewImageView) {
                UIView::setAlpha(m_previewImageView, 0);
            }
        },
        [self](bool) {
            if (!self) {
                return;
            }
            if (self->m_videoPreviewView) {
                self->m_videoPreviewView->hide();
            }
            if (self->m_previewImageView) {
                self->m_previewImageView->hide();
            }
            self->shortVideoView()->showConfirmView(false);
        });
    // Set without waiting for the fade, so focusing works again at once.
    m_endCapturing = false;
}

void WQShortVideoController::sendItem() {
    if (m_videoPreviewView) {
        m_videoPreviewView->stopPlay();
    }
    if (m_sendHandler) {
        // Copies go into the queued call because dismissing may destroy the screen before it runs.
        // The clip's file is left for the handler, and the item is null if nothing was captured.
        auto handler = m_sendHandler;
        auto item = m_currentCaptureItem;
        dispatch::mainAsync([handler, item] { handler(item); });
    }
    dismissViewController(true);
}
