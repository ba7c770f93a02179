// The synthetic capture hardware and the clip writer: frames and sound on the virtual clock, the
// display link's and accelerometer's ticks, refused access, and MP4 files with their turn.
#include "AssetWriter.h"
#include "CameraFeed.h"
#include "CaptureDeviceDiscovery.h"
#include "CaptureSession.h"
#include "Clock.h"
#include "DeviceSources.h"
#include "Dispatch.h"
#include "DisplayLink.h"
#include "MediaProbe.h"
#include "MotionManager.h"
#include "MultimediaBackend.h"
#include "MultimediaModule.h"
#include "Permissions.h"
#include "SyntheticCamera.h"
#include "VideoExportSession.h"

#include "PrivateSoundServer.h"
#include "TestMedia.h"
#include "TestSupport.h"

#include <QCameraDevice>
#include <QFile>
#include <QMediaDevices>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

using namespace testing_support;

namespace {

// Tests on the synthetic devices. Camera, motion and permission settings are shared by the whole
// process, so each test's changes are undone in TearDown.
class CaptureDevices : public ::testing::Test {
protected:
    // The events are run after the resets, while the virtual clock is still in place: members are
    // destroyed only after TearDown.
    void TearDown() override {
        SyntheticCamera::reset();
        MotionManager::reset();
        Permissions::shared().reset();
        processEvents();
    }
    // While this lives, time moves by Clock::advance, which is what lets the tests below expect
    // exact counts of frames and ticks.
    VirtualTimeScope time;
};

// The machine's own cameras and microphone, in real time.
class LiveCapture : public ::testing::Test {
protected:
    void SetUp() override { DeviceSources::setKind(DeviceSourceKind::Real); }
    // The order matters: the session goes first, then what it left queued is run, and only then
    // does the process return to the synthetic devices that the other tests count on.
    void TearDown() override {
        session.reset();
        processEvents();
        DeviceSources::setKind(DeviceSourceKind::Synthetic);
    }
    // Held by pointer so that TearDown can destroy it before the kind of devices changes; a plain
    // member would live on past TearDown. It is made before SetUp runs, so the tests add its
    // inputs later.
    std::unique_ptr<CaptureSession> session = std::make_unique<CaptureSession>();
};

// Writes frames and sound of the synthetic camera to a file, as the capture pipeline does.
bool writeClip(const QString& path, QSize size, const QTransform& transform, int frames, QString* error) {
    AssetWriter writer(path);
    AssetWriter::VideoSettings video;
    video.size = size;
    video.averageBitRate = 400000;
    // Tracks are added before writing starts, since a writer without tracks refuses to start. The
    // first step that fails ends the chain, and its error text is the one reported.
    if (!writer.addVideoInput(video, transform) || !writer.addAudioInput({}) || !writer.startWriting()) {
        *error = writer.errorText();
        return false;
    }
    // Not zero, so that the file's times must be counted from the session's start and not taken
    // from the buffers as they are.
    const double start = 5.0;
    // Sound stamped before the first picture is not part of the file.
    auto early = std::make_shared<CaptureSampleBuffer>();
    // 22050 samples at 44100 Hz last 0.5 s, so this sound covers 4.5 to 5.0 and ends just where
    // the session starts.
    early->format = {CaptureMediaType::Audio, {}, 44100, 1};
    early->presentationTime = start - 0.5;
    early->samples = SyntheticCamera::tone(0, 22050);
    writer.startSession(start);
    // Sound that is left out still counts as a successful append; false would mean that the writer
    // failed.
    EXPECT_TRUE(writer.append(*early));
    for (int i = 0; i < frames; ++i) {
        CaptureSampleBuffer picture;
        // The buffers say 320x180 whatever size was asked for. The size of the file, 160x96 in the
        // tests here, has to come from the video settings.
        picture.format = {CaptureMediaType::Video, {320, 180}, 0, 0};
        picture.presentationTime = start + i / 30.0;
        picture.image = SyntheticCamera::frame(CaptureDevicePosition::Back, i, 1.0);
        CaptureSampleBuffer sound;
        sound.format = {CaptureMediaType::Audio, {}, 44100, 1};
        sound.presentationTime = start + i / 30.0;
        // 1470 samples are 44100 / 30, the sound of one picture. Starting at i * 1470 makes each
        // piece go on where the last one ended.
        sound.samples = SyntheticCamera::tone(i * 1470, 1470);
        if (!writer.append(picture) || !writer.append(sound)) {
            *error = writer.errorText();
            return false;
        }
    }
    // The status is read straight after this call, so the file has to be finished when it returns.
    writer.finishWriting();
    *error = writer.errorText();
    // The error text is copied on success as well; the result of the function is what tells the
    // two apart.
    return writer.status() == AssetWriter::Status::Completed;
}

} // namespace

