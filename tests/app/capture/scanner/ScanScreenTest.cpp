// The scan screens as a person uses them, on the synthetic camera: what a read code opens, the
// alerts of a refused or missing camera, the torch, the window that codes are read in, and the
// screen's look on both phones.
#include "AppState.h"
#include "CaptureSession.h"
#include "Clock.h"
#include "DeviceProfile.h"
#include "DeviceSources.h"
#include "HeldCameraLook.h"
#include "NotificationCenter.h"
#include "Permissions.h"
#include "RVButton.h"
#include "RVCodeScanController.h"
#include "RVCustomNavigationView.h"
#include "RVNavigationController.h"
#include "RVScreenRegistry.h"
#include "SyntheticCamera.h"
#include "TestCodes.h"
#include "TestSupport.h"
#include "UIAccessibilityAudit.h"
#include "UIAlertController.h"
#include "UIWindow.h"
#include "YFScanPreviewView.h"
#include "YFScanner.h"

#include <QCameraDevice>
#include <QFontMetricsF>
#include <QLabel>
#include <QMediaDevices>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

namespace T = CaptureMetadataObjectType;

// The web container stands in by name: it remembers the address it was opened with.
class FakeWebPage : public UIViewController {
public:
    explicit FakeWebPage(QString address) : address(std::move(address)) {}
    QString address;
};

class ScanScreen : public ::testing::Test {
protected:
    void SetUp() override {
        RVCodeScanController::registerScreen();
        RVScreenRegistry::registerScreen(QStringLiteral("RVWebViewController"),
                                         [](const QString& address) { return new FakeWebPage(address); });
    }
    void TearDown() override {
        window.reset();
        processEvents();
        Clock::advance(1);
        processEvents();
        RVScreenRegistry::unregisterScreen(QStringLiteral("RVWebViewController"));
        SyntheticCamera::reset();
        Permissions::shared().reset();
        DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
    }

    RVCodeScanController* open() {
        window = std::make_unique<UIWindow>();
        navigation = new RVNavigationController(new UIViewController());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        auto* scan = qobject_cast<RVCodeScanController*>(RVScreenRegistry::create("RVCodeScanController"));
        EXPECT_NE(scan, nullptr);
        scan->scanner()->waitForSessionQueue(); // set up before it shows, as on a phone
        navigation->pushViewController(scan, false);
        settle(scan);
        return scan;
    }
    static void settle(RVCodeScanController* scan, double seconds = 0.5) {
        for (double t = 0; t < seconds; t += 0.05) {
            processEvents();
            if (scan) {
                scan->scanner()->waitForSessionQueue();
            }
            Clock::advance(0.05);
            waitFor([] { return false; }, 10);
        }
        processEvents();
    }
    // Shows the code to the camera until the screen has read it.
    static bool showCode(RVCodeScanController* scan, const QString& text) {
        SyntheticCamera::setPicture(qrCodeImage(text, 150));
        // Bounded in real time: the reader runs on a pool thread, as slowly as the machine makes it.
        if (!waitFor(
                [&] {
                    settle(scan, 0.05);
                    return scan->scanner()->status() == YFScanner::StatusStopped;
                },
                30000)) {
            return false;
        }
        settle(scan, 0.4);
        return true;
    }

    VirtualTimeScope time;
    std::unique_ptr<UIWindow> window;
    RVNavigationController* navigation = nullptr;
};

