// The capture pipeline without its screen: settings, orientation and turn rules, the writer's
// state machine (finishing early, twice, sound before the picture) and the recording states.
#include "Clock.h"
#include "Dispatch.h"
#include "MediaProbe.h"
#include "MotionManager.h"
#include "SyntheticCamera.h"
#include "WQAssetWriterCoordinator.h"
#include "WQCaptureSessionAssetWriterCoordinator.h"

#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <mutex>

using namespace testing_support;

namespace {

// Records the writer's reports; they arrive on the main thread.
class WriterEvents : public WQAssetWriterCoordinatorDelegate {
public:
    void writerCoordinatorDidFinishPreparing(WQAssetWriterCoordinator*) override {
        record(QStringLiteral("prepared"));
    }
    void writerCoordinatorDidFailWithError(WQAssetWriterCoordinator*, const WQCaptureError& error) override {
        // The error text becomes part of the event, so a test comparing the list also checks which
        // error was reported.
        record(QStringLiteral("failed: ") + error.localizedDescription);
    }
    void writerCoordinatorDidFinishRecording(WQAssetWriterCoordinator*) override {
        record(QStringLiteral("finished"));
    }

    // Hands out a copy made under the lock, so a test can go on reading it while another report is
    // being added.
    [[nodiscard]] QStringList events() const {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

private:
    void record(const QString& event) {
        std::lock_guard lock(m_mutex);
        m_events << event;
    }
    mutable std::mutex m_mutex;
    QStringList m_events;
};

// Posts the work and does not run it in place. A report is therefore seen only after the main
// thread has turned its event loop, which is why tests wait or process events before they look.
WQCallbackQueue mainQueue() {
    return [](std::function<void()> work) { dispatch::mainAsync(std::move(work)); };
}

CaptureSampleBufferPtr picture(double time, int n) {
    auto buffer = std::make_shared<CaptureSampleBuffer>();
    buffer->image = SyntheticCamera::frame(CaptureDevicePosition::Back, n, 1.0);
    // The size comes from the image, so the image has to be set first.
    buffer->format = {CaptureMediaType::Video, buffer->image.size(), 0, 0};
    buffer->presentationTime = time;
    return buffer;
}

// The time places the block in the clip and the count sets its length. The format names one
// channel, so count is also the number of samples in the block.
CaptureSampleBufferPtr sound(double time, int count) {
    auto buffer = std::make_shared<CaptureSampleBuffer>();
    buffer->format = {CaptureMediaType::Audio, {}, SyntheticCamera::kSampleRate, 1};
    buffer->presentationTime = time;
    buffer->samples = SyntheticCamera::tone(0, count);
    return buffer;
}

class CaptureCoordinator : public ::testing::Test {
protected:
    // The camera's frames have the same 160 by 96 size that makeWriter() gives its video track, so
    // pictures fit the track they are appended to.
    void SetUp() override { SyntheticCamera::setFrameSize({160, 96}); }
    // The camera and motion settings are static and would carry over into the next test. Events
    // are processed last, so that work already posted to the main thread runs while the fixture
    // still exists.
    void TearDown() override {
        SyntheticCamera::reset();
        MotionManager::reset();
        processEvents();
    }

    // Gives a writer that is ready for prepareToRecord(). Both tracks are added here because
    // tracks added after preparing has begun are ignored. The audio track gets no settings of its
    // own.
    std::shared_ptr<WQAssetWriterCoordinator> makeWriter(const QString& name) {
        auto writer = std::make_shared<WQAssetWriterCoordinator>(QUrl::fromLocalFile(dir.filePath(name)));
        AssetWriter::VideoSettings small;
        small.size = {160, 96};
        small.averageBitRate = 300000;
        writer->addVideoTrackWithSourceFormatDescription(
            CaptureFormatDescription{CaptureMediaType::Video, {160, 96}}, small);
        writer->addAudioTrackWithSourceFormatDescription(
            CaptureFormatDescription{CaptureMediaType::Audio, {}, SyntheticCamera::kSampleRate, 1},
            std::nullopt);
        writer->setDelegate(events, mainQueue());
        return writer;
    }
    // Waits for at least this many reports, so a surplus one does not show here. Tests compare the
    // whole list afterwards to catch it.
    bool waitForEvents(int count) {
        return waitFor([&] { return events->events().size() >= count; });
    }