TEST_F(CaptureDevices, WriterMakesAnMp4OfTheSizeWithItsDisplayMatrix) {
    QTemporaryDir dir;
    const struct {
        QTransform transform;
        QSize displayed;
    } cases[] = {
        {QTransform().rotate(90), {96, 160}},
        {QTransform(), {160, 96}},
        {QTransform().rotate(180), {160, 96}},
        {QTransform().scale(-1, 1).rotate(90), {96, 160}},
    };
    int n = 0;
    // The pictures are stored at 160x96 in every case and only the matrix differs. A quarter turn,
    // mirrored or not, swaps the displayed sides to 96x160; a half turn leaves them.
    for (const auto& c : cases) {
        const QString path = dir.filePath(QStringLiteral("clip%1.mp4").arg(n++));
        QString error;
        ASSERT_TRUE(writeClip(path, {160, 96}, c.transform, 45, &error)) << error.toStdString();
        const auto info = MediaProbe::videoInfo(path);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->size, QSize(160, 96));
        // 45 pictures at 30 a second make 1.5 s. Had the early half second of sound been kept, the
        // file would be about 2 s long and miss the tolerance.
        EXPECT_NEAR(info->seconds, 1.5, 0.1);
        // Quarter turns and mirroring give matrix entries of 0, 1 and -1, which a file can hold
        // exactly, so no tolerance is needed.
        EXPECT_EQ(info->preferredTransform, c.transform);
        EXPECT_EQ(MediaProbe::displaySize(*info), c.displayed);
        // Here a picture is really decoded and turned, whereas displaySize works from the stored
        // size and the matrix.
        EXPECT_EQ(MediaProbe::orientedFrame(path, 0).size(), c.displayed);
    }
}

