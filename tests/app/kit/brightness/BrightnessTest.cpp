/*
 * Steps a virtual clock through the brightness ramps that run as a screen appears, disappears or
 * loses the foreground, and checks the level after known amounts of time. The manager is one
 * shared object, so state carries over between tests unless it is reloaded and detached. A last,
 * separate test covers the panel with the oval band, its title and its cancel button.
 */
#include "AppState.h"
#include "Clock.h"
#include "RVButton.h"
#include "RVOvalsView.h"
#include "RVScreenBrightnessManager.h"
#include "ScreenBrightness.h"
#include "TestSupport.h"
#include "UIView.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class BrightnessTest : public ::testing::Test {
protected:
    // The manager outlives each test, so its observer and pending timers are removed here, while
    // the virtual clock member still exists.
    void TearDown() override {
        manager.removeObserver();
        Clock::cancelAll(&manager);
    }
    // The screen level must be set first, because the manager takes its starting value from it on
    // load.
    void load(double level) {
        ScreenBrightness::setBrightness(level);
        manager.didCtlDidLoad();
    }
    VirtualTimeScope time;
    RVScreenBrightnessManager& manager = RVScreenBrightnessManager::sharedBrightnessManager();
};

} // namespace

TEST_F(BrightnessTest, RampsUpToNinetyAndBackToTheFirstLevelNotAboveTheStart) {
    load(0.555);
    // Levels are kept as whole percents, cut off rather than rounded: 0.555 becomes 55. The ramp
    // down therefore ends at 0.55, slightly below the real start.
    EXPECT_EQ(manager.currentValue(), 55);
    manager.didCtlWillAppear();
    Clock::advance(0.1);
    EXPECT_NEAR(ScreenBrightness::brightness(), 0.65, 1e-9); // 0.01 every 0.01 s
    Clock::advance(1.0);
    EXPECT_NEAR(ScreenBrightness::brightness(), 0.90, 1e-9);
    EXPECT_FALSE(manager.isRamping());
    manager.didCtlWillDisappear();
    Clock::advance(1.0);
    EXPECT_NEAR(ScreenBrightness::brightness(), 0.55, 1e-9);
    EXPECT_FALSE(manager.isRamping());
}

TEST_F(BrightnessTest, BrightScreensStayAndDisappearingMidRampReverses) {
    // Already above the 0.90 target, so neither appearing nor disappearing starts a ramp.
    load(0.95);
    manager.didCtlWillAppear();
    EXPECT_FALSE(manager.isRamping());
    manager.didCtlWillDisappear();
    Clock::advance(0.02);
    EXPECT_FALSE(manager.isRamping());
    EXPECT_NEAR(ScreenBrightness::brightness(), 0.95, 1e-9);

    load(0.30);
    manager.didCtlWillAppear();
    Clock::advance(0.2);
    EXPECT_NEAR(ScreenBrightness::brightness(), 0.50, 1e-9);
    manager.didCtlWillDisappear();
    // Five steps down from the level reached so far: 0.50 - 0.05 = 0.45.
    Clock::advance(0.05);
    EXPECT_NEAR(ScreenBrightness::brightness(), 0.45, 1e-9);
}

TEST_F(BrightnessTest, LeavingTheForegroundRampsDownAndComingBackRampsUp) {
    AppState::shared().becomeActive();
    testing_support::processEvents();
    load(0.40);
    manager.didCtlWillAppear();
    Clock::advance(1.0);
    AppState::shared().resignActive();
    testing_support::processEvents();
    // The way from 0.90 to 0.40 is 50 steps, or 0.5 s, so a full second is enough to finish.
    Clock::advance(1.0);
    EXPECT_NEAR(ScreenBrightness::brightness(), 0.40, 1e-9);
    AppState::shared().becomeActive();
    testing_support::processEvents();
    Clock::advance(1.0);
    EXPECT_NEAR(ScreenBrightness::brightness(), 0.90, 1e-9);
}

TEST(OvalsView, BandTitleAndCancelButton) {
    QWidget backdrop; // outlives the panel it holds
    RVOvalsView view;
    view.resize(375, 300);
    EXPECT_EQ(RVOvalsView::ovalsImageHeight(), 60);
    view.configTitle("", "取消");
    EXPECT_EQ(view.titleLabelIfMade(), nullptr); // an empty title makes nothing
    ASSERT_NE(view.backBtnIfMade(), nullptr);
    EXPECT_EQ(view.backBtnIfMade()->geometry(), QRect(15, 52, 60, 31));
    QTest::mouseClick(view.backBtnIfMade(), Qt::LeftButton); // no block: nothing happens
    int cancels = 0;
    view.setDidClickCancelBtn([&] { ++cancels; });
    QTest::mouseClick(view.backBtnIfMade(), Qt::LeftButton);
    EXPECT_EQ(cancels, 1);
    view.configTitle("选择分享方式", "");
    ASSERT_NE(view.titleLabelIfMade(), nullptr);
    // Leaves 80 points on both sides, 375 - 2 * 80 = 215, and so clears the button, which ends at
    // 75.
    EXPECT_EQ(view.titleLabelIfMade()->geometry(), QRect(80, 50, 215, 30));
    // An empty cancel text leaves the existing button and its title alone.
    EXPECT_EQ(view.backBtnIfMade()->title(), "取消");
    EXPECT_EQ(view.bottomBgView()->geometry().top(), 60);
    UIView::setBackgroundColor(&backdrop, QColor("#8C8C8C")); // a dimmed screen behind the panel
    backdrop.resize(375, 320);
    // Reparenting resets a widget's position, so the move has to come after it.
    view.setParent(&backdrop);
    view.move(0, 20);
    backdrop.show();
    testing_support::saveScreenshot(&backdrop, "ovals_view");
}
