// The camera screen as a person uses it, on the synthetic camera and the virtual clock: a tap
// for a photo, holds of various lengths for clips, the time limit, retake and send, zoom and
// focus, and the overlay's look on both phones.
#include "CaptureDeviceDiscovery.h"
#include "ClipPlayer.h"
#include "DeviceOrientation.h"
#include "DeviceProfile.h"
#include "DeviceSources.h"
#include "DisplayLink.h"
#include "MediaProbe.h"
#include "MotionManager.h"
#include "RVButton.h"
#include "RVScreenRegistry.h"
#include "RVShortVideoScreen.h"
#include "RVSignedInUser.h"
#include "SyntheticCamera.h"
#include "UIAccessibilityAudit.h"
#include "UIAlertAction.h"
#include "UIAlertController.h"
#include "UIImageView.h"
#include "UIKeyboardNavigation.h"
#include "UIWindow.h"
#include "VideoExportSession.h"
#include "WQNoCameraAlert.h"
#include "WQShortVideoController.h"
#include "WQShortVideoView.h"
#include "WQVideoPreviewView.h"

#include "Clock.h"
#include "HeldCameraLook.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

using namespace testing_support;

namespace {

// Delivers the event at once, without the queue, so the widget has handled it on return. Qt
// expects the buttons still held after the event, hence none for a release.
void mouse(QWidget* target, QEvent::Type type, QPoint local) {
    QMouseEvent event(type, QPointF(local), target->mapToGlobal(QPointF(local)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

class ShortVideoScreen : public ::testing::Test {
protected:
    // The user id comes first because the clip folder belongs to the signed-in user. Registering
    // the screen is what lets present() create it by name. The landscape frame size explains the
    // 180 by 320 photo expected once it stands upright.
    void SetUp() override {
        RVSignedInUser::setUid(10001);
        SyntheticCamera::setFrameSize({320, 180});
        WQShortVideoController::registerScreen();
    }
    // The window goes first, while the camera and the user it works with are still set. A virtual
    // second then lets pending timers run out before the shared settings return to their defaults
    // for the next test.
    void TearDown() override {
        window.reset();
        processEvents();
        Clock::advance(1);
        processEvents();
        RVSignedInUser::setUid(0);
        VideoExportSession::failNextExports(0);
        SyntheticCamera::reset();
        MotionManager::reset();
        DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
    }

    // Opens the camera by name, as the composer does.
    WQShortVideoController* present(bool onlyTakePhoto = false) {
        // Assigning the new window destroys an earlier one along with its screens, so pointers
        // from a previous present() must not be used again.
        window = std::make_unique<UIWindow>();
        root = new UIViewController;
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        UIViewController* screen = RVScreenRegistry::create(QStringLiteral("WQShortVideoController"));
        auto* camera = dynamic_cast<RVShortVideoScreen*>(screen);
        EXPECT_TRUE(camera);
        // The mode and both handlers are set before the screen is presented, so they are in place
        // when it first loads and appears.
        camera->setOnlyTakePhoto(onlyTakePhoto);
        camera->setSendHandler([this](const WQCaptureMediaItemPtr& item) { sent = item; });
        camera->setDidDisappear([this] { ++disappeared; });
        root->presentViewController(screen, true);
        settle(2.0);
        auto* controller = static_cast<WQShortVideoController*>(screen);
        // The capture session starts off to the side of the presentation, so settling alone does
        // not prove that it runs. Tests may press the ring once this has held.
        EXPECT_TRUE(waitFor([&] { return controller->captureCoordinator()->captureSession()->isRunning(); }));
        settle(0.2);
        return controller;
    }
    // Moves time in small steps so that timers and animations that start one another all get their
    // turn. Rounding in the running sum can add a step: 0.5 s takes eleven steps, so this waits at
    // least the time asked for.
    void settle(double seconds = 0.5) {
        processEvents();
        for (double t = 0; t < seconds; t += 0.05) {
            Clock::advance(0.05);
        }
        processEvents();
    }
    // The press lasts 0.1 s, short of the long press that beginHold() waits out, so it counts as a
    // tap.
    void tapRing(WQShortVideoController* screen) {
        QWidget* ring = screen->shortVideoView()->controlView();
        const QPoint centre = ring->rect().center();
        mouse(ring, QEvent::MouseButtonPress, centre);
        Clock::advance(0.1);
        mouse(ring, QEvent::MouseButtonRelease, centre);
    }
    // Presses the ring until the recording runs; false when it never begins.
    bool beginHold(WQShortVideoController* screen) {
        QWidget* ring = screen->shortVideoView()->controlView();
        mouse(ring, QEvent::MouseButtonPress, ring->rect().center());
        Clock::advance(0.6); // past the long-press duration
        // The display link runs only while a recording is counted, so its unpausing marks the
        // start. The button stays down on return, and the test has to call release() to end the
        // hold.
        return waitFor([&] { return !screen->displayLink()->isPaused(); });
    }
    // Advances the recording by that many display ticks, as the screen refreshes. Each step ends
    // on the whole millisecond nearest its tick: steps of a rounded 17 ms would gain a tick every
    // 50.
    void record(int ticks) {
        // Ticks fall at 16.67, 33.33 and 50 ms, which round to 17, 33 and 50, so the steps are 17,
        // 16 and 17 ms. The error never adds up: 75 ticks take exactly 1250 ms and 600 take 10000
        // ms.
        for (int i = 1; i <= ticks; ++i) {
            Clock::advance(double(std::llround(i * 1000.0 / 60) - std::llround((i - 1) * 1000.0 / 60)) /
                           1000.0);
        }
    }
    [[nodiscard]] static bool controlsShown(WQShortVideoController* screen) {
        WQShortVideoView* overlay = screen->shortVideoView();
        return overlay->controlView()->isVisible() && overlay->swapBtn()->isVisible() &&
               overlay->backBtn()->isVisible();
    }
    // Ends the press that beginHold() or a test left open, at the same point of the ring.
    void release(WQShortVideoController* screen) {
        QWidget* ring = screen->shortVideoView()->controlView();
        mouse(ring, QEvent::MouseButtonRelease, ring->rect().center());
    }
    bool waitForReview(WQShortVideoController* screen) {
        return waitFor(
            [&] {
                // The clock moves inside the condition because animations on the way to review run
                // on virtual time, while the clip is written in real time. Waiting on one alone
                // could stall the other.
                Clock::advance(0.05);
                return screen->shortVideoView()->confirmBtn()->isVisible();
            },
            60000);
    }
    void send(WQShortVideoController* screen) {
        // The click starts the sending and the closing of the screen. The settling lets both end,
        // so `sent` and `disappeared` can be checked straight after.
        screen->shortVideoView()->confirmBtn()->click();
        settle(1.0);
    }
    // Lists bare file names in the signed-in user's folder. Clips sent earlier in a test stay
    // there, so tests that loop compare with a list taken beforehand.
    [[nodiscard]] static QStringList clips() {
        return QDir(RVFileManagerHelperPath()).entryList({QStringLiteral("*.mp4")}, QDir::Files);
    }
    static QString RVFileManagerHelperPath();

    TempHome home;
    std::unique_ptr<UIWindow> window;
    UIViewController* root = nullptr;
    WQCaptureMediaItemPtr sent;
    int disappeared = 0;
    // Built with the fixture, so virtual time already holds in SetUp, and dropped only after
    // TearDown has destroyed the window.
    VirtualTimeScope time;
};

} // namespace

#include "RVFileManagerHelper.h"

QString ShortVideoScreen::RVFileManagerHelperPath() {
    return RVFileManagerHelper::videoDirectoryPathOfCurrentUser();
}

TEST_F(ShortVideoScreen, TapTakesAPhotoThatIsSentAsAJpegItem) {
    auto* screen = present();
    tapRing(screen);
    tapRing(screen); // while the photo is taken: no second photo
    ASSERT_TRUE(waitForReview(screen));
    // Review replaces the back button with retake and send.
    EXPECT_FALSE(screen->shortVideoView()->backBtn()->isVisible());
    EXPECT_TRUE(screen->previewImageView()->isVisible());
    const auto item = screen->currentCaptureItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->type, WQCaptureMediaItem::Photo);
    // The accelerometer at rest reads portrait: the sensor's landscape picture stands upright.
    EXPECT_EQ(item->resolution, QSizeF(180, 320));
    // A photo lives in memory: it has a size and an image but no file path, unlike a clip.
    EXPECT_GT(item->fileSize, 0u);
    EXPECT_TRUE(item->filePath.isEmpty());
    EXPECT_TRUE(screen->endCapturing());
    send(screen);
    ASSERT_TRUE(sent);
    // Compares the pointers: the handler gets the very item that was reviewed, not a rebuilt one.
    EXPECT_EQ(sent, item);
    EXPECT_EQ(disappeared, 1);
    EXPECT_FALSE(sent->captureImage.isNull());
}

TEST_F(ShortVideoScreen, HoldRecordsAPortraitClipOfTheScreensSize) {
    const struct {
        DeviceProfile device;
        QSizeF resolution;
    } phones[] = {{DeviceProfile::iPhoneX(), {752, 1632}}, {DeviceProfile::iPhone8(), {752, 1344}}};
    for (const auto& phone : phones) {
        DeviceProfile::setCurrent(phone.device);
        sent.reset();
        auto* screen = present();
        ASSERT_TRUE(beginHold(screen));
        // The recording may begin before the long press's last moments have passed.
        const qint64 counted = screen->currentRecordFrameCount();
        record(75);
        EXPECT_NEAR(screen->currentRecordFrameCount() - counted, 75, 1);
        saveScreenshot(window.get(), QStringLiteral("camera_recording_%1").arg(phone.device.name));
        // With the first 75 ticks this makes 150, or 2.5 s. The item reports whole seconds,
        // rounded down to 2.
        record(75);
        release(screen);
        ASSERT_TRUE(waitForReview(screen));
        const auto item = screen->currentCaptureItem();
        ASSERT_TRUE(item);
        EXPECT_EQ(item->type, WQCaptureMediaItem::Video);
        EXPECT_EQ(item->duration, 2);
        EXPECT_EQ(item->resolution, phone.resolution);
        ASSERT_TRUE(QFile::exists(item->filePath.toLocalFile()));
        EXPECT_EQ(item->fileSize, quint64(QFileInfo(item->filePath.toLocalFile()).size()));
        const auto info = MediaProbe::videoInfo(item->filePath.toLocalFile());
        ASSERT_TRUE(info);
        // The file keeps the landscape pictures, 1632 by 752 on the taller phone, with a quarter
        // turn noted beside them. The item and the preview report the upright size.
        EXPECT_EQ(info->size, phone.resolution.transposed().toSize());
        EXPECT_EQ(info->preferredTransform, QTransform(0, 1, -1, 0, 0, 0));
        EXPECT_TRUE(screen->videoPreviewView()->isVisible());
        EXPECT_EQ(screen->videoPreviewView()->currentAssetResolution(), phone.resolution);
        send(screen);
        ASSERT_TRUE(sent);
        EXPECT_TRUE(QFile::exists(sent->filePath.toLocalFile())); // the caller's from here on
        // The screen is removed before the next round changes the device profile, so no live
        // screen sees the phone change under it.
        window.reset();
        processEvents();
    }
}

TEST_F(ShortVideoScreen, HoldUnderASecondGivesAPhotoAndDeletesTheClip) {
    auto* screen = present();
    ASSERT_TRUE(beginHold(screen));
    // 30 ticks are half a second, long enough to start a clip but under the one second that would
    // keep it.
    record(30);
    release(screen);
    ASSERT_TRUE(waitForReview(screen));
    const auto item = screen->currentCaptureItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->type, WQCaptureMediaItem::Photo);
    // The size is that of the clip and not the 180 by 320 of a tapped photo, which shows where the
    // picture came from.
    EXPECT_EQ(item->resolution, QSizeF(752, 1632)); // the clip's first frame, upright
    // The file may be removed a little after the review appears, so this waits for it.
    EXPECT_TRUE(waitFor([] { return clips().isEmpty(); }));
}

TEST_F(ShortVideoScreen, TimeLimitStopsTheClipAndTheLaterReleaseKeepsIt) {
    DeviceProfile::setCurrent(DeviceProfile::iPhone8());
    auto* screen = present();
    const QStringList before = clips();
    ASSERT_TRUE(beginHold(screen));
    // 600 ticks are exactly ten seconds. The count must stop there by itself, with the link paused
    // and capturing ended while the finger is still down.
    record(600);
    EXPECT_EQ(screen->currentRecordFrameCount(), 600);
    EXPECT_TRUE(screen->displayLink()->isPaused());
    EXPECT_TRUE(screen->endCapturing());
    // The finger stays down for another half second, during which the count no longer matters.
    record(30);
    release(screen); // a second stop while the first is finishing
    ASSERT_TRUE(waitForReview(screen));
    const auto item = screen->currentCaptureItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->type, WQCaptureMediaItem::Video);
    // Ten seconds of ticks; the writer starts with the first picture after it is ready.
    EXPECT_GE(item->duration, 9);
    EXPECT_TRUE(QFile::exists(item->filePath.toLocalFile()));
    // Ten seconds of the plain pattern stay under 3 MiB: the recording itself is the clip.
    EXPECT_LE(item->fileSize, WQShortVideoController::kMaxClipBytes);
    // Exactly one file more: the second stop neither removed the clip nor left another beside it.
    EXPECT_EQ(clips().size(), before.size() + 1);
    const auto info = MediaProbe::videoInfo(item->filePath.toLocalFile());
    ASSERT_TRUE(info);
    // The display size applies the stored turn, so it is portrait although the pictures in the
    // file are landscape.
    EXPECT_EQ(MediaProbe::displaySize(*info), QSize(752, 1344));
}