TEST_F(CaptureDevices, ReencodedClipKeepsItsTurn) {
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("in.mp4"));
    QString error;
    ASSERT_TRUE(writeClip(source, {160, 96}, QTransform().rotate(90), 30, &error));
    VideoExportSession session(source, QStringLiteral("AVAssetExportPresetHighestQuality"));
    session.setOutputPath(dir.filePath(QStringLiteral("out.mp4")));
    bool done = false;
    // The callback sets a local flag, so the test has to wait for it before it looks at the status
    // or leaves the scope.
    session.exportAsynchronously([&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    ASSERT_EQ(session.status(), VideoExportSession::Status::Completed);
    const auto info = MediaProbe::videoInfo(session.outputPath());
    ASSERT_TRUE(info);
    // Only the displayed size is compared, so an export may either keep the matrix or turn the
    // pixels themselves. Losing the turn would give 160x96.
    EXPECT_EQ(MediaProbe::displaySize(*info), QSize(96, 160));
}

TEST_F(CaptureDevices, WriterRefusesWhatItCannotWrite) {
    QTemporaryDir dir;
    AssetWriter::VideoSettings odd;
    // The width is odd and the height even, so one odd side is enough for a refusal. The check is
    // static and needs no writer or file.
    odd.size = {161, 96};
    odd.averageBitRate = 1000;
    EXPECT_FALSE(AssetWriter::canApplyVideoSettings(odd));
    AssetWriter noTracks(dir.filePath(QStringLiteral("none.mp4")));
    EXPECT_FALSE(noTracks.startWriting());
    EXPECT_EQ(noTracks.status(), AssetWriter::Status::Failed);
    AssetWriter::VideoSettings video;
    video.size = {64, 64};
    video.averageBitRate = 100000;
    AssetWriter unwritable(QStringLiteral("/nonexistent-folder/clip.mp4"));
    ASSERT_TRUE(unwritable.addVideoInput(video, {}));
    // A folder that does not exist is noticed only here: adding the track before it must still
    // succeed, so callers have to check the result of both calls.
    EXPECT_FALSE(unwritable.startWriting());
    EXPECT_FALSE(unwritable.errorText().isEmpty());
}

TEST_F(CaptureDevices, SessionDeliversThirtyFramesAndASecondOfSoundPerSecond) {
    CaptureSession session;
    session.addInput(CaptureDevice::inputWithDevice(CaptureDevice::defaultDevice(CaptureMediaType::Video)));
    session.addInput(CaptureDevice::inputWithDevice(CaptureDevice::defaultDevice(CaptureMediaType::Audio)));
    int frames = 0;
    size_t samples = 0;
    double lastPicture = -1;
    session.setVideoDataOutput([&](const CaptureSampleBufferPtr& buffer) {
        ++frames;
        // Times must strictly rise. lastPicture starts at -1 so that a first picture stamped 0
        // passes.
        EXPECT_GT(buffer->presentationTime, lastPicture);
        lastPicture = buffer->presentationTime;
    });
    session.setAudioDataOutput(
        [&](const CaptureSampleBufferPtr& buffer) { samples += buffer->samples.size(); });
    session.startRunning();
    // Lets anything startRunning queued run before the clock moves, so that the session runs for
    // the whole two seconds.
    processEvents();
    Clock::advance(2.0);
    EXPECT_EQ(frames, 60);
    // Two seconds are 88200 samples. Sound comes in pieces, so the total may be off by the sound
    // of one picture, 1470 samples.
    EXPECT_NEAR(double(samples), 2 * 44100.0, 44100.0 / 30);
    session.stopRunning();
    processEvents();
    Clock::advance(1.0);
    // Still the 60 from before: a second of virtual time after the stop would otherwise have added
    // 30.
    EXPECT_EQ(frames, 60);
}

TEST_F(CaptureDevices, NoCameraOrNoPermissionLeavesTheSessionWithoutPictures) {
    SyntheticCamera::setHasCamera(false);
    EXPECT_EQ(CaptureDevice::inputWithDevice(CaptureDevice::defaultDevice(CaptureMediaType::Video)), nullptr);
    SyntheticCamera::setHasCamera(true);
    // Permission is kept per kind: the denied camera gives no input and a reason, while the
    // microphone below still gives one.
    Permissions::shared().setStatus(PermissionKind::Camera, AuthorizationStatus::Denied);
    QString error;
    EXPECT_EQ(CaptureDevice::inputWithDevice(CaptureDevice::defaultDevice(CaptureMediaType::Video), &error),
              nullptr);
    EXPECT_EQ(error, QStringLiteral("access not granted"));
    EXPECT_NE(CaptureDevice::inputWithDevice(CaptureDevice::defaultDevice(CaptureMediaType::Audio)), nullptr);
}

TEST_F(CaptureDevices, ALookAtTheCamerasAnswersOnTheMainThreadAndAListOffItWaitsForTheLook) {
    for (const bool hasCamera : {true, false}) {
        SCOPED_TRACE(hasCamera ? "cameras" : "none");
        SyntheticCamera::setHasCamera(hasCamera);
        SyntheticCamera::setCameraLookHeld(true);
        // An optional, because an empty list is a proper answer when there is no camera and must
        // differ from no answer yet.
        std::optional<QList<CaptureDevicePtr>> answer;
        bool answeredOnMain = false;
        CaptureDeviceDiscovery::requestCameras([&](const QList<CaptureDevicePtr>& cameras) {
            answer = cameras;
            answeredOnMain = dispatch::isMainThread();
        });
        // This holds in the second round too, although the first round ended with a known list:
        // setting up the synthetic camera anew has to drop what was known.
        EXPECT_FALSE(CaptureDeviceDiscovery::knownCameras());
        // Atomic because the queue's thread sets it while the main thread polls it.
        std::atomic<bool> listed = false;
        dispatch::SerialQueue queue(QStringLiteral("capture.test"));
        queue.async([&] {
            (void)CaptureDevice::devices(CaptureMediaType::Video);
            listed = true;
        });
        // Waits 300 ms for something that must not happen. Both the request and the list on the
        // queue have to stay pending while the look is held.
        EXPECT_FALSE(waitFor([&] { return answer.has_value() || listed; }, 300)) << "answered while held";

        SyntheticCamera::setCameraLookHeld(false);
        ASSERT_TRUE(waitFor([&] { return answer.has_value() && listed; }));
        EXPECT_TRUE(answeredOnMain);
        EXPECT_EQ(answer->size(), hasCamera ? 2 : 0);
        const auto known = CaptureDeviceDiscovery::knownCameras();
        ASSERT_TRUE(known);
        EXPECT_EQ(*known, *answer);

        // Asked again with the list already known, the answer is the same but still comes later,
        // so callers can rely on one order of events in both cases.
        answer.reset();
        CaptureDeviceDiscovery::requestCameras(
            [&](const QList<CaptureDevicePtr>& cameras) { answer = cameras; });
        EXPECT_FALSE(answer) << "never inside the call";
        ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, *known);
    }
}