TEST_F(ScanScreen, AnAddressOpensTheWebPageAndOtherTextIsShownAsText) {
    RVCodeScanController* scan = open();
    ASSERT_EQ(scan->scanner()->status(), YFScanner::StatusRunning);
    ASSERT_TRUE(showCode(scan, "https://example.com/page?a=1"));
    auto* web = dynamic_cast<FakeWebPage*>(navigation->topViewController());
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->address, "https://example.com/page?a=1");

    // Back on the scan screen, it reads again.
    SyntheticCamera::setPicture({});
    navigation->popViewController(false);
    settle(scan);
    EXPECT_EQ(scan->scanner()->status(), YFScanner::StatusRunning);
    for (const QString& text : {QStringLiteral("javascript:alert(1)"), QStringLiteral("订单号 20231115")}) {
        SCOPED_TRACE(text.toStdString());
        ASSERT_TRUE(showCode(scan, text));
        EXPECT_EQ(navigation->topViewController(), scan); // no page
        auto* alert = qobject_cast<UIAlertController*>(scan->presentedViewController());
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), RVCodeScanController::kTextAlertTitle);
        EXPECT_EQ(alert->message(), text);
        saveScreenshot(window.get(), "scan-text-alert");
        SyntheticCamera::setPicture({});
        alert->triggerAction(alert->actions().first());
        settle(scan);
        EXPECT_EQ(scan->scanner()->status(), YFScanner::StatusRunning);
    }

    // A coupon check is read and leaves the screen as it is, stopped.
    ASSERT_TRUE(showCode(scan, "consume_coupon_verification:{\"coupon_id\":\"9\"}"));
    EXPECT_EQ(navigation->topViewController(), scan);
    EXPECT_EQ(scan->presentedViewController(), nullptr);
    EXPECT_EQ(scan->scanner()->status(), YFScanner::StatusStopped);
}

TEST_F(ScanScreen, CodesAreReadInTheDefaultWindowNotTheDrawnOne) {
    RVCodeScanController* scan = open();
    const QRectF bounds(scan->view()->rect());
    const QRectF drawn = scan->preivewView()->getScanCropRect();
    EXPECT_EQ(drawn.x(), 40);
    const QRectF reading = YFScanPreviewView::rectOfInterest(
        bounds.size(),
        YFScanPreviewView::scanCropRect(bounds, *YFScanPreviewViewConfiguration::defaultConfiguration()));
    EXPECT_EQ(scan->scanner()->metadataOutput()->rectOfInterest(), reading);
    // The list chosen by the code type came while setting up: the output reads all it offers,
    // until the type changes once the scanner is ready.
    EXPECT_EQ(scan->scanner()->metadataOutput()->metadataObjectTypes(),
              CaptureMetadataOutput::supportedTypes());
    scan->setScanCodeType(0);
    settle(scan);
    EXPECT_EQ(scan->scanner()->metadataOutput()->metadataObjectTypes(), QStringList{T::kQRCode});
}

TEST_F(ScanScreen, RefusedOrMissingCameraShowsItsAlert) {
    struct Case {
        const char* name;
        AuthorizationStatus access;
        bool hasCamera;
        QString title;
    };
    for (const Case& c :
         {Case{"refused", AuthorizationStatus::Denied, true, YFScanController::kRefusedTitle},
          Case{"no camera", AuthorizationStatus::Authorized, false, YFScanController::kSetupFailedTitle}}) {
        SCOPED_TRACE(c.name);
        Permissions::shared().setStatus(PermissionKind::Camera, c.access);
        SyntheticCamera::setHasCamera(c.hasCamera);
        RVCodeScanController* scan = open();
        settle(scan, 1.0);
        auto* alert = qobject_cast<UIAlertController*>(scan->presentedViewController());
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), c.title);
        if (c.access == AuthorizationStatus::Denied) {
            EXPECT_TRUE(alert->message().startsWith("请在iPhone的\"设置-隐私-相机\"中允许"));
        }
        window.reset();
        processEvents();
        Permissions::shared().reset();
        SyntheticCamera::reset();
    }
}

TEST_F(ScanScreen, OnTheMachinesOwnDevicesAMissingCameraShowsTheSetupAlert) {
    DeviceSources::setKind(DeviceSourceKind::Real);
    if (!QMediaDevices::videoInputs().isEmpty()) {
        DeviceSources::setKind(DeviceSourceKind::Synthetic);
        GTEST_SKIP() << "this machine has a camera";
    }
    RVCodeScanController* scan = open();
    // The set-up waits for the machine's cameras to be looked for, off the main thread.
    ASSERT_TRUE(waitFor([&] { return scan->scanner()->status() != YFScanner::StatusCreated; }));
    settle(scan, 1.0);
    DeviceSources::setKind(DeviceSourceKind::Synthetic);
    auto* alert = qobject_cast<UIAlertController*>(scan->presentedViewController());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), YFScanController::kSetupFailedTitle);
    EXPECT_EQ(scan->scanner()->status(), YFScanner::StatusSetupFailed);
}