TEST_F(ShortVideoScreen, AnOversizeClipIsReencodedOrReviewedAsRecordedWhenTheExportFails) {
    DeviceProfile::setCurrent(DeviceProfile::iPhone8());
    // A grainy picture keeps the encoder at its bit rate: about nine seconds are well over the
    // limit (seven came to within 1 % of it, and under it on a busy machine).
    SyntheticCamera::setGrainy(true);
    for (const bool exportFails : {false, true}) {
        SCOPED_TRACE(exportFails ? "export fails" : "export works");
        sent.reset();
        auto* screen = present();
        // Taken anew in each round, because the clip sent in the first round is still in the
        // folder during the second.
        const QStringList before = clips();
        // Set before the recording, since the export starts by itself once the clip is finished.
        // Only the next export fails, and the round without failures sets the count back to 0.
        VideoExportSession::failNextExports(exportFails ? 1 : 0);
        ASSERT_TRUE(beginHold(screen));
        // 560 ticks are about 9.3 s, below the limit of 600, so it is the release that ends this
        // clip.
        record(560);
        // Taken while recording, so it holds the name of the raw clip. An export that works gives
        // a file with a new name, so finding the reviewed name in this list means the raw clip was
        // kept.
        const QStringList recorded = clips();
        release(screen);
        ASSERT_TRUE(waitForReview(screen));
        const auto item = screen->currentCaptureItem();
        ASSERT_TRUE(item);
        EXPECT_EQ(item->type, WQCaptureMediaItem::Video);
        const QString path = item->filePath.toLocalFile();
        ASSERT_TRUE(QFile::exists(path));
        // The item names the file it describes, with that file's size: nothing claims an
        // export that did not happen.
        EXPECT_EQ(item->fileSize, quint64(QFileInfo(path).size()));
        EXPECT_EQ(clips().size(), before.size() + 1) << "one clip, no half-written export beside it";
        EXPECT_EQ(recorded.contains(QFileInfo(path).fileName()), exportFails);
        if (exportFails) {
            EXPECT_GT(item->fileSize, WQShortVideoController::kMaxClipBytes);
        }
        // The person reviews that clip, playing, with retake and send, and sends it.
        EXPECT_TRUE(screen->videoPreviewView()->isVisible());
        EXPECT_EQ(screen->videoPreviewView()->player()->source(), path);
        // A rate above zero means that the clip is playing already, without a tap.
        EXPECT_GT(screen->videoPreviewView()->player()->rate(), 0);
        EXPECT_TRUE(screen->shortVideoView()->confirmBtn()->isVisible());
        send(screen);
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->filePath.toLocalFile(), path);
        EXPECT_EQ(sent->fileSize, item->fileSize);
        window.reset();
        processEvents();
    }
}