TEST_F(CaptureDevices, DisplayLinkTicksSixtyTimesASecondWhileRunning) {
    int ticks = 0;
    DisplayLink link([&] { ++ticks; });
    EXPECT_TRUE(link.isPaused());
    Clock::advance(1.0);
    EXPECT_EQ(ticks, 0);
    link.setPaused(false);
    Clock::advance(10.0);
    // A tick every 1/60 s is 16.67 ms. Rounding each step to 17 ms would give 588 ticks in ten
    // seconds, and to 16 ms 625, so the rounding error must not be carried from tick to tick.
    EXPECT_EQ(ticks, 600); // whole-millisecond rounding never adds up
    link.setPaused(true);
    Clock::advance(1.0);
    EXPECT_EQ(ticks, 600);
    // Running again before it is invalidated, so that the missing ticks come from invalidate and
    // not from the pause.
    link.setPaused(false);
    link.invalidate();
    Clock::advance(1.0);
    EXPECT_EQ(ticks, 600);
    EXPECT_FALSE(link.isValid());
}

TEST_F(CaptureDevices, AccelerometerReportsAtItsIntervalUntilStopped) {
    MotionManager manager;
    // Set for the whole process and not for one manager, as is the availability below; the
    // fixture's TearDown resets both.
    MotionManager::setAcceleration({0.1, 0.5, 0});
    int updates = 0;
    double y = 0;
    manager.setAccelerometerUpdateInterval(1.0);
    manager.startAccelerometerUpdates([&](const MotionManager::Acceleration& a) {
        ++updates;
        y = a.y;
    });
    Clock::advance(3.0);
    // The updates fall at 1, 2 and 3 s. One given at once on starting would make four.
    EXPECT_EQ(updates, 3);
    EXPECT_DOUBLE_EQ(y, 0.5);
    manager.stopAccelerometerUpdates();
    Clock::advance(3.0);
    EXPECT_EQ(updates, 3);

    MotionManager::setAvailable(false);
    MotionManager absent;
    absent.startAccelerometerUpdates([&](const MotionManager::Acceleration&) { ++updates; });
    EXPECT_FALSE(absent.isAccelerometerActive());
}