// The cameras still being looked for as the screen comes in: it shows, and a missing camera is said
// once they are known.
TEST_F(ScanScreen, AMissingCameraFoundOutAfterTheScreenCameInIsSaid) {
    SyntheticCamera::setHasCamera(false);
    HeldCameraLook look;
    RVCodeScanController* scan = open();
    EXPECT_EQ(scan->presentedViewController(), nullptr);
    EXPECT_EQ(scan->scanner()->status(), YFScanner::StatusCreated);
    look.release();
    ASSERT_TRUE(waitFor([&] { return scan->scanner()->status() == YFScanner::StatusSetupFailed; }));
    settle(scan, 0.5);
    auto* alert = qobject_cast<UIAlertController*>(scan->presentedViewController());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), YFScanController::kSetupFailedTitle);
    EXPECT_FALSE(look.releasedByBound());
}

TEST_F(ScanScreen, TorchFollowsTheButtonAndGoesOffInTheBackground) {
    RVCodeScanController* scan = open();
    const CaptureDevicePtr camera = scan->scanner()->captureDeviceInput();
    ASSERT_NE(camera, nullptr);
    scan->lightBtn()->click();
    EXPECT_TRUE(scan->isLightSelected());
    EXPECT_EQ(camera->torchMode(), CaptureTorchMode::On);
    NotificationCenter::defaultCenter().post(AppState::DidEnterBackgroundNotification);
    EXPECT_FALSE(scan->isLightSelected());
    EXPECT_EQ(camera->torchMode(), CaptureTorchMode::Off);

    // Brightness sensing is off here: a dark scene brings no torch hint.
    SyntheticCamera::setSceneBrightness(-3);
    settle(scan);
    EXPECT_TRUE(scan->flashButton()->isHidden());
    // On a base screen with sensing on, it shows while the scanner runs.
    auto* base = new YFScanController();
    navigation->pushViewController(base, false);
    settle(nullptr, 1.0);
    base->scanner()->waitForSessionQueue();
    settle(nullptr, 0.5);
    EXPECT_FALSE(base->flashButton()->isHidden());
    EXPECT_EQ(base->flashTipLabel()->text(), YFScanController::kFlashOnText);
    base->flashClicked();
    EXPECT_EQ(base->flashTipLabel()->text(), YFScanController::kFlashOffText);
}

TEST_F(ScanScreen, LooksOnBothPhones) {
    for (const DeviceProfile& device : {DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()}) {
        SCOPED_TRACE(device.name.toStdString());
        DeviceProfile::setCurrent(device);
        RVCodeScanController* scan = open();
        scan->scanner()->setScanSuccessResult({}); // the code stays on screen
        SyntheticCamera::setPicture(qrCodeImage("https://example.com/a", 150));
        settle(scan, 0.5);
        const int top = device.topBarHeight();
        EXPECT_EQ(scan->navigationView()->geometry(), QRect(0, 0, device.screenWidth, top));
        const int bottom = device.hasBottomInset() ? 44 : 10;
        EXPECT_EQ(scan->lightBtn()->geometry().bottom() + 1, scan->view()->height() - bottom)
            << scan->view()->height();
        // Still the scan screen: a code read early would have opened its page over it.
        ASSERT_EQ(navigation->topViewController(), scan);
        const QRectF title = scan->lightBtn()->titleRect();
        EXPECT_GE(
            title.width() + 0.5,
            QFontMetricsF(scan->lightBtn()->titleFont()).horizontalAdvance(RVCodeScanController::kLightTitle))
            << "the torch title is cut";
        EXPECT_GE(title.top(), scan->lightBtn()->imageRect().bottom());
        saveScreenshot(window.get(), QStringLiteral("scan-screen-%1").arg(device.name));
        EXPECT_EQ(UIAccessibilityAudit::report(window.get()), QString());
        window.reset();
        processEvents();
        // The next phone's scanner must not find this code before the test holds it on screen.
        SyntheticCamera::reset();
    }
}

} // namespace