TEST_F(ShortVideoScreen, RetakeDeletesTheClipAndFocusWaitsForIt) {
    auto* screen = present();
    ASSERT_TRUE(beginHold(screen));
    record(80);
    release(screen);
    ASSERT_TRUE(waitForReview(screen));
    // The path is copied out because retake clears the item, and the test still has to ask for the
    // file afterwards.
    const QString path = screen->currentCaptureItem()->filePath.toLocalFile();
    ASSERT_TRUE(QFile::exists(path));
    const QPointF focus = screen->captureCoordinator()->cameraDeviceInput()->focusPointOfInterest();
    // During review the camera must not refocus, so the point read just before has to stay.
    screen->shortVideoViewFocusAtPoint(screen->shortVideoView(), QPointF(50, 100));
    EXPECT_EQ(screen->captureCoordinator()->cameraDeviceInput()->focusPointOfInterest(), focus);

    screen->shortVideoView()->revokeBtn()->click();
    settle(1.0);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(screen->currentCaptureItem());
    EXPECT_FALSE(screen->endCapturing());
    EXPECT_FALSE(screen->videoPreviewView()->isVisible());
    EXPECT_TRUE(screen->shortVideoView()->controlView()->isVisible());
    EXPECT_TRUE(screen->shortVideoView()->backBtn()->isVisible());
    // The ring grows while it is held, so the retake has to bring it back to its normal size too.
    EXPECT_DOUBLE_EQ(screen->shortVideoView()->controlView()->ringScale(), 1.0);
    // The sensor lies a quarter turn from the portrait screen. The top right corner of the
    // 375-point-wide view is therefore the sensor's origin, (0, 0).
    screen->shortVideoViewFocusAtPoint(screen->shortVideoView(), QPointF(375, 0));
    EXPECT_EQ(screen->captureCoordinator()->cameraDeviceInput()->focusPointOfInterest(), QPointF(0, 0));
}