    QTemporaryDir dir;
    std::shared_ptr<WriterEvents> events = std::make_shared<WriterEvents>();
};

} // namespace

TEST_F(CaptureCoordinator, VideoSettingsFollowTheScreen) {
    const struct {
        QSize points;
        QSize pixels;
        qint64 bitRate;
    } cases[] = {
        {{375, 667}, {1344, 752}, 3001500},
        {{375, 812}, {1632, 752}, 3654000},
    };
    // The pixel size is the screen doubled, laid on its side and rounded up to multiples of 16:
    // 667 becomes 1334 and then 1344, and 375 becomes 750 and then 752. The bit rate is 12 for
    // each point of the screen: 375 x 667 x 12 = 3001500.
    for (const auto& c : cases) {
        const auto settings = WQCaptureSessionAssetWriterCoordinator::videoSettingsForScreen(c.points);
        EXPECT_EQ(settings.size, c.pixels);
        EXPECT_EQ(settings.averageBitRate, c.bitRate);
        EXPECT_EQ(settings.expectedSourceFrameRate, 15);
        EXPECT_EQ(settings.maxKeyFrameInterval, 30);
    }
    // The rate per pixel depends on the size: 640 x 480 pixels at 10.1 bits give 3102720, while
    // 320 x 240 at 4.05 give 311040.
    EXPECT_EQ(WQAssetWriterCoordinator::fallbackVideoSettings({640, 480}).averageBitRate, 3102720);
    EXPECT_EQ(WQAssetWriterCoordinator::fallbackVideoSettings({320, 240}).averageBitRate, 311040);
}

TEST_F(CaptureCoordinator, OrientationAndTurnRules) {
    const struct {
        double x, y;
        int orientation;
    } held[] = {{0, 0.3, 2}, {0, 0.29, 1}, {0, -1, 1}, {0.8, 0.1, 4}, {-0.8, 0.1, 3}};
    // The upright case flips at y = 0.3, with 0.3 itself already giving 2 and 0.29 still giving 1.
    // Where x outweighs y its sign decides: positive gives 4 and negative gives 3.
    for (const auto& c : held) {
        EXPECT_EQ(WQCaptureSessionAssetWriterCoordinator::orientationForAcceleration(c.x, c.y), c.orientation)
            << c.x << "," << c.y;
    }
    EXPECT_EQ(WQCaptureSessionAssetWriterCoordinator::photoOrientation(0), 3);
    EXPECT_EQ(WQCaptureSessionAssetWriterCoordinator::photoOrientation(2), 2);
    using C = WQCaptureSessionAssetWriterCoordinator;
    // With Qt's row-vector matrices this maps (x, y) to (-y, x), a quarter turn. Orientation 3
    // needs no turn, 4 a half turn, and 2 the opposite quarter turn.
    EXPECT_EQ(C::videoTransform(CaptureDevicePosition::Back, 0), QTransform(0, 1, -1, 0, 0, 0));
    EXPECT_EQ(C::videoTransform(CaptureDevicePosition::Back, 3), QTransform());
    EXPECT_EQ(C::videoTransform(CaptureDevicePosition::Back, 4), QTransform(-1, 0, 0, -1, 0, 0));
    EXPECT_EQ(C::videoTransform(CaptureDevicePosition::Back, 2), QTransform(0, -1, 1, 0, 0, 0));
    // The front camera's picture is mirrored, then turned.
    EXPECT_EQ(C::videoTransform(CaptureDevicePosition::Front, 1), QTransform(0, 1, 1, 0, 0, 0));
    // The mirror takes (x, y) to (x, -y), and the half turn then gives (-x, y). Changing the order
    // of the two steps would alter the quarter-turn results.
    EXPECT_EQ(C::videoTransform(CaptureDevicePosition::Front, 4), QTransform(-1, 0, 0, 1, 0, 0));
}

TEST_F(CaptureCoordinator, WriterRecordsAClipAndDropsSoundBeforeTheFirstPicture) {
    auto writer = makeWriter(QStringLiteral("a.mp4"));
    writer->prepareToRecord();
    writer->prepareToRecord(); // ignored
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(writer->status(), WQAssetWriterCoordinator::Recording);
    // Ignored once preparing has begun.
    writer->addVideoTrackWithSourceFormatDescription(CaptureFormatDescription{}, std::nullopt);
    // This block is stamped 0.9, ahead of the first picture at 1.0. It must neither start the clip
    // nor make the writer fail.
    writer->appendAudioSampleBuffer(sound(0.9, 4410));
    // Pictures are a thirtieth of a second apart, and each comes with 1470 samples, 44100 over the
    // 30 rounds, so sound and picture cover the same second.
    for (int i = 0; i < 30; ++i) {
        writer->appendVideoSampleBuffer(picture(1.0 + i / 30.0, i));
        writer->appendAudioSampleBuffer(sound(1.0 + i / 30.0, 1470));
    }
    writer->finishRecording();
    ASSERT_TRUE(waitForEvents(2));
    // The exact list also proves that the second prepareToRecord() gave no second "prepared".
    EXPECT_EQ(events->events(), QStringList({"prepared", "finished"}));
    const auto info = MediaProbe::videoInfo(dir.filePath(QStringLiteral("a.mp4")));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->size, QSize(160, 96));
    // makeWriter() names no transform, so this quarter turn is the writer's own default.
    EXPECT_EQ(info->preferredTransform, QTransform(0, 1, -1, 0, 0, 0));
}