TEST_F(LiveCapture, CamerasAreTheMachinesVideoInputsAndTheStandInsOnlyWhenAsked) {
    const auto cameras = CaptureDevice::devices(CaptureMediaType::Video);
    // At most two of the machine's cameras are used, one for each position. The type is spelled
    // out because size() returns qsizetype and the literal 2 is an int, which std::min would not
    // take together.
    EXPECT_EQ(cameras.size(), std::min<qsizetype>(QMediaDevices::videoInputs().size(), 2));
    for (const auto& camera : cameras) {
        EXPECT_TRUE(camera->isLive());
        EXPECT_NE(camera->position(), CaptureDevicePosition::Unspecified);
    }
    if (cameras.size() == 2) {
        EXPECT_NE(cameras.at(0)->position(), cameras.at(1)->position()) << "one back, one front";
    }
    EXPECT_EQ(CaptureDevice::devices(CaptureMediaType::Video), cameras) << "the same objects each time";

    // The kind can be switched in the middle of a process, and the next list must follow it
    // instead of repeating the live cameras.
    DeviceSources::setKind(DeviceSourceKind::Synthetic);
    const auto standIns = CaptureDevice::devices(CaptureMediaType::Video);
    ASSERT_EQ(standIns.size(), 2);
    EXPECT_FALSE(standIns.at(0)->isLive());
    EXPECT_TRUE(standIns.at(0)->hasTorch());
}

// The first look makes Qt Multimedia start GStreamer (seconds on a cold start): it answers later,
// on the main thread, and then the cameras are known at once, on any thread.
TEST_F(LiveCapture, TheCamerasAreLookedForOffTheMainThreadAndThenKnownAtOnce) {
    std::optional<QList<CaptureDevicePtr>> answer;
    CaptureDeviceDiscovery::requestCameras([&](const QList<CaptureDevicePtr>& cameras) { answer = cameras; });
    EXPECT_FALSE(answer) << "never inside the call";
    ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->size(), std::min<qsizetype>(QMediaDevices::videoInputs().size(), 2));
    const auto known = CaptureDeviceDiscovery::knownCameras();
    ASSERT_TRUE(known);
    EXPECT_EQ(*known, *answer);
    QList<CaptureDevicePtr> listedOffMain;
    // sync returns only after the block has run, so the list can be read below without a lock.
    dispatch::SerialQueue(QStringLiteral("capture.test")).sync([&] {
        listedOffMain = CaptureDevice::devices(CaptureMediaType::Video);
    });
    EXPECT_EQ(listedOffMain, *answer);
}

// A player started Qt Multimedia on the main thread first: its camera monitor reports to the
// main loop, and a list asked for elsewhere is the one last read there.
TEST_F(LiveCapture, AfterAPlayerStartedQtMultimediaTheCamerasAreKnownEverywhere) {
    MultimediaBackend* backend = MultimediaModule::backend();
    ASSERT_TRUE(backend);
    { const auto player = backend->makePlayback(false); }
    std::optional<QList<CaptureDevicePtr>> answer;
    CaptureDeviceDiscovery::requestCameras([&](const QList<CaptureDevicePtr>& cameras) { answer = cameras; });
    ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->size(), std::min<qsizetype>(QMediaDevices::videoInputs().size(), 2));
    QList<CaptureDevicePtr> listedOffMain;
    dispatch::SerialQueue(QStringLiteral("capture.test")).sync([&] {
        listedOffMain = CaptureDevice::devices(CaptureMediaType::Video);
    });
    EXPECT_EQ(listedOffMain, *answer);
}