TEST_F(ShortVideoScreen, PhotosOnlyIgnoreTheHold) {
    auto* screen = present(true);
    EXPECT_EQ(screen->shortVideoView()->tipLabel()->text(), QStringLiteral("轻触拍照"));
    QWidget* ring = screen->shortVideoView()->controlView();
    // Pressed by hand and not through beginHold(), which would wait for a recording that this mode
    // never starts.
    mouse(ring, QEvent::MouseButtonPress, ring->rect().center());
    settle(1.0);
    EXPECT_GT(screen->shortVideoView()->controlView()->ringScale(), 1.5); // it still grows
    release(screen);
    settle(1.0);
    // The growing ring is only a look: the recording status stays 0 and no file appears.
    EXPECT_EQ(screen->captureCoordinator()->recordingStatus(), 0);
    EXPECT_TRUE(clips().isEmpty());
    // Puts the overlay back into its capture state, so the tap that follows starts from the same
    // controls as on opening.
    screen->shortVideoView()->showConfirmView(false);
    tapRing(screen);
    ASSERT_TRUE(waitForReview(screen));
    EXPECT_EQ(screen->currentCaptureItem()->type, WQCaptureMediaItem::Photo);
}

TEST_F(ShortVideoScreen, WithoutACameraTheScreenSaysSoKeepsItsControlsAndWritesNoClip) {
    // Set before present(), because the screen looks for a camera as it opens.
    SyntheticCamera::setHasCamera(false);
    auto* screen = present();
    // Closes the alert the screen shows, after checking that it is the no-camera one.
    auto closeAlert = [&] {
        auto* alert = qobject_cast<UIAlertController*>(screen->presentedViewController());
        // Without an alert this returns false, so the asserting caller fails with its own message
        // and nothing is dereferenced.
        if (!alert) {
            return false;
        }
        EXPECT_EQ(alert->title(), WQNoCameraAlert::kTitle);
        alert->triggerAction(alert->actions().first());
        settle(1.0);
        // True only when the alert has really gone. The next step then cannot mistake an old alert
        // for a new one.
        return screen->presentedViewController() == nullptr;
    };
    ASSERT_TRUE(closeAlert()) << "told on opening";

    tapRing(screen);
    settle(1.0);
    EXPECT_FALSE(screen->currentCaptureItem());
    EXPECT_TRUE(controlsShown(screen));
    ASSERT_TRUE(closeAlert()) << "told again on a tap";

    QWidget* ring = screen->shortVideoView()->controlView();
    // The press is sent directly, since beginHold() waits for a recording and none can begin
    // without a camera.
    mouse(ring, QEvent::MouseButtonPress, ring->rect().center());
    settle(2.0);
    release(screen);
    settle(2.0);
    EXPECT_TRUE(controlsShown(screen)) << "the overlay keeps its buttons after a hold";
    EXPECT_TRUE(clips().isEmpty()) << "no clip without pictures";
    EXPECT_FALSE(screen->currentCaptureItem());
    ASSERT_TRUE(closeAlert()) << "told on a hold";
    saveScreenshot(window.get(), "shortvideo_no_camera");
}

