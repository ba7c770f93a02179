// The screen saver's inhibition through the freedesktop service on a private session bus.
#include "ScreenSaverInhibitor.h"
#include "AppState.h"
#include "DeviceSources.h"
#include "PrivateNotificationBus.h"
#include "TestSupport.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Holders of the idle timer: whatever keeps the screen awake, each by its own address.
char kPlayer = 0;
char kRecorder = 0;
char kScanner = 0;

const QString kBusError = PrivateNotificationBus::startSessionBus(); // before anything opens the bus

// A screen saver service that records what it is asked, as a desktop's does.
class ScreenSaverRecorder : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QStringList calls; // "Inhibit <cookie>" and "UnInhibit <cookie>"
    QSet<uint> held;

public Q_SLOTS:
    uint Inhibit(const QString& application, const QString& reason) {
        (void)reason;
        EXPECT_FALSE(application.isEmpty());
        const uint cookie = m_next++;
        held.insert(cookie);
        calls.append(QStringLiteral("Inhibit %1").arg(cookie));
        return cookie;
    }
    void UnInhibit(uint cookie) {
        EXPECT_TRUE(held.remove(cookie)) << "an unknown cookie";
        calls.append(QStringLiteral("UnInhibit %1").arg(cookie));
    }

private:
    uint m_next = 41;
};

class ScreenSaverInhibitorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!kBusError.isEmpty()) {
            return;
        }
        recorder = new ScreenSaverRecorder;
        QDBusConnection bus =
            QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), "screen-saver");
        registered =
            bus.registerObject(ScreenSaverInhibitor::kPath, recorder, QDBusConnection::ExportAllSlots) &&
            bus.registerService(ScreenSaverInhibitor::kService);
    }
    void SetUp() override {
        if (!kBusError.isEmpty()) {
            GTEST_SKIP() << "no private session bus: " << kBusError.toStdString();
        }
        ASSERT_TRUE(registered);
        recorder->calls.clear();
        DeviceSources::setKind(DeviceSourceKind::Real);
    }
    void TearDown() override {
        ScreenSaverInhibitor::shared().stop();
        AppState::shared().setIdleTimerDisabled(&kPlayer, false);
        processEvents(10);
        DeviceSources::setKind(DeviceSourceKind::Synthetic);
    }
    static inline ScreenSaverRecorder* recorder = nullptr;
    static inline bool registered = false;
};

TEST_F(ScreenSaverInhibitorTest, TheDesktopIsInhibitedWhileTheIdleTimerIsDisabled) {
    auto& inhibitor = ScreenSaverInhibitor::shared();
    inhibitor.start();
    AppState::shared().setIdleTimerDisabled(&kPlayer, true);
    ASSERT_TRUE(waitFor([&] { return inhibitor.holds(); }));
    ASSERT_EQ(recorder->calls.size(), 1);
    EXPECT_TRUE(recorder->calls.first().startsWith("Inhibit"));
    // Saying it again holds no second inhibition.
    AppState::shared().setIdleTimerDisabled(&kPlayer, true);
    processEvents(10);
    EXPECT_EQ(recorder->calls.size(), 1);

    AppState::shared().setIdleTimerDisabled(&kPlayer, false);
    ASSERT_TRUE(waitFor([&] { return recorder->held.isEmpty(); }));
    EXPECT_FALSE(inhibitor.holds());
    EXPECT_EQ(recorder->calls, QStringList({"Inhibit 41", "UnInhibit 41"}));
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
    EXPECT_EQ(recorder->calls.size(), 1);

    AppState::shared().setIdleTimerDisabled(&kPlayer, false);
    ASSERT_TRUE(waitFor([&] { return recorder->held.isEmpty(); }));
    EXPECT_FALSE(AppState::shared().idleTimerDisabled());
    EXPECT_EQ(recorder->calls.size(), 2);
}

TEST_F(ScreenSaverInhibitorTest, AReleaseBeforeTheServiceAnswersEndsReleased) {
    auto& inhibitor = ScreenSaverInhibitor::shared();
    inhibitor.start();
    AppState::shared().setIdleTimerDisabled(&kPlayer, true);
    AppState::shared().setIdleTimerDisabled(&kPlayer, false); // within the same turn: the answer is still due
    ASSERT_TRUE(waitFor([&] { return recorder->calls.size() == 2; }));
    processEvents(10);
    EXPECT_TRUE(recorder->held.isEmpty());
    EXPECT_FALSE(inhibitor.holds());
}

TEST_F(ScreenSaverInhibitorTest, StoppingReleasesAndTheStandInsNeverAsk) {
    auto& inhibitor = ScreenSaverInhibitor::shared();
    AppState::shared().setIdleTimerDisabled(&kPlayer, true);
    inhibitor.start(); // a flag set before the start counts
    ASSERT_TRUE(waitFor([&] { return inhibitor.holds(); }));
    inhibitor.stop();
    ASSERT_TRUE(waitFor([&] { return recorder->held.isEmpty(); }));

    recorder->calls.clear();
    DeviceSources::setKind(DeviceSourceKind::Synthetic);
    AppState::shared().setIdleTimerDisabled(&kPlayer, false);
    inhibitor.start();
    AppState::shared().setIdleTimerDisabled(&kPlayer, true);
    processEvents(20);
    EXPECT_TRUE(recorder->calls.isEmpty());
    EXPECT_FALSE(inhibitor.holds());
}

} // namespace

#include "ScreenSaverInhibitorTest.moc"
