// The scanner over the synthetic camera: its status through camera access and set-up, one start
// and one stop however often asked, one result per read, code types and the rect of interest
// reaching the code output only when they should, and the scene's brightness.
#include "CaptureDeviceDiscovery.h"
#include "CaptureSession.h"
#include "Clock.h"
#include "HeldCameraLook.h"
#include "Permissions.h"
#include "SyntheticCamera.h"
#include "TestCodes.h"
#include "TestSupport.h"
#include "YFScanner.h"
#include "YFScannerDelegate.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace testing_support;

namespace {

namespace T = CaptureMetadataObjectType;

class Recorder : public YFScannerDelegate {
public:
    void scannerDidSessionStatusChanged(YFScanner* scanner) override {
        std::lock_guard lock(mutex);
        statuses << scanner->status();
    }
    void scannerDidCaptureBrightnessSensitive(YFScanner*, double value) override {
        std::lock_guard lock(mutex);
        brightness << value;
    }
    QList<int> seenStatuses() {
        std::lock_guard lock(mutex);
        return statuses;
    }
    std::mutex mutex;
    QList<int> statuses;
    QList<double> brightness;
};

class Scanner : public ::testing::Test {
protected:
    void TearDown() override {
        scanner.reset();
        SyntheticCamera::reset();
        Permissions::shared().reset();
        processEvents();
    }
    void make(YFScanner::ScanSuccess block = {}) {
        scanner = std::make_unique<YFScanner>(std::move(block), &recorder);
        settle();
    }
    void settle() {
        processEvents();
        scanner->waitForSessionQueue();
        processEvents();
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            Clock::advance(1.0 / SyntheticCamera::kFrameRate);
            waitFor([] { return false; }, 15);
        }
    }

    VirtualTimeScope time;
    Recorder recorder;
    std::unique_ptr<YFScanner> scanner;
};

TEST_F(Scanner, StatusFollowsCameraAccessAndHardware) {
    struct Case {
        const char* name;
        AuthorizationStatus access;
        bool promptAnswer;
        bool hasCamera;
        int status;
    };
    for (const Case& c :
         {Case{"authorised", AuthorizationStatus::Authorized, true, true, YFScanner::StatusReady},
          Case{"denied", AuthorizationStatus::Denied, true, true, YFScanner::StatusRefused},
          Case{"restricted", AuthorizationStatus::Restricted, true, true, YFScanner::StatusRefused},
          Case{"refused at the prompt", AuthorizationStatus::NotDetermined, false, true,
               YFScanner::StatusRefused},
          Case{"granted at the prompt", AuthorizationStatus::NotDetermined, true, true,
               YFScanner::StatusReady},
          Case{"no camera", AuthorizationStatus::Authorized, true, false, YFScanner::StatusSetupFailed}}) {
        SCOPED_TRACE(c.name);
        Permissions::shared().reset();
        Permissions::shared().setStatus(PermissionKind::Camera, c.access);
        Permissions::shared().setRequestAnswer(PermissionKind::Camera, c.promptAnswer);
        SyntheticCamera::setHasCamera(c.hasCamera);
        recorder.statuses.clear();
        make();
        EXPECT_EQ(scanner->status(), c.status);
        EXPECT_EQ(recorder.seenStatuses().value(0, -1), c.status);
        // A refusal leaves the session without the camera.
        EXPECT_EQ(scanner->captureSession()->cameraInput() != nullptr, c.status == YFScanner::StatusReady);
        scanner.reset();
        SyntheticCamera::reset();
    }
}

// A desktop's first look at the cameras takes seconds: a scanner closed meanwhile goes at once, and
// one kept is set up once they are known.
TEST_F(Scanner, TheFirstLookAtTheCamerasHoldsNeitherTheEndNorTheSetUp) {
    {
        HeldCameraLook look;
        make();
        EXPECT_EQ(scanner->status(), YFScanner::StatusCreated);
        scanner.reset();
        EXPECT_FALSE(look.releasedByBound()) << "the scanner's end waited for the look";
    }
    // The closed scanner's answer comes first, before a look held again would hold it.
    bool answered = false;
    CaptureDeviceDiscovery::requestCameras([&answered](const QList<CaptureDevicePtr>&) { answered = true; });
    ASSERT_TRUE(waitFor([&] { return answered; }));

    auto look = std::make_unique<HeldCameraLook>();
    make();
    look->release();
    ASSERT_TRUE(waitFor([&] { return recorder.seenStatuses().contains(YFScanner::StatusReady); }));
    EXPECT_FALSE(look->releasedByBound());
    EXPECT_NE(scanner->captureSession()->cameraInput(), nullptr);
}