// The first look at a desktop's cameras takes seconds: the screen does not wait for it.
TEST_F(ShortVideoScreen, WhileTheCamerasAreLookedForTheScreenShowsAnswersAndEscapeClosesIt) {
    UIKeyboardNavigation::install();
    // Holds the search for cameras open until release(), so the state in between can be examined.
    // It has to exist before present() starts that search.
    HeldCameraLook look;
    auto* screen = present();
    // Turns null when the screen is destroyed. After Escape only this pointer may be asked about
    // the screen, since the plain one can dangle.
    QPointer<WQShortVideoController> alive(screen);
    ASSERT_FALSE(look.releasedByBound()) << "the screen waited for the cameras before it showed";
    EXPECT_FALSE(screen->captureCoordinator()->cameraDeviceInput());
    // Its own look while the camera is not ready: the controls over a dark picture, and no word
    // about a camera yet.
    EXPECT_TRUE(controlsShown(screen));
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_EQ(UIAccessibilityAudit::report(screen->view()).toStdString(), "");
    saveScreenshot(window.get(), "shortvideo_looking_for_cameras");

    // A tap during the search does nothing visible: no photo, no alert and no lost controls. An
    // alert here would claim an answer that has not come.
    tapRing(screen);
    settle(1.0);
    EXPECT_FALSE(screen->presentedViewController()) << "no camera is not known yet";
    EXPECT_FALSE(screen->currentCaptureItem());
    EXPECT_TRUE(controlsShown(screen));
    screen->shortVideoView()->swapBtn()->click(); // nothing to swap yet
    settle(0.5);

    // The key goes to the window, as from a real keyboard, and has to reach the screen that is on
    // top.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    settle(1.0);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(disappeared, 1);
    EXPECT_FALSE(look.releasedByBound()) << "the screen closed only once the look had answered";

    // The answer comes only now, after the screen has closed. It must neither bring up an alert
    // nor keep the closed screen alive.
    look.release();
    settle(1.0);
    processEvents();
    EXPECT_FALSE(alive) << "the closed screen is released";
    EXPECT_EQ(root->presentedViewController(), nullptr) << "a late answer shows nothing";
}

