// A real video in the media browser on the desktop a user has: the screen saver's hold goes to a
// recording service on a private session bus, the sound to a private sound server. The hold and
// the sound stream last exactly while the video plays: they go on a pause and at its end, come
// back when it plays again, and stay, one hold, while it loops.
#include "WQBrowserContainerController.h"
#include "WQVideoPreviewController.h"

#include "DeviceProfile.h"
#include "DeviceSources.h"
#include "PrivateNotificationBus.h"
#include "PrivateScreenSaver.h"
#include "PrivateSoundServer.h"
#include "RVButton.h"
#include "RVMessageItem.h"
#include "RVNavigationController.h"
#include "RVScreenRegistry.h"
#include "RVSignedInUser.h"
#include "RVVideoPlayMenuView.h"
#include "ScreenSaverInhibitor.h"
#include "SoundOutputListener.h"
#include "TestMedia.h"
#include "TestSupport.h"
#include "UIWindow.h"
#include "WQMessageUtility.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

const QString kBusError = PrivateNotificationBus::startSessionBus(); // before anything opens the bus

class VideoScreenHold : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kBusError.isEmpty()) {
            GTEST_SKIP() << "no private session bus: " << kBusError.toStdString();
        }
        QString reason;
        if (!PrivateSoundServer::start(&reason)) {
            GTEST_SKIP() << "no private sound server: " << reason.toStdString();
        }
        ASSERT_TRUE(saver().isUp()) << saver().error().toStdString();
        saver().clear();
        // Four seconds with sound: time enough to pause it on a busy machine before it ends.
        ASSERT_TRUE(test_media::writeVideo(video, QSize(320, 240), 100, true));
        DeviceSources::setKind(DeviceSourceKind::Real);
        ScreenSaverInhibitor::shared().start();
        RVSignedInUser::setUid(10001);
        WQBrowserContainerController::registerScreen();
        navigation = new RVNavigationController(new UIViewController);
        window.resize(DeviceProfile::current().screenWidth, DeviceProfile::current().screenHeight);
        window.setRootViewController(navigation);
        window.makeKeyAndVisible();
    }
    void TearDown() override {
        ScreenSaverInhibitor::shared().stop();
        DeviceSources::setKind(DeviceSourceKind::Synthetic);
        RVSignedInUser::setUid(0);
    }
    static PrivateScreenSaver& saver() { return PrivateScreenSaver::shared(); }

    // The video of a sent message opened from the chat, once its page has a player.
    WQVideoPreviewController* open() {
        auto message = std::make_shared<RVMessageItem>();
        message->msgType = 8;
        message->guid = QStringLiteral("held-video");
        message->fileurl = QStringLiteral("http://127.0.0.1:9/files/clip.mkv");
        message->filename = QStringLiteral("clip.mkv");
        message->setFilepath(video);
        message->content = WQMessageUtility::imageJsonDataSizeWithWight(320, 240);
        UIViewController* screen = RVScreenRegistry::create("WQBrowserContainerController");
        auto* browser = dynamic_cast<WQBrowserContainerController*>(screen);
        EXPECT_NE(browser, nullptr);
        if (!browser) {
            delete screen;
            return nullptr;
        }
        browser->setAssets({{message, nullptr, {}}}, 0);
        navigation->pushViewController(screen, false);
        WQVideoPreviewController* page = nullptr;
        waitFor([&] {
            page = qobject_cast<WQVideoPreviewController*>(browser->currentPreviewCtl());
            return page && page->player();
        });
        return page && page->player() ? page : nullptr;
    }
    // The play menu's button, as a person taps it: the menu is shown first when it has gone.
    static void tapPlayButton(WQVideoPreviewController* page) {
        RVVideoPlayMenuView* menu = page->playControl();
        if (!menu->isVisible()) {
            QTest::mouseClick(page->gestureDetectingView(), Qt::LeftButton, {}, QPoint(100, 100));
            ASSERT_TRUE(waitFor([&] { return menu->isVisible(); }));
        }
        QTest::mouseClick(menu->playBtn(), Qt::LeftButton);
    }
    // The one hold the service granted and has not been asked to release, or "".
    static std::string heldCookie() {
        const QSet<uint> held = saver().held();
        return held.size() == 1 ? std::to_string(*held.begin()) : std::string();
    }
    // What the service was asked, oldest first.
    static std::string calls() { return saver().calls().join(", ").toStdString(); }
    // The streams open into the sound server, or -1 when they cannot be listed.
    static int streamCount() {
        const auto streams = PrivateSoundServer::outputStreams();
        return streams ? int(streams->size()) : -1;
    }
    static std::string streams() {
        const auto streams = PrivateSoundServer::outputStreams();
        return streams ? streams->join(", ").toStdString() : "(pactl failed)";
    }
    static bool playsWithHoldAndSound(WQVideoPreviewController* page) {
        return page->isPlaying() && !heldCookie().empty() && streamCount() > 0;
    }
    static bool stoppedWithoutHoldOrSound(WQVideoPreviewController* page) {
        return !page->isPlaying() && saver().held().isEmpty() && streamCount() == 0;
    }

    TempHome home;
    const QString video = home.path() + QStringLiteral("/clip.mkv");
    UIWindow window;
    RVNavigationController* navigation = nullptr;
};

} // namespace

