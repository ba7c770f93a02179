// The shared voice player, the play-mode toast, the modal player and the speech-to-text queue,
// on virtual time with real voice files (the fake audio engine follows the clock).
#include "AppState.h"
#include "AudioPlayer.h"
#include "AudioSession.h"
#include "Clock.h"
#include "DeviceProfile.h"
#include "ProximitySensor.h"
#include "RVAudioPlayController.h"
#include "RVAudioPlayScreen.h"
#include "RVAudioPlayer.h"
#include "RVBundleSound.h"
#include "RVControllerPushHelper.h"
#include "RVFileManagerHelper.h"
#include "RVNavigationController.h"
#include "RVScreenRegistry.h"
#include "RVSignedInUser.h"
#include "RVVoicePlayModeRemindView.h"
#include "RVVoiceScreens.h"
#include "RVVoiceTranslateManager.h"
#include "ServerHarness.h"
#include "SpeechRecognizer.h"
#include "SystemSound.h"
#include "UIAccessibilityAudit.h"
#include "UIWindow.h"
#include "UserDefaults.h"
#include "UserSession.h"
#include "WQSlider.h"

#include "TestMedia.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

using Item = std::shared_ptr<RVAudioItem>;

// One player callback with its time in virtual milliseconds since the test began, so order and
// timing can be compared together. On a start or a failure, finish is true while another item
// waits.
struct Event {
    bool finish;
    int status;
    QString guid;
    qint64 atMs;
    bool operator==(const Event& other) const {
        return finish == other.finish && status == other.status && guid == other.guid && atMs == other.atMs;
    }
};

// Uses the shared player, which outlives each test, and logs its callbacks against the virtual
// clock. Tests without a screen skip showWindow().
class VoicePlayback : public ::testing::Test {
protected:
    void SetUp() override {
        RVSignedInUser::setUid(10001);
        SystemSound::clearPlayed();
        // The clock is already virtual here because members are built before SetUp() runs, so
        // differences from this value are exact.
        startMs = Clock::nowMs();
    }
    // Playback stops first: the shared player may still hold a callback that writes into this
    // fixture. The setting, session and sensor are shared as well and go back to their resting
    // values.
    void TearDown() override {
        RVAudioPlayer::stopAudio();
        window.reset();
        processEvents();
        UserDefaults::standard().setBool(RVUserDefaultsOfAudioPlayState, false);
        AudioSession::shared().reset();
        ProximitySensor::shared().setNear(false);
        RVSignedInUser::setUid(0);
    }
    // Zero seconds writes no file, which leaves the path free for a test's own bytes. The duration
    // is the requested one; the real sound can be slightly longer, as AAC comes in whole frames.
    Item voice(const QString& guid, double seconds, const char* container = "adts") {
        auto item = std::make_shared<RVAudioItem>();
        item->guid = guid;
        item->filepath = RVFileManagerHelper::voiceDirectoryPathOfCurrentUser() + QLatin1Char('/') + guid +
                         QStringLiteral(".aac");
        if (seconds > 0) {
            EXPECT_TRUE(test_media::writeTone(item->filepath, container, seconds));
        }
        item->duration = seconds;
        return item;
    }
    RVAudioItem::Callback recorder() {
        return [this](bool finish, int status, const Item& item) {
            events.append({finish, status, item->guid, Clock::nowMs() - startMs});
        };
    }
    // The root sits inside a navigation controller, so modal screens are presented from
    // window->rootViewController() and toasts are looked up in root's view.
    void showWindow() {
        window = std::make_unique<UIWindow>();
        root = new UIViewController;
        window->setRootViewController(new RVNavigationController(root));
        window->makeKeyAndVisible();
        processEvents();
    }

    TempHome home;
    VirtualTimeScope time;
    qint64 startMs = 0;
    QList<Event> events;
    std::unique_ptr<UIWindow> window;
    UIViewController* root = nullptr;
};

} // namespace