TEST_F(ShortVideoScreen, ALateAnswerOpensTheCameraOrSaysThereIsNone) {
    for (const bool hasCamera : {true, false}) {
        SCOPED_TRACE(hasCamera ? "a camera" : "no camera");
        // The camera is set up or taken away before the look is held, so the late answer already
        // reflects this round's case.
        SyntheticCamera::setHasCamera(hasCamera);
        auto look = std::make_unique<HeldCameraLook>();
        auto* screen = present();
        ASSERT_FALSE(look->releasedByBound());
        EXPECT_FALSE(screen->presentedViewController());
        look->release();
        // Both answers arrive through the event loop, so the clock moves on while waiting for
        // either the camera or the alert, whichever this round expects.
        ASSERT_TRUE(waitFor([&] {
            Clock::advance(0.05);
            return hasCamera ? screen->captureCoordinator()->cameraDeviceInput() != nullptr
                             : screen->presentedViewController() != nullptr;
        }));
        if (hasCamera) {
            tapRing(screen);
            ASSERT_TRUE(waitForReview(screen)) << "the camera found takes pictures";
            EXPECT_EQ(screen->currentCaptureItem()->type, WQCaptureMediaItem::Photo);
        } else {
            auto* alert = qobject_cast<UIAlertController*>(screen->presentedViewController());
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->title(), WQNoCameraAlert::kTitle);
            EXPECT_TRUE(controlsShown(screen));
        }
        // The held look is dropped before the window, so the next round starts with a new one and
        // a new screen.
        look.reset();
        window.reset();
        processEvents();
    }
}

// The machine's own cameras, none on most machines that run the tests: the first look runs
// through Qt Multimedia off the main thread, and the screen then opens the camera it found or
// says there is none.
TEST_F(ShortVideoScreen, WithTheMachinesCamerasTheScreenOpensOneOrSaysThereIsNone) {
    // The destructor switches back to the synthetic cameras even when an assertion leaves the test
    // early, so later tests never meet real hardware.
    struct RealDevices {
        RealDevices() { DeviceSources::setKind(DeviceSourceKind::Real); }
        ~RealDevices() { DeviceSources::setKind(DeviceSourceKind::Synthetic); }
    } real;
    auto* screen = present();
    // Waits for the end of the search and not for a camera, since having none is a valid outcome
    // here.
    ASSERT_TRUE(waitFor([&] {
        Clock::advance(0.05);
        return screen->captureCoordinator()->hasLookedForCameras();
    }));
    const auto cameras = CaptureDeviceDiscovery::knownCameras();
    ASSERT_TRUE(cameras);
    if (cameras->isEmpty()) {
        ASSERT_TRUE(waitFor([&] {
            Clock::advance(0.05);
            return screen->presentedViewController() != nullptr;
        }));
        auto* alert = qobject_cast<UIAlertController*>(screen->presentedViewController());
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), WQNoCameraAlert::kTitle);
    } else {
        // With several cameras the screen takes the first in the list.
        EXPECT_EQ(screen->captureCoordinator()->cameraDeviceInput(), cameras->first());
        EXPECT_FALSE(screen->presentedViewController());
    }
    // The screen closes while the real devices are still selected. Left to the fixture, it would
    // close after the switch back to the synthetic ones.
    window.reset();
    processEvents();
}