TEST_F(LiveCapture, WithoutACameraTheSessionRunsWithoutPictures) {
    if (!QMediaDevices::videoInputs().isEmpty()) {
        GTEST_SKIP() << "this machine has a camera";
    }
    EXPECT_EQ(CaptureDevice::defaultDevice(CaptureMediaType::Video), nullptr);
    QString error;
    EXPECT_EQ(CaptureDevice::inputWithDevice(nullptr, &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
    int frames = 0;
    session->setVideoDataOutput([&](const CaptureSampleBufferPtr&) { ++frames; });
    session->addStillImageOutput();
    session->startRunning();
    EXPECT_FALSE(waitFor([&] { return frames > 0; }, 300)) << "a picture without a camera";
    // The still output was added above, but without a camera there is nothing for it to be
    // connected to.
    EXPECT_FALSE(session->hasStillImageConnection());
}

TEST_F(LiveCapture, TheDefaultCameraFeedsPicturesAndStills) {
    if (QMediaDevices::videoInputs().isEmpty()) {
        GTEST_SKIP() << "no camera (V4L2 device) on this machine";
    }
    const auto camera = CaptureDevice::inputWithDevice(CaptureDevice::defaultDevice(CaptureMediaType::Video));
    ASSERT_TRUE(camera);
    ASSERT_TRUE(camera->isLive());
    // Stays a null image until the first buffer arrives, which is what the wait below looks for.
    QImage picture;
    session->setVideoDataOutput([&](const CaptureSampleBufferPtr& buffer) { picture = buffer->image; });
    session->addInput(camera);
    session->addStillImageOutput();
    session->startRunning();
    ASSERT_TRUE(waitFor([&] { return !picture.isNull(); })) << "the camera gave no picture";
    std::optional<QByteArray> still;
    session->captureStillImage({}, [&](const QByteArray& jpeg, const QString&) { still = jpeg; });
    ASSERT_TRUE(waitFor([&] { return still.has_value(); }));
    // The callback's error text is not looked at: a failed capture with empty bytes ends the wait
    // too, and then fails here because the bytes do not decode.
    EXPECT_FALSE(QImage::fromData(*still, "JPEG").isNull());
}

TEST_F(LiveCapture, SessionSoundComesFromTheDefaultInput) {
    QString reason;
    // The sound comes from a server of the test's own that plays a known sine, so the result does
    // not depend on the machine's microphone. Where it cannot start, the test is skipped.
    if (!PrivateSoundServer::start(&reason)) {
        GTEST_SKIP() << "no private sound server: " << reason.toStdString();
    }
    const auto microphone =
        CaptureDevice::inputWithDevice(CaptureDevice::defaultDevice(CaptureMediaType::Audio));
    ASSERT_TRUE(microphone);
    ASSERT_TRUE(microphone->isLive());
    std::vector<double> heard;
    double firstTime = -1;
    session->setAudioDataOutput([&](const CaptureSampleBufferPtr& buffer) {
        EXPECT_EQ(buffer->format.sampleRate, SyntheticCamera::kSampleRate);
        if (firstTime < 0) {
            firstTime = buffer->presentationTime;
        }
        heard.insert(heard.end(), buffer->samples.begin(), buffer->samples.end());
    });
    session->addInput(microphone);
    session->startRunning();
    // A whole second of samples is collected, enough to tell frequencies about 1 Hz apart, well
    // within the 10 Hz tolerance below.
    ASSERT_TRUE(waitFor([&] { return heard.size() >= size_t(SyntheticCamera::kSampleRate); }));
    EXPECT_GE(firstTime, 0.0);
    EXPECT_NEAR(test_media::dominantFrequency(heard, SyntheticCamera::kSampleRate),
                PrivateSoundServer::kSineHz, 10.0);
    session->stopRunning();
    processEvents();
    // Counted after the events are run, so that buffers already queued at the stop are not taken
    // for new sound.
    const size_t stopped = heard.size();
    EXPECT_FALSE(waitFor([&] { return heard.size() != stopped; }, 300)) << "sound after the session stopped";
}

TEST(CameraFeedZoom, AZoomShowsTheMiddleOfThePictureAtItsSize) {
    QImage frame(400, 200, QImage::Format_RGB32);
    frame.fill(Qt::black);
    frame.setPixelColor(100, 50, Qt::red); // a quarter in from the top left: a 2x zoom's corner
    struct Case {
        double factor;
        QPoint red;
    };
    // At 2x the middle 200x100 of the 400x200 frame is shown. It begins at (100, 50), so the red
    // pixel moves to (0, 0). A factor of 0.5 must leave it where 1.0 does: there is nothing beyond
    // the frame to show.
    for (const Case& c : {Case{1.0, {100, 50}}, Case{0.5, {100, 50}}, Case{2.0, {0, 0}}}) {
        SCOPED_TRACE(c.factor);
        const QImage shown = CameraFeed::zoomed(frame, c.factor);
        EXPECT_EQ(shown.size(), frame.size());
        // Any red will do, since scaling up may blend the single pixel with its black neighbours.
        EXPECT_GT(qRed(shown.pixel(c.red)), 0);
    }
}
