// The screen saver's inhibition through the freedesktop service on a private session bus.
#include "ScreenSaverInhibitor.h"
#include "AppState.h"
#include "DeviceSources.h"
#include "PrivateNotificationBus.h"
#include "PrivateScreenSaver.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Holders of the idle timer: whatever keeps the screen awake, each by its own address.
char kPlayer = 0;
char kRecorder = 0;
char kScanner = 0;

const QString kBusError = PrivateNotificationBus::startSessionBus(); // before anything opens the bus

class ScreenSaverInhibitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kBusError.isEmpty()) {
            GTEST_SKIP() << "no private session bus: " << kBusError.toStdString();
        }
        ASSERT_TRUE(saver().isUp()) << saver().error().toStdString();
        saver().clear();
        DeviceSources::setKind(DeviceSourceKind::Real);
    }
    void TearDown() override {
        ScreenSaverInhibitor::shared().stop();
        AppState::shared().setIdleTimerDisabled(&kPlayer, false);
        processEvents(10);
        DeviceSources::setKind(DeviceSourceKind::Synthetic);
    }
    static PrivateScreenSaver& saver() { return PrivateScreenSaver::shared(); }
};

TEST_F(ScreenSaverInhibitorTest, TheDesktopIsInhibitedWhileTheIdleTimerIsDisabled) {
    auto& inhibitor = ScreenSaverInhibitor::shared();
    inhibitor.start();
    AppState::shared().setIdleTimerDisabled(&kPlayer, true);
    ASSERT_TRUE(waitFor([&] { return inhibitor.holds(); }));
    ASSERT_EQ(saver().calls().size(), 1);
    EXPECT_TRUE(saver().calls().first().startsWith("Inhibit"));
    // Saying it again holds no second inhibition.
    AppState::shared().setIdleTimerDisabled(&kPlayer, true);
    processEvents(10);
    EXPECT_EQ(saver().calls().size(), 1);

    AppState::shared().setIdleTimerDisabled(&kPlayer, false);
    ASSERT_TRUE(waitFor([&] { return saver().held().isEmpty(); }));
    EXPECT_FALSE(inhibitor.holds());
    EXPECT_EQ(saver().calls(), QStringList({"Inhibit 41", "UnInhibit 41"}));
}

TEST_F(ScreenSaverInhibitorTest, OneHolderLettingGoKeepsTheInhibitionForTheOthers) {
    auto& inhibitor = ScreenSaverInhibitor::shared();
    inhibitor.start();
    // A voice message plays while a recording starts and ends, then the scanner opens and closes.
    AppState::shared().setIdleTimerDisabled(&kPlayer, true);
    ASSERT_TRUE(waitFor([&] { return inhibitor.holds(); }));
    AppState::shared().setIdleTimerDisabled(&kRecorder, true);
    AppState::shared().setIdleTimerDisabled(&kRecorder, false);
    AppState::shared().setIdleTimerDisabled(&kScanner, false); // never held: changes nothing
    processEvents(10);
    EXPECT_TRUE(AppState::shared().idleTimerDisabled());
    EXPECT_TRUE(inhibitor.holds());
    EXPECT_EQ(saver().calls().size(), 1);

    AppState::shared().setIdleTimerDisabled(&kPlayer, false);
    ASSERT_TRUE(waitFor([&] { return saver().held().isEmpty(); }));
    EXPECT_FALSE(AppState::shared().idleTimerDisabled());
    EXPECT_EQ(saver().calls().size(), 2);
}

TEST_F(ScreenSaverInhibitorTest, AReleaseBeforeTheServiceAnswersEndsReleased) {
    auto& inhibitor = ScreenSaverInhibitor::shared();
    inhibitor.start();
    AppState::shared().setIdleTimerDisabled(&kPlayer, true);
    AppState::shared().setIdleTimerDisabled(&kPlayer, false); // within the same turn: the answer is still due
    ASSERT_TRUE(waitFor([&] { return saver().calls().size() == 2; }));
    processEvents(10);
    EXPECT_TRUE(saver().held().isEmpty());
    EXPECT_FALSE(inhibitor.holds());
}

// A desktop's screen saver service restarted while media plays has dropped the hold it had:
// the new one is asked for it again, and released as usual afterwards.
TEST_F(ScreenSaverInhibitorTest, ARestartedServiceIsAskedAgainWhileTheHoldIsWanted) {
    auto& inhibitor = ScreenSaverInhibitor::shared();
    inhibitor.start();
    AppState::shared().setIdleTimerDisabled(&kPlayer, true);
    ASSERT_TRUE(waitFor([&] { return saver().held().size() == 1; }));
    const uint first = *saver().held().begin();

    ASSERT_TRUE(saver().restart()) << saver().error().toStdString();
    ASSERT_TRUE(waitFor([&] { return saver().held().size() == 1 && inhibitor.holds(); }))
        << saver().calls().join(", ").toStdString();
    const uint second = *saver().held().begin();
    EXPECT_NE(second, first);

    AppState::shared().setIdleTimerDisabled(&kPlayer, false);
    ASSERT_TRUE(waitFor([&] { return saver().held().isEmpty(); }))
        << saver().calls().join(", ").toStdString();
    EXPECT_EQ(saver().calls().last(), QStringLiteral("UnInhibit %1").arg(second)) << "the new hold, once";
    EXPECT_FALSE(inhibitor.holds());

    // Gone and back while nothing is wanted: nothing is asked.
    saver().clear();
    ASSERT_TRUE(saver().restart()) << saver().error().toStdString();
    processEvents(20);
    EXPECT_TRUE(saver().calls().isEmpty()) << saver().calls().join(", ").toStdString();
}

TEST_F(ScreenSaverInhibitorTest, StoppingReleasesAndTheStandInsNeverAsk) {
    auto& inhibitor = ScreenSaverInhibitor::shared();
    AppState::shared().setIdleTimerDisabled(&kPlayer, true);
    inhibitor.start(); // a flag set before the start counts
    ASSERT_TRUE(waitFor([&] { return inhibitor.holds(); }));
    inhibitor.stop();
    ASSERT_TRUE(waitFor([&] { return saver().held().isEmpty(); }));

    saver().clear();
    DeviceSources::setKind(DeviceSourceKind::Synthetic);
    AppState::shared().setIdleTimerDisabled(&kPlayer, false);
    inhibitor.start();
    AppState::shared().setIdleTimerDisabled(&kPlayer, true);
    processEvents(20);
    EXPECT_TRUE(saver().calls().isEmpty());
    EXPECT_FALSE(inhibitor.holds());
}

} // namespace