TEST_F(ShortVideoScreen, OverlayZoomFocusAndIconRules) {
    // The overlay stands alone here, without the screen or a camera, so the delegate sees exactly
    // what the overlay reports.
    WQShortVideoView overlay;
    overlay.resize(375, 812);
    struct Delegate : WQShortVideoViewDelegate {
        void shortVideoViewAction(WQShortVideoView*, int action) override { actions << action; }
        void shortVideoViewZoomLens(WQShortVideoView*, double factor) override { zooms << factor; }
        QList<int> actions;
        QList<double> zooms;
    } delegate;
    overlay.setDelegate(&delegate);
    overlay.show();
    // Pinch: clamped to 1...8; a factor that does not change reports nothing.
    QWidget* area = overlay.gestureView();
    QPointingDevice* device = QTest::createTouchDevice();
    // Two fingers start 40 apart around x = 187 and end at 40 times the factor: for 3 they move to
    // 127 and 247. Lifting both ends the pinch, so the next one multiplies the scale already
    // reached.
    auto pinchBy = [&](double factor) {
        const int spread = 40;
        const int grown = int(spread * factor);
        QTest::touchEvent(area, device)
            .press(0, QPoint(187 - spread / 2, 300), area)
            .press(1, QPoint(187 + spread / 2, 300), area);
        QTest::touchEvent(area, device)
            .move(0, QPoint(187 - grown / 2, 300), area)
            .move(1, QPoint(187 + grown / 2, 300), area);
        QTest::touchEvent(area, device)
            .release(0, QPoint(187 - grown / 2, 300), area)
            .release(1, QPoint(187 + grown / 2, 300), area);
    };
    // The scale starts at 1, so halving it is clamped back to 1 and nothing is reported.
    pinchBy(0.5);
    EXPECT_TRUE(delegate.zooms.isEmpty());
    pinchBy(3.0);
    pinchBy(1.0);
    // 3 x 4 = 12 is clamped to 8. The factor of 1 before it changed nothing and left no entry in
    // the list.
    pinchBy(4.0);
    EXPECT_EQ(delegate.zooms, QList<double>({3.0, 8.0}));
    EXPECT_DOUBLE_EQ(overlay.effectiveScale(), 8.0);

    // The camera icon turns for orientations 1 to 4 only.
    const struct {
        int orientation;
        double angle;
    } turns[] = {{3, M_PI_2}, {4, -M_PI_2}, {2, M_PI}, {1, 0}};
    for (const auto& t : turns) {
        overlay.cameraImageRotateToOrientation(t.orientation);
        // Lets the turn play to its end, so the angle checked is the final one and not one on the
        // way.
        Clock::advance(0.3);
        EXPECT_NEAR(overlay.cameraAngle(), t.angle, 1e-9);
    }
    // A second focus tap while the box shows leaves it where it is.
    overlay.showFocusImageAtPoint({100, 100});
    overlay.showFocusImageAtPoint({200, 300});
    Clock::advance(0.6);
    // The rectangle is converted first because QRect works out its centre in whole pixels, which
    // is off by half a pixel for even sizes.
    EXPECT_EQ(QRectF(overlay.focusImageView()->geometry()).center(), QPointF(100, 100));
    // By now the box has gone, so the same tap at (200, 300) that was ignored before is accepted.
    Clock::advance(1.0);
    overlay.showFocusImageAtPoint({200, 300});
    Clock::advance(0.6);
    EXPECT_EQ(QRectF(overlay.focusImageView()->geometry()).center(), QPointF(200, 300));
    // Buttons send their codes.
    overlay.backBtn()->click();
    overlay.swapBtn()->click();
    overlay.revokeBtn()->click();
    overlay.confirmBtn()->click();
    // The codes follow the order of the clicks: back 0, swap 1, retake 5, send 6.
    EXPECT_EQ(delegate.actions, QList<int>({0, 1, 5, 6}));
}