TEST_F(VoicePlayback, AListPlaysInAChainWithEndSoundsAndPausesThenResetsTheSession) {
    const Item a = voice("a", 1.0), b = voice("b", 1.5), c = voice("c", 0.5);
    const qint64 la = qint64(a->duration * 1000), lb = qint64(b->duration * 1000),
                 lc = qint64(c->duration * 1000);
    RVAudioPlayer::playAudiosWithList({a, b, c}, recorder());
    // The first item starts inside the call, before the clock has moved.
    EXPECT_EQ(RVAudioPlayer::audioPlayerCurrentID(), QStringLiteral("a"));
    EXPECT_EQ(AudioSession::shared().category(), AudioSession::Category::Playback);
    EXPECT_TRUE(ProximitySensor::shared().isMonitoringEnabled());
    EXPECT_TRUE(AppState::shared().idleTimerDisabled());
    // The real lengths are whole AAC frames: take them from the players' own measure.
    Clock::advance(1.1);
    EXPECT_TRUE(RVAudioPlayer::audioPlayerCurrentID().isEmpty()); // the pause between items
    // More than enough for b, c and the pause between them.
    Clock::advance(10);
    ASSERT_EQ(events.size(), 6);
    const qint64 aEnd = events[1].atMs;
    const qint64 bStart = events[2].atMs;
    // The pause is measured from the real end of a, not from its nominal length.
    EXPECT_EQ(bStart - aEnd, 200);
    const qint64 bEnd = events[3].atMs;
    EXPECT_EQ(events[4].atMs - bEnd, 200);
    // The times are taken from the log itself, so this comparison checks order, status and flags.
    // The lengths are checked separately with a tolerance of 150 ms.
    const QList<Event> expected{{true, 0, "a", 0},           {false, 1, "a", aEnd},
                                {true, 0, "b", bStart},      {false, 1, "b", bEnd},
                                {false, 0, "c", bEnd + 200}, {true, 1, "c", events[5].atMs}};
    EXPECT_EQ(events, expected);
    EXPECT_NEAR(double(aEnd), double(la), 150);
    EXPECT_NEAR(double(bEnd - bStart), double(lb), 150);
    EXPECT_NEAR(double(events[5].atMs - events[4].atMs), double(lc), 150);
    // Zero would mean that the end sound was not loaded, and the count below would then prove
    // little.
    ASSERT_NE(RVAudioPlayer::sharedPlayer()->endSound(), 0u);
    // One end sound for each of the three items, including the last.
    EXPECT_EQ(SystemSound::played().size(), 3);
    EXPECT_EQ(AudioSession::shared().category(), AudioSession::Category::SoloAmbient);
    EXPECT_FALSE(ProximitySensor::shared().isMonitoringEnabled());
    EXPECT_FALSE(AppState::shared().idleTimerDisabled());
}

TEST_F(VoicePlayback, StopAndReplacementReportTheItemPlayingOnly) {
    const Item a = voice("a", 2.0), b = voice("b", 2.0), c = voice("c", 2.0);
    RVAudioPlayer::playAudiosWithList({a, b}, recorder());
    Clock::advance(0.5);
    // Replaces the whole list at 500 ms. The playing a is reported as stopped, while the waiting b
    // is dropped without a callback.
    RVAudioPlayer::playAudioWithAudio(c, recorder());
    // Passing from one item to the next must not let the screen lock in between.
    EXPECT_TRUE(AppState::shared().idleTimerDisabled());
    Clock::advance(0.5);
    RVAudioPlayer::stopAudio();
    const QList<Event> expected{
        {true, 0, "a", 0}, {false, 2, "a", 500}, {false, 0, "c", 500}, {true, 2, "c", 1000}};
    EXPECT_EQ(events, expected);
    EXPECT_FALSE(AppState::shared().idleTimerDisabled());
    // Long enough for anything left of the old list to start, if it were still scheduled.
    Clock::advance(5);
    EXPECT_EQ(events.size(), 4);
}