TEST_F(VideoScreenHold, APauseAndTheEndLetTheScreenLockAndCloseTheSoundUntilItPlaysAgain) {
    WQVideoPreviewController* page = open();
    ASSERT_NE(page, nullptr);
    page->setLoopPlay(false);
    // Loaded and under way, as a person sees it on the menu, before the pause.
    const RVVideoPlayMenuView* menu = page->playControl();
    ASSERT_TRUE(waitFor([&] {
        return playsWithHoldAndSound(page) && menu->totalTimeLabel()->text() == "00:04" &&
               menu->currentTimeLabel()->text() != "00:00";
    })) << calls()
        << " / " << streams();
    const std::string first = heldCookie();

    // Paused from the menu, then played on.
    tapPlayButton(page);
    ASSERT_TRUE(waitFor([&] { return stoppedWithoutHoldOrSound(page); })) << calls() << " / " << streams();
    EXPECT_EQ(calls(), "Inhibit " + first + ", UnInhibit " + first);
    saveScreenshot(&window, QStringLiteral("browser_video_paused_without_hold"));
    tapPlayButton(page);
    ASSERT_TRUE(waitFor([&] { return playsWithHoldAndSound(page); })) << calls() << " / " << streams();
    const std::string second = heldCookie();

    // Played to its end: the hold and the stream are gone with it.
    ASSERT_TRUE(waitFor([&] { return stoppedWithoutHoldOrSound(page); }))
        << "time " << page->playControl()->currentTimeLabel()->text().toStdString() << ", held " << calls()
        << ", streams " << streams();
    EXPECT_EQ(calls(),
              "Inhibit " + first + ", UnInhibit " + first + ", Inhibit " + second + ", UnInhibit " + second);
}

TEST_F(VideoScreenHold, ALoopingVideoKeepsOneHoldAndItsSoundUntilTheBrowserIsLeft) {
    WQVideoPreviewController* page = open();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitFor([&] { return playsWithHoldAndSound(page); })) << calls() << " / " << streams();
    const std::string cookie = heldCookie();
    // Past the end and round again.
    const QLabel* time = page->playControl()->currentTimeLabel();
    ASSERT_TRUE(waitFor([&] { return time->text() == "00:03"; }));
    ASSERT_TRUE(waitFor([&] { return time->text() == "00:00"; }));
    ASSERT_TRUE(waitFor([&] { return time->text() == "00:01"; }));
    EXPECT_TRUE(playsWithHoldAndSound(page));
    EXPECT_EQ(calls(), "Inhibit " + cookie);

    navigation->popViewController(false);
    EXPECT_TRUE(waitFor([&] { return saver().held().isEmpty() && streamCount() == 0; }))
        << calls() << " / " << streams();
    EXPECT_EQ(calls(), "Inhibit " + cookie + ", UnInhibit " + cookie);
}