TEST_F(ShortVideoScreen, RingShowsProgressClockwiseFromTheTop) {
    WQSwitchProgressView ring;
    ring.setBaseFrame(QRect(0, 0, 74, 74));
    ring.setCurrentProgress(0.5);
    const QImage image = ring.grab().toImage();
    // Both points lie two pixels or so from an edge of the 74-pixel ring, at half height. Half
    // progress, clockwise from the top, fills the right side and leaves the left in the plain
    // track colour.
    const QColor green = image.pixelColor(72, 37); // right-hand side
    const QColor grey = image.pixelColor(2, 37);   // left-hand side
    EXPECT_GT(green.green(), green.red());
    EXPECT_EQ(grey.name(), QStringLiteral("#d9d4d1"));
}

TEST_F(ShortVideoScreen, PreviewLayerKeepsTheClipsProportionsOnTheGrid) {
    const struct {
        QSizeF resolution;
        bool upsideDown;
        QRectF frame;
    } cases[] = {
        {{752, 1344}, false, {0, -2.5, 384, 672}},
        {{752, 1344}, true, {-9, -2.5, 384, 672}},
        {{1344, 752}, false, {0, 229.5, 384, 208}},
    };
    // Widths and heights are multiples of 16, and the layer is centred upright: (667 - 672) / 2 =
    // -2.5 and (667 - 208) / 2 = 229.5. A width of 384 overhangs the 375 points by 9. Upside down,
    // the overhang moves to the left, hence x = -9.
    for (const auto& c : cases) {
        EXPECT_EQ(WQVideoPreviewView::playerLayerFrame({375, 667}, c.resolution, c.upsideDown), c.frame);
    }
}

TEST_F(ShortVideoScreen, PreviewLoopsAndPausesWhileInactive) {
    WQVideoPreviewView preview;
    preview.resize(375, 667);
    QTemporaryDir dir;
    preview.setVideoURL(QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.mp4"))));
    // The file does not exist, so there is no picture size to read and the view's own size stands
    // in.
    EXPECT_EQ(preview.currentAssetResolution(), QSizeF(375, 667));
    preview.startPlay();
    preview.applicationWillResignActive();
    EXPECT_EQ(preview.player()->rate(), 0.0);
    preview.applicationDidBecomeActive();
    // Playing resumes through the event loop, so the rate is read only after it has turned.
    processEvents();
    EXPECT_EQ(preview.player()->rate(), 1.0);
    // Coming back to the foreground resumes only what was playing before. After this stop the same
    // two calls must leave the rate at 0.
    preview.stopPlay();
    preview.applicationWillResignActive();
    preview.applicationDidBecomeActive();
    processEvents();
    EXPECT_EQ(preview.player()->rate(), 0.0); // paused by the screen: stays paused
    preview.player()->reportDidPlayToEnd();
    EXPECT_EQ(preview.player()->rate(), 1.0); // the end starts it again
}

TEST_F(ShortVideoScreen, ScreenshotsAndAccessibility) {
    const DeviceProfile phones[] = {DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()};
    for (const auto& phone : phones) {
        DeviceProfile::setCurrent(phone);
        auto* screen = present();
        // Gives the overlay time to reach its resting look, so the audit and the screenshot do not
        // catch it halfway.
        settle(2.0);
        EXPECT_EQ(UIAccessibilityAudit::report(screen->view()).toStdString(), "");
        // Turns the phone on its side so that the screenshot shows the rotated camera icon. The
        // orientation is shared state and goes back to 1 before the photo is taken.
        DeviceOrientation::setOrientation(3);
        settle(0.5);
        saveScreenshot(window.get(), QStringLiteral("camera_overlay_%1").arg(phone.name));
        DeviceOrientation::setOrientation(1);
        tapRing(screen);
        ASSERT_TRUE(waitForReview(screen));
        settle(0.5);
        // The review has other buttons than the capture state, so it is audited separately. An
        // empty report means no findings.
        EXPECT_EQ(UIAccessibilityAudit::report(screen->view()).toStdString(), "");
        saveScreenshot(window.get(), QStringLiteral("camera_review_%1").arg(phone.name));
        window.reset();
        processEvents();
    }
}