TEST_F(VoicePlayback, APlayRequestInThePauseIsNeitherStoppedNorDoubledByThePendingStart) {
    const Item a = voice("a", 0.3), b = voice("b", 2.0), c = voice("c", 2.0);
    RVAudioPlayer::playAudiosWithList({a, b}, recorder());
    Clock::advance(0.5); // a has ended; b is due 0.2 s after
    // Makes sure that the clock stands in the pause: a has started and ended, b has not started.
    ASSERT_EQ(events.size(), 2);
    RVAudioPlayer::playAudioWithAudio(c, recorder());
    // Runs past the moment at which b was due, while c is playing.
    Clock::advance(0.5);
    EXPECT_EQ(RVAudioPlayer::audioPlayerCurrentID(), QStringLiteral("c"));
    // The third event is c's start. A stop of c or a start of b by the old timer would add a
    // fourth.
    ASSERT_EQ(events.size(), 3);
    EXPECT_EQ(events[2].guid, QStringLiteral("c"));
}

TEST_F(VoicePlayback, AnUnplayableFileFailsAndStillUndoesTheSessionSetUp) {
    // No tone is written for zero seconds; the filler bytes below are the entire file.
    const Item broken = voice("broken", 0);
    QFile file(broken->filepath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(2000, '\7'));
    file.close();
    RVAudioPlayer::playAudioWithAudio(broken, recorder());
    // A lone failure gives two events at the same instant: the failure itself, then a stop that
    // closes the request. There is no start event.
    const QList<Event> expected{{false, 3, "broken", 0}, {true, 2, "broken", 0}};
    EXPECT_EQ(events, expected);
    EXPECT_FALSE(ProximitySensor::shared().isMonitoringEnabled());
    EXPECT_EQ(AudioSession::shared().category(), AudioSession::Category::SoloAmbient);
    EXPECT_FALSE(AppState::shared().idleTimerDisabled());

    events.clear();
    const Item b = voice("b", 1.0);
    RVAudioPlayer::playAudiosWithList({broken, b}, recorder());
    EXPECT_EQ(events.size(), 2);
    // Here the flag is true because b still waits, and no closing stop follows.
    EXPECT_EQ(events[0], (Event{true, 3, "broken", 0}));
    // After a failure the next item starts at once, still at time 0, without the 200 ms pause.
    EXPECT_EQ(events[1], (Event{false, 0, "b", 0}));
    // The end sound belongs to items that were played to their end, so a failure stays silent.
    EXPECT_TRUE(SystemSound::played().isEmpty());
}

TEST_F(VoicePlayback, EarpieceModeAndTheProximitySensorChooseWhereTheSoundGoes) {
    showWindow();
    // True selects the earpiece, which needs the play-and-record category.
    UserDefaults::standard().setBool(RVUserDefaultsOfAudioPlayState, true);
    RVAudioPlayer::playAudioWithAudio(voice("a", 5.0), recorder());
    EXPECT_EQ(AudioSession::shared().category(), AudioSession::Category::PlayAndRecord);
    // In earpiece mode the sound does not return to the loudspeaker when the phone is moved away,
    // so no toast is due.
    ProximitySensor::shared().setNear(true);
    ProximitySensor::shared().setNear(false);
    EXPECT_EQ(RVVoicePlayModeRemindView::shownIn(root->view()), nullptr);
    RVAudioPlayer::stopAudio();

    UserDefaults::standard().setBool(RVUserDefaultsOfAudioPlayState, false);
    RVAudioPlayer::playAudioWithAudio(voice("b", 5.0), recorder());
    EXPECT_EQ(AudioSession::shared().category(), AudioSession::Category::Playback);
    // The second round shows that the switch and the toast work again while the same voice is
    // still playing.
    for (int round = 0; round < 2; ++round) {
        ProximitySensor::shared().setNear(true);
        EXPECT_EQ(AudioSession::shared().category(), AudioSession::Category::PlayAndRecord);
        ProximitySensor::shared().setNear(false);
        EXPECT_EQ(AudioSession::shared().category(), AudioSession::Category::Playback);
        auto* toast = RVVoicePlayModeRemindView::shownIn(root->view());
        ASSERT_TRUE(toast) << round;
        EXPECT_EQ(toast->titleText(), QStringLiteral("已从听筒切换回扬声器播放"));
        // Keeps the rounds half a second apart, so the next switch comes shortly after a toast was
        // shown.
        Clock::advance(0.5);
    }
    saveScreenshot(window.get(), QStringLiteral("voice_play_mode_toast_x"));
    // With the half second above, 3.5 s have passed since the last toast was shown, and it has
    // gone by itself.
    Clock::advance(3.0);
    processEvents();
    EXPECT_EQ(RVVoicePlayModeRemindView::shownIn(root->view()), nullptr);
}