TEST_F(CaptureCoordinator, SecondFinishLeavesTheFirstToCompleteTheClip) {
    auto writer = makeWriter(QStringLiteral("b.mp4"));
    writer->prepareToRecord();
    ASSERT_TRUE(waitForEvents(1));
    for (int i = 0; i < 15; ++i) {
        writer->appendVideoSampleBuffer(picture(i / 30.0, i));
    }
    writer->finishRecording();
    // Arrives while the first finish is still completing the file. It must not cut that short,
    // turn it into a failure or add a second "finished".
    writer->finishRecording();
    ASSERT_TRUE(waitForEvents(2));
    // Gives a late extra report the chance to arrive before the list is compared.
    processEvents();
    EXPECT_EQ(events->events(), QStringList({"prepared", "finished"}));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("b.mp4"))));
    // Finished is terminal: nothing moves it again.
    writer->finishRecording();
    processEvents();
    EXPECT_EQ(writer->status(), WQAssetWriterCoordinator::Finished);
}

TEST_F(CaptureCoordinator, FinishWhilePreparingFailsAndNeverRecords) {
    auto writer = makeWriter(QStringLiteral("c.mp4"));
    writer->prepareToRecord();
    // Called without waiting for "prepared", so preparing is still under way on another thread.
    writer->finishRecording();
    ASSERT_TRUE(waitForEvents(1));
    QThreadPool::globalInstance()->waitForDone(); // the preparation lands after the failure
    processEvents();
    // No "prepared" may follow the failure, even though the preparation runs to its end. The
    // failed state stays, and no file is left behind.
    EXPECT_EQ(events->events(), QStringList({"failed: Recording finish abnormal"}));
    EXPECT_EQ(writer->status(), WQAssetWriterCoordinator::Failed);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("c.mp4"))));
}