// Paused from its menu and left alone while the menu hides by itself, twice, long past the end the
// clip would have reached: a looping video stays where it was paused, silent, and lets the screen
// lock, until its button plays it on from there.
TEST_F(VideoScreenHold, APausedLoopingVideoStaysPausedWhileItsMenuHides) {
    WQVideoPreviewController* page = open();
    ASSERT_NE(page, nullptr);
    RVVideoPlayMenuView* menu = page->playControl();
    const QLabel* time = menu->currentTimeLabel();
    ASSERT_TRUE(waitFor([&] { return playsWithHoldAndSound(page) && time->text() == "00:01"; }))
        << calls() << " / " << streams();
    const std::string cookie = heldCookie();
    tapPlayButton(page);
    ASSERT_TRUE(waitFor([&] { return stoppedWithoutHoldOrSound(page); })) << calls() << " / " << streams();
    const QString pausedAt = time->text();

    for (int round = 0; round < 2; ++round) {
        if (round > 0) {
            QTest::mouseClick(page->gestureDetectingView(), Qt::LeftButton, {}, QPoint(100, 100));
            ASSERT_TRUE(waitFor([&] { return menu->isVisible(); }));
        }
        ASSERT_TRUE(waitFor([&] { return !menu->isVisible() || page->isPlaying(); }));
        EXPECT_TRUE(stoppedWithoutHoldOrSound(page))
            << "round " << round << ": " << calls() << " / " << streams();
        EXPECT_EQ(menu->playBtn()->accessibleName().toStdString(), "播放") << "round " << round;
        EXPECT_EQ(time->text().toStdString(), pausedAt.toStdString()) << "round " << round;
    }
    EXPECT_EQ(calls(), "Inhibit " + cookie + ", UnInhibit " + cookie);

    tapPlayButton(page);
    ASSERT_TRUE(waitFor([&] { return playsWithHoldAndSound(page); })) << calls() << " / " << streams();
    EXPECT_GE(time->text().toStdString(), pausedAt.toStdString()) << "it started again from the beginning";
}

// A looping video with a tone watched for half a minute, a pause and 播放 halfway, as the sound
// server's output hears it: every pass is heard, silent at most while the clip starts again.
TEST_F(VideoScreenHold, EveryPassOfALoopingVideoIsHeard) {
    SoundOutputListener output;
    QString reason;
    ASSERT_TRUE(output.start(&reason)) << reason.toStdString();
    WQVideoPreviewController* page = open();
    ASSERT_NE(page, nullptr);
    const QLabel* time = page->playControl()->currentTimeLabel();
    int passes = 1;
    // Listens for `seconds` from the first sound on, counting the passes the menu shows; the
    // longest silence heard, and when it began, in seconds.
    auto listen = [&](double seconds) {
        constexpr double kHeard = 0.02; // the tone is near 0.17
        std::pair<double, double> silence{-1, 0};
        if (!waitFor([&] {
                const std::vector<double>& levels = output.levels();
                return !levels.empty() && levels.back() > kHeard;
            })) {
            ADD_FAILURE() << "the video is never heard";
            return silence;
        }
        const size_t from = output.levels().size();
        const auto steps = size_t(seconds / SoundOutputListener::kStepSeconds);
        QString shown = time->text();
        if (!waitFor(
                [&] {
                    if (time->text() != shown) {
                        passes += time->text() == "00:00" ? 1 : 0;
                        shown = time->text();
                    }
                    return output.levels().size() >= from + steps;
                },
                int(seconds * 3000))) {
            ADD_FAILURE() << "the sound server's output stopped";
            return silence;
        }
        const std::vector<double>& levels = output.levels();
        for (size_t i = from, run = 0; i < from + steps; ++i) {
            run = levels[i] > kHeard ? 0 : run + 1;
            if (double(run) * SoundOutputListener::kStepSeconds > silence.first) {
                silence = {double(run) * SoundOutputListener::kStepSeconds,
                           double(i + 1 - run - from) * SoundOutputListener::kStepSeconds};
            }
        }
        return silence;
    };

    const auto [before, beganBefore] = listen(15);
    EXPECT_LE(before, 1.0) << "silent from " << beganBefore << " s on";
    tapPlayButton(page);
    ASSERT_TRUE(waitFor([&] { return stoppedWithoutHoldOrSound(page); })) << calls() << " / " << streams();
    tapPlayButton(page);
    ASSERT_TRUE(waitFor([&] { return playsWithHoldAndSound(page); })) << calls() << " / " << streams();
    const auto [after, beganAfter] = listen(15);
    EXPECT_LE(after, 1.0) << "after 播放, silent from " << beganAfter << " s on";
    EXPECT_TRUE(page->isPlaying());
    EXPECT_GE(passes, 7) << "the picture loops";
}