TEST_F(VoicePlayback, ALogoutStopsPlayback) {
    RVAudioPlayer::playAudioWithAudio(voice("a", 5.0), recorder());
    UserSession::end();
    // The start and the stop, both logged before the logout call returns.
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[1].status, RVAudioPlayer::kStopped);
    EXPECT_TRUE(RVAudioPlayer::audioPlayerCurrentID().isEmpty());
}

TEST_F(VoicePlayback, ModalPlayerPlaysDragsEndsAndPausesInTheBackground) {
    // A full hour still reads as 60:00; one second more changes to the hour wording.
    const QList<std::pair<int, const char*>> texts{{0, "00:00"},   {7, "00:07"},    {65, "01:05"},
                                                   {600, "10:00"}, {3600, "60:00"}, {3601, "1小时"}};
    for (const auto& [seconds, text] : texts) {
        EXPECT_EQ(RVAudioPlayController::calculateTime(seconds), QString::fromUtf8(text)) << seconds;
    }
    showWindow();
    auto item = std::make_shared<RVAudioItem>();
    // Only the path is handed over, so the player has to find the duration itself.
    item->filepath = voice("m", 4.3)->filepath;
    auto* player = new RVAudioPlayController;
    player->setAudio(item);
    window->rootViewController()->presentViewController(player, false);
    processEvents();
    Clock::advance(0.1);
    ASSERT_TRUE(player->audioPlayer());
    EXPECT_TRUE(player->playerContainerView()->isVisible());
    EXPECT_EQ(player->totalTimeLabel()->text(), QStringLiteral("00:04"));
    // The 4.3 s sound is written back to the item as 4 whole seconds.
    EXPECT_EQ(item->duration, 4.0);
    EXPECT_EQ(AudioSession::shared().category(), AudioSession::Category::Playback);
    Clock::advance(2.0);
    EXPECT_EQ(player->currentTimeLabel()->text(), QStringLiteral("00:02"));
    // 0.1 + 2.0 s played over the whole-second length: 2.1 / 4 = 0.525.
    EXPECT_NEAR(player->sliderView()->value(), 0.525, 0.02);
    EXPECT_EQ(UIAccessibilityAudit::report(window.get()), QString());
    saveScreenshot(window.get(), QStringLiteral("voice_modal_player_x"));

    player->sliderValueChanged(1.0);
    // A drag to the very end stops one second short of the 4 s length, so the sound goes on
    // playing instead of ending at once.
    EXPECT_NEAR(player->audioPlayer()->currentTime(), 3.0, 1e-6);
    EXPECT_TRUE(player->audioPlayer()->isPlaying());
    // From 3.0 this runs past the real end at about 4.3 s, and the player returns to its starting
    // state.
    Clock::advance(1.5);
    EXPECT_EQ(player->currentTimeLabel()->text(), QStringLiteral("00:00"));
    EXPECT_EQ(player->sliderView()->value(), 0.0);
    EXPECT_EQ(player->playButtonImageName(), QStringLiteral("btn_play_voice"));
    EXPECT_EQ(player->totalTimeLabel()->text(), QStringLiteral("00:04"));

    player->didClickPlayBtn(); // from the start again
    Clock::advance(1.0);
    // Going to the background pauses playback, and the button offers play again.
    AppState::shared().enterBackground();
    processEvents();
    EXPECT_FALSE(player->audioPlayer()->isPlaying());
    EXPECT_EQ(player->playButtonImageName(), QStringLiteral("btn_play_voice"));
    // The application state is shared, so it is brought back to active before the test ends.
    AppState::shared().enterForeground();
    AppState::shared().becomeActive();

    player->didTapBgView();
    processEvents();
    EXPECT_FALSE(RVControllerPushHelper::getTopPresentCtl());
}