TEST_F(CaptureCoordinator, RecordingStatesAndAStopWhileStoppingKeepsTheClip) {
    // Stands before the coordinator, so the camera session runs on virtual time from its first
    // moment and the test alone decides how long the recording lasts.
    VirtualTimeScope time;
    auto coordinator = WQCaptureSessionAssetWriterCoordinator::create();
    struct Delegate : WQCaptureSessionCoordinatorDelegate {
        void coordinatorDidBeginRecording(WQCaptureSessionCoordinator*) override { ++begun; }
        void
        coordinatorDidFinishRecordingToOutputFileURL(WQCaptureSessionCoordinator*, const QUrl& url,
                                                     const std::optional<WQCaptureError>& error) override {
            finished = url;
            failed = error.has_value();
            ++ends;
        }
        int begun = 0;
        int ends = 0;
        bool failed = false;
        QUrl finished;
    } delegate;
    coordinator->setDelegate(&delegate, mainQueue());
    coordinator->setDelegate(nullptr, {}); // neither: cleared
    coordinator->setDelegate(&delegate, mainQueue());
    coordinator->startRunning();
    // The session's frames are timed from when the main thread takes up its start, and they reach
    // the pipeline on the video queue: both can lag on a busy machine, so time moves on until a
    // picture has come through.
    ASSERT_TRUE(waitFor([&] {
        // Each poll moves the clock on by one frame, because virtual time does not pass by itself
        // while the test waits.
        Clock::advance(1.0 / 30);
        return coordinator->hasVideoFormat();
    }));
    const QUrl url = QUrl::fromLocalFile(dir.filePath(QStringLiteral("d.mp4")));
    coordinator->startRecordingToOutputFileURL(url);
    // A second start during the first is ignored: the status stays at starting, and the finish
    // report below must name d.mp4.
    coordinator->startRecordingToOutputFileURL(QUrl::fromLocalFile(dir.filePath(QStringLiteral("e.mp4"))));
    EXPECT_EQ(coordinator->recordingStatus(), WQCaptureSessionAssetWriterCoordinator::StartingRecording);
    ASSERT_TRUE(waitFor([&] { return delegate.begun == 1; }));
    // 45 steps of a thirtieth make 1.5 s of recording. The length check allows 0.15 s either way,
    // since the first and last pictures need not fall exactly on the start and stop.
    for (int i = 0; i < 45; ++i) {
        Clock::advance(1.0 / 30);
    }
    coordinator->stopRecording();
    coordinator->stopRecording(); // the finger lifts after the time limit stopped it
    ASSERT_TRUE(waitFor([&] { return delegate.ends == 1; }));
    processEvents();
    EXPECT_EQ(delegate.ends, 1);
    EXPECT_FALSE(delegate.failed);
    EXPECT_EQ(delegate.finished, url);
    EXPECT_EQ(coordinator->recordingStatus(), WQCaptureSessionAssetWriterCoordinator::Idle);
    const auto info = MediaProbe::videoInfo(url.toLocalFile());
    ASSERT_TRUE(info);
    EXPECT_NEAR(info->seconds, 1.5, 0.15);
    coordinator->stopRecording(); // idle: ignored
    // The delegate is a local passed by address and is destroyed before the coordinator, so it has
    // to be taken off first.
    coordinator->setDelegate(nullptr, {});
}

TEST_F(CaptureCoordinator, CameraControls) {
    auto coordinator = WQCaptureSessionAssetWriterCoordinator::create();
    ASSERT_TRUE(coordinator->cameraDeviceInput());
    EXPECT_EQ(coordinator->cameraDeviceInput()->position(), CaptureDevicePosition::Back);
    coordinator->swapFrontAndBackCameras();
    EXPECT_EQ(coordinator->cameraDeviceInput()->position(), CaptureDevicePosition::Front);
    coordinator->swapFrontAndBackCameras();
    EXPECT_EQ(coordinator->cameraDeviceInput()->position(), CaptureDevicePosition::Back);

    // Taken after the second swap, so this is the back camera, which the coordinator goes on using
    // for zoom and focus below.
    const CaptureDevicePtr camera = coordinator->cameraDeviceInput();
    coordinator->setScaleFactor(3);
    EXPECT_DOUBLE_EQ(camera->videoZoomFactor(), 3);
    // The maximum itself is outside the accepted range, so the earlier factor of 3 stays.
    coordinator->setScaleFactor(camera->videoMaxZoomFactor()); // at the maximum: not applied
    EXPECT_DOUBLE_EQ(camera->videoZoomFactor(), 3);
    coordinator->setScaleFactor(1);
    coordinator->setFocusPoint({0.2, 0.7});
    EXPECT_EQ(camera->focusPointOfInterest(), QPointF(0.2, 0.7));
    EXPECT_EQ(camera->focusMode(), CaptureFocusMode::ContinuousAutoFocus);
}

TEST_F(CaptureCoordinator, PhotoWithoutACameraFails) {
    // Has to come before create(), so that the coordinator finds no camera when it is set up.
    SyntheticCamera::setHasCamera(false);
    auto coordinator = WQCaptureSessionAssetWriterCoordinator::create();
    std::optional<WQCaptureError> failure;
    bool done = false;
    std::mutex mutex;
    // The callback writes to locals by reference, so the test must stay in this scope until it has
    // run. The mutex covers a callback that comes on another thread.
    coordinator->capturePhoto([&](const std::optional<WQCaptureError>& error, const QImage& image) {
        std::lock_guard lock(mutex);
        failure = error;
        EXPECT_TRUE(image.isNull());
        done = true;
    });
    ASSERT_TRUE(waitFor([&] {
        // The flag is read under the same lock that the callback holds while it writes the error,
        // so once it is true the error is complete too.
        std::lock_guard lock(mutex);
        return done;
    }));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->domain, QStringLiteral("WQShortRercoder"));
    EXPECT_EQ(failure->code, 200);
    EXPECT_EQ(failure->localizedDescription, QStringLiteral("Camera session not started or Photo disabled"));
}