TEST_F(Scanner, StartAndStopRunTheSessionOnceEach) {
    make();
    recorder.statuses.clear();
    scanner->startScanning();
    scanner->startScanning();
    settle();
    EXPECT_TRUE(scanner->captureSession()->isRunning());
    EXPECT_EQ(recorder.seenStatuses(), (QList<int>{YFScanner::StatusRunning}));
    scanner->stopScanning();
    scanner->stopScanning();
    settle();
    EXPECT_FALSE(scanner->captureSession()->isRunning());
    EXPECT_EQ(recorder.seenStatuses(), (QList<int>{YFScanner::StatusRunning, YFScanner::StatusStopped}));
}

TEST_F(Scanner, OnlyACodeWithTextCountsAndTheFirstReadStopsTheScanner) {
    QStringList results;
    make([&](const QString& text) { results << text; });
    scanner->startScanning();
    settle();
    // The first object decides: a face or a code without text is passed over.
    scanner->didOutputMetadataObjects({{T::kFace, false, std::nullopt}, {T::kQRCode, true, "behind a face"}});
    scanner->didOutputMetadataObjects({{T::kQRCode, true, QString()}});
    scanner->didOutputMetadataObjects({{T::kQRCode, true, std::nullopt}});
    settle();
    EXPECT_TRUE(results.isEmpty());
    EXPECT_EQ(scanner->status(), YFScanner::StatusRunning);

    scanner->didOutputMetadataObjects({{T::kQRCode, true, "first"}});
    EXPECT_EQ(scanner->status(), YFScanner::StatusStopped); // at once, before the session stops
    scanner->didOutputMetadataObjects({{T::kQRCode, true, "queued behind it"}});
    settle();
    EXPECT_EQ(results, QStringList{"first"});
    EXPECT_FALSE(scanner->captureSession()->isRunning());
}

TEST_F(Scanner, ReadsTheCodeTheCameraSeesOnce) {
    SyntheticCamera::setPicture(qrCodeImage("https://example.com/a", 150));
    QStringList results;
    make([&](const QString& text) { results << text; });
    scanner->startScanning();
    settle();
    // The reader runs on a pool thread, as slowly as a busy machine makes it: frames until it read.
    ASSERT_TRUE(waitFor([&] {
        frames(1);
        return !results.isEmpty();
    }));
    frames(10);
    EXPECT_EQ(results, QStringList{"https://example.com/a"});
    EXPECT_EQ(scanner->status(), YFScanner::StatusStopped);
}

TEST_F(Scanner, CodeTypesAndTheRectReachTheOutputOnlyWhenTheyShould) {
    Permissions::shared().setStatus(PermissionKind::Camera, AuthorizationStatus::NotDetermined);
    scanner = std::make_unique<YFScanner>(); // the prompt holds the set-up back
    scanner->setMetadataObjectTypes({T::kQRCode});
    EXPECT_EQ(scanner->metadataObjectTypes(), QStringList{T::kQRCode});
    settle();
    // Stored while setting up: the output still reads every type it offers.
    EXPECT_EQ(scanner->metadataOutput()->metadataObjectTypes(), CaptureMetadataOutput::supportedTypes());
    scanner->setMetadataObjectTypes({});
    EXPECT_EQ(scanner->metadataObjectTypes(), YFScanner::defaultMetaDataObjectTypes());
    scanner->setMetadataObjectTypes({T::kEAN13});
    settle();
    EXPECT_EQ(scanner->metadataOutput()->metadataObjectTypes(), QStringList{T::kEAN13});

    scanner->setRectOfInterest(QRectF(0.2, 0.3, 0.4, 0.5));
    scanner->setRectOfInterest(QRectF());
    settle();
    EXPECT_EQ(scanner->metadataOutput()->rectOfInterest(), QRectF(0.2, 0.3, 0.4, 0.5));
}

TEST_F(Scanner, EachFrameReportsTheSceneBrightnessOrZero) {
    make();
    scanner->startScanning();
    settle();
    frames(2);
    SyntheticCamera::setSceneBrightness(-2.25);
    frames(2);
    scanner->stopScanning();
    settle();
    ASSERT_GE(recorder.brightness.size(), 3);
    EXPECT_EQ(recorder.brightness.first(), 0.0);
    EXPECT_EQ(recorder.brightness.last(), -2.25);
}

} // namespace