// A double tap on a voice bubble asks the registry for the player by its name and hands it the
// message's address and path through the routed interface: the registered player takes them.
TEST_F(VoicePlayback, TheRegisteredPlayerOpensFromTheRoutedInterface) {
    // Registration has to come before create(), which looks the screen up by its name.
    RVVoiceScreens::registerScreens();
    showWindow();
    const QString path = voice("m", 2.2)->filepath;
    UIViewController* screen = RVScreenRegistry::create(QStringLiteral("RVAudioPlayController"));
    // The routed interface is reached by a cross cast from the view controller; null would mean
    // the registered class does not implement it.
    auto* routed = dynamic_cast<RVAudioPlayScreen*>(screen);
    ASSERT_NE(routed, nullptr) << "the registered player does not take a voice";
    // Both an address and an existing local file are given. No server runs in this test, so
    // playing at all depends on the local file.
    routed->setAudio(QStringLiteral("http://127.0.0.1:1/voice/m.amr"), path);
    auto* player = qobject_cast<RVAudioPlayController*>(screen);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->audio());
    EXPECT_EQ(player->audio()->fileurl, QStringLiteral("http://127.0.0.1:1/voice/m.amr"));
    EXPECT_EQ(player->audio()->filepath, path);
    window->rootViewController()->presentViewController(player, false);
    processEvents();
    Clock::advance(0.1);
    ASSERT_TRUE(player->audioPlayer());
    EXPECT_TRUE(player->audioPlayer()->isPlaying());
    player->didTapBgView();
    processEvents();
}

// A voice under a second has a whole-second length of 0: the slider still follows the sound,
// and a drag never seeks before the start.
TEST_F(VoicePlayback, ModalPlayerFollowsAndSeeksAVoiceUnderASecond) {
    showWindow();
    auto item = std::make_shared<RVAudioItem>();
    item->filepath = voice("short", 0.8)->filepath;
    auto* player = new RVAudioPlayController;
    player->setAudio(item);
    window->rootViewController()->presentViewController(player, false);
    processEvents();
    Clock::advance(0.1);
    ASSERT_TRUE(player->audioPlayer());
    EXPECT_EQ(player->totalTimeLabel()->text(), QStringLiteral("00:00"));
    // After 0.4 s of a 0.8 s sound the slider should be near one half. Dividing by the
    // whole-second length of 0 could not give that.
    Clock::advance(0.3);
    EXPECT_GT(player->sliderView()->value(), 0.3);
    EXPECT_LT(player->sliderView()->value(), 0.8);

    // The end value is the critical one: staying a second before a whole-second length of 0 would
    // mean seeking to -1, so the position has to be held at 0.
    for (const double value : {0.0, 0.5, 1.0}) {
        player->sliderValueChanged(value);
        EXPECT_GE(player->audioPlayer()->currentTime(), 0.0) << value;
        EXPECT_EQ(player->currentTimeLabel()->text(), QStringLiteral("00:00")) << value;
    }
    // None of the three drags, not even the one to the end, has stopped the sound.
    EXPECT_TRUE(player->audioPlayer()->isPlaying());
    player->didTapBgView();
    processEvents();
}
