// The hold-to-talk panel and its recorder as a person uses them: holding, sliding to the bin,
// tapping, refusals and failures, with the recording written for real (on virtual time).
#include "AppState.h"
#include "AudioDurationProbe.h"
#include "AudioRecorder.h"
#include "AudioSession.h"
#include "Clock.h"
#include "DeviceProfile.h"
#include "Permissions.h"
#include "ProgressHUD.h"
#include "RVControllerPushHelper.h"
#include "RVFileManagerHelper.h"
#include "RVNavigationController.h"
#include "RVSignedInUser.h"
#include "RVVoiceRecordStateView.h"
#include "RVVoiceRecorder.h"
#include "RVVoiceRecorderController.h"
#include "RVVoiceRecorderView.h"
#include "UIAccessibility.h"
#include "UIAccessibilityAudit.h"
#include "UIActivityIndicatorView.h"
#include "UIAlertController.h"
#include "UIImageView.h"
#include "UIWindow.h"
#include "UrlOpener.h"
#include "VoiceRecordingWarmUp.h"
#include "VoiceTestSupport.h"

#include "TestMedia.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <link.h>

using namespace testing_support;

namespace {

// The shared libraries loaded into this process.
QSet<QString> loadedLibraries() {
    // Collects names through a C callback, which cannot capture; the set is passed as the data
    // pointer instead.
    QSet<QString> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            static_cast<QSet<QString>*>(data)->insert(QString::fromLocal8Bit(info->dlpi_name));
            // Zero continues the walk; another value would stop it after the first library.
            return 0;
        },
        &names);
    return names;
}

// Counts the panel's callbacks. Every recording that has begun owes exactly one end, which is a
// cancel, a fail or a delivered file.
struct Outcomes {
    int prepare = 0;
    int begin = 0;
    int cancel = 0;
    int fail = 0;
    // Path and whole seconds of each delivered recording.
    QList<QPair<QString, int>> finished;
    // Leaves out prepare and begin, so a test can compare the ends with the recordings begun and
    // notice a double report.
    [[nodiscard]] int ends() const { return cancel + fail + int(finished.size()); }
};

// Puts a real panel into a window and drives it with a simulated finger, while the clock moves
// only when a test says so. The session set-up runs on worker threads in real time, so tests
// alternate between waiting for the recorder and advancing the clock.
class VoicePanel : public ::testing::Test {
protected:
    void SetUp() override {
        RVSignedInUser::setUid(10001);
        open(DeviceProfile::iPhoneX());
    }
    // The window goes first, taking the panel with it, before the shared session and permissions
    // it uses are reset. Those are process-wide and would otherwise carry a test's settings into
    // the next one.
    void TearDown() override {
        window.reset();
        processEvents();
        AudioSession::shared().reset();
        Permissions::shared().reset();
        RVSignedInUser::setUid(0);
        DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
    }
    // May be called again within a test. It replaces the window and the pointers into it, but
    // leaves outcomes alone, so counts add up over several devices.
    void open(const DeviceProfile& profile) {
        // The old window is gone before the profile changes, so it does not live on under another
        // screen size.
        window.reset();
        DeviceProfile::setCurrent(profile);
        window = std::make_unique<UIWindow>();
        root = new UIViewController;
        navigation = new RVNavigationController(root);
        navigation->setNavigationBarHidden(true, false);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        processEvents();
        // Where the composer parks it: on the bottom of the screen.
        panel = new RVVoiceRecorderView(window.get());
        // On a screen 812 points high with a bottom inset the panel starts at 812 - 240 - 34 =
        // 538; without the inset it reaches the screen's lower edge.
        panel->setGeometry(0, profile.screenHeight - 240 - (profile.hasBottomInset() ? 34 : 0),
                           profile.screenWidth, 240);
        panel->show();
        panel->preparebeginRecordBlock = [this] { ++outcomes.prepare; };
        panel->beginRecordBlock = [this] { ++outcomes.begin; };
        panel->cancelRecordBlock = [this] { ++outcomes.cancel; };
        panel->failRecordBlock = [this] { ++outcomes.fail; };
        panel->finishRecordBlock = [this](const QString& path, int duration) {
            outcomes.finished.append({path, duration});
        };
        // Runs pending events without moving the clock.
        settle(0);
    }
    // Lets the session set-up on the worker pool come back, then moves virtual time.
    void settle(double seconds) {
        processEvents();
        Clock::advance(seconds);
        processEvents();
    }
    // Polls without moving the clock, so the wait adds nothing to the recording's length. A failed
    // assertion leaves only this helper; the calling test goes on.
    void waitUntilRecording() {
        ASSERT_TRUE(waitFor([&] {
            processEvents();
            return panel->voiceRecorder()->recorderStatus() == RVVoiceRecorder::Status::Recording;
        }));
    }
    // In the button's own coordinates, whereas binCentre() below is in the panel's. Each must be
    // used with the matching widget.
    QPointF buttonCentre() const { return QRectF(panel->recordView()->rect()).center(); }
    QPointF binCentre() const { return panel->rubishCentre(); }
    // Holds the button for `seconds`, then releases at `releaseAt` (panel coordinates; the button by
    // default).
    void hold(double seconds, std::optional<QPointF> releaseAt = std::nullopt) {
        finger.press(panel->recordView(), buttonCentre());
        settle(0.15);
        waitUntilRecording();
        settle(seconds - 0.15);
        // The finger is moved before it is released, so the panel sees the slide and can choose
        // between cancelling and sending.
        if (releaseAt) {
            finger.moveTo(panel, *releaseAt);
            finger.release(panel, *releaseAt);
        } else {
            finger.releaseHere();
        }
        processEvents();
    }
    // Empty when no HUD is visible. The main label wins, and the details label is used only when
    // the main one is empty.
    [[nodiscard]] QString hudText() const {
        ProgressHUD* hud = ProgressHUD::HUDForView(window.get());
        if (!hud || !hud->isVisible()) {
            return {};
        }
        return hud->label()->text().isEmpty() ? hud->detailsLabel()->text() : hud->label()->text();
    }
    // A folder that does not exist also gives an empty list.
    [[nodiscard]] QStringList voiceFiles() const {
        return QDir(RVFileManagerHelper::voiceDirectoryPathOfCurrentUser()).entryList(QDir::Files);
    }

    TempHome home;
    VirtualTimeScope time;
    std::unique_ptr<UIWindow> window;
    // This pointer and the two below are not owned here; they are valid only until the window is
    // replaced or reset.
    UIViewController* root = nullptr;
    UINavigationController* navigation = nullptr;
    RVVoiceRecorderView* panel = nullptr;
    Outcomes outcomes;
    Finger finger;
};

} // namespace

TEST_F(VoicePanel, HoldingThreeSecondsRecordsAnAacFileAndHandsItOver) {
    finger.press(panel->recordView(), buttonCentre());
    // Long enough for the press to count as a hold. Prepare is reported by now, before the
    // recorder has to be running.
    settle(0.15);
    EXPECT_EQ(outcomes.prepare, 1);
    EXPECT_TRUE(panel->hudShadowView()->isVisible());
    EXPECT_EQ(panel->hudTitleLabel()->text(), QStringLiteral("正在说话，松开发送"));
    EXPECT_EQ(panel->recordImageName(), QStringLiteral("icon_chat_record_gray_high"));
    waitUntilRecording();
    EXPECT_EQ(outcomes.begin, 1);
    EXPECT_TRUE(panel->rubishView()->isVisible());
    EXPECT_EQ(AudioSession::shared().category(), AudioSession::Category::PlayAndRecord);
    // 0.15 + 1.5 gives 1.65 s, and the running display shows completed seconds: 0:01.
    settle(1.5);
    EXPECT_EQ(panel->stateView()->durationLabel()->text(), QStringLiteral("0:01"));
    EXPECT_NE(panel->stateView()->levelImageName(),
              QStringLiteral("icon_chat_recorder_volume1")); // the sine is heard
    saveScreenshot(window.get(), QStringLiteral("voice_panel_holding_x"));
    // Brings the total to 0.15 + 1.5 + 1.35 = 3.0 s, the length expected below.
    settle(1.35);
    finger.releaseHere();
    processEvents();

    ASSERT_EQ(outcomes.finished.size(), 1);
    const auto [path, duration] = outcomes.finished.first();
    EXPECT_EQ(duration, 3);
    // The file lies in the signed-in user's folder, under a name of twelve hexadecimal digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("/Documents/10001/VoiceRecord/[0-9a-f]{12}\\.aac$"))
                    .match(path)
                    .hasMatch())
        << path.toStdString();
    const auto probe = test_media::probe(path);
    EXPECT_EQ(probe.audioCodec, QStringLiteral("aac"));
    // The length is also read from the file itself, so the reported duration is not the only
    // evidence.
    EXPECT_NEAR(AudioDurationProbe::secondsOfFile(path).value_or(0), 3.0, 0.1);
    EXPECT_EQ(outcomes.ends(), 1);
    EXPECT_FALSE(panel->hudShadowView()->isVisible());
    EXPECT_EQ(panel->voiceRecordState(), RVVoiceRecorderView::kIdle);
    EXPECT_TRUE(panel->takesTouches());
    EXPECT_EQ(panel->stateView()->stateLabel()->text(), QStringLiteral("长按说话/点击录音"));

    // A stop with nothing recording leaves the delivered recording alone.
    panel->voiceRecorder()->stopVoiceRecorder();
    processEvents();
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(outcomes.ends(), 1);
    // The late stop also shows no message, such as the one for a press that was too short.
    EXPECT_EQ(hudText(), QString());
}

// What the first recording of a process needs (the encoder's libraries) is loaded on a worker
// once the panel has shown, while a person moves to the button: the first press finds it loaded
// and loads no library of its own. (CTest runs each case in a fresh process.)
TEST_F(VoicePanel, TheFirstPressOfAProcessFindsWhatItNeedsLoaded) {
    // The snapshot below is only meaningful once the warm-up is over; libraries it was still
    // loading would be counted against the press.
    ASSERT_TRUE(waitFor([] { return VoiceRecordingWarmUp::isDone(); })) << "the panel's warm-up never ran";
    const QSet<QString> before = loadedLibraries();
    finger.press(panel->recordView(), buttonCentre());
    settle(0.15);
    waitUntilRecording();
    // The set difference leaves just the names that appeared during the press.
    const QStringList loaded = (loadedLibraries() - before).values();
    EXPECT_TRUE(loaded.isEmpty()) << "the press loaded " << loaded.join(", ").toStdString();
    // Makes the recording 1.35 s long, so it is delivered and does not end as too short.
    settle(1.2);
    finger.releaseHere();
    processEvents();
    EXPECT_EQ(outcomes.finished.size(), 1);
}

TEST_F(VoicePanel, AQuickReleaseIsTooShortAndLeavesNoFile) {
    // The recorder does start, so begin is reported; the short length then turns the end into a
    // fail, and the file is removed.
    hold(0.4);
    EXPECT_EQ(outcomes.begin, 1);
    EXPECT_EQ(outcomes.fail, 1);
    EXPECT_EQ(outcomes.ends(), 1);
    EXPECT_EQ(hudText(), QStringLiteral("按键时间太短"));
    EXPECT_TRUE(voiceFiles().isEmpty());
    EXPECT_TRUE(panel->takesTouches());
}

TEST_F(VoicePanel, SlidingOntoTheBinShowsReleaseToCancelAndReleasingThereCancels) {
    finger.press(panel->recordView(), buttonCentre());
    settle(0.15);
    waitUntilRecording();
    settle(1.0);
    const QPointF bin = binCentre();
    struct Row {
        double distance;
        int side;
        bool cancelNote;
    };
    // The expected sides follow 90 minus the distance, kept between 40 and 60: 45 gives 45, 80
    // stays at 40 and 10 stays at 60. The note appears at 30 but not at 40. The last row moves
    // back out, so the bin must shrink and the note must go.
    const Row rows[] = {{80, 40, false}, {50, 40, false}, {40, 50, false},
                        {30, 60, true},  {10, 60, true},  {45, 45, false}};
    for (const auto& row : rows) {
        // Moving straight down from the centre makes the vertical offset equal to the distance.
        finger.moveTo(panel, bin + QPointF(0, row.distance));
        processEvents();
        EXPECT_EQ(panel->rubishView()->width(), row.side) << row.distance;
        EXPECT_EQ(panel->stateView()->cancelLabel() != nullptr, row.cancelNote) << row.distance;
    }
    // 20 points to the side is still within the cancelling distance, this time measured
    // horizontally.
    finger.moveTo(panel, bin + QPointF(20, 0));
    saveScreenshot(window.get(), QStringLiteral("voice_panel_release_to_cancel_x"));
    finger.release(panel, bin + QPointF(20, 0));
    processEvents();
    EXPECT_EQ(outcomes.cancel, 1);
    EXPECT_EQ(outcomes.ends(), 1);
    EXPECT_TRUE(voiceFiles().isEmpty());

    hold(1.0, binCentre() + QPointF(40, 0)); // 40 pt away: sent
    // The earlier cancel does not stop the next recording from being delivered.
    EXPECT_EQ(outcomes.finished.size(), 1);
}

TEST_F(VoicePanel, TapModeStartsOnATapIgnoresASecondWithinASecondAndSendsOnALaterOne) {
    // Press and release without any time between them make a tap, not a hold.
    finger.press(panel->recordView(), buttonCentre());
    finger.releaseHere();
    settle(0.3); // the tap recogniser waits out a double tap
    waitUntilRecording();
    EXPECT_EQ(panel->voiceRecordState(), RVVoiceRecorderView::kTapping);
    EXPECT_EQ(panel->hudTitleLabel()->text(), QStringLiteral("正在录音，点击发送"));
    EXPECT_EQ(panel->recordImageName(), QStringLiteral("WQ_红色录音"));
    ASSERT_TRUE(panel->tapRubishView());
    EXPECT_TRUE(panel->tapRubishView()->isVisible());
    saveScreenshot(window.get(), QStringLiteral("voice_panel_tapping_x"));
    UIAccessibility::press(panel->recordView()); // within the second: ignored
    EXPECT_EQ(panel->voiceRecordState(), RVVoiceRecorderView::kTapping);
    // Two seconds take the next tap past the one-second guard and give the recording its expected
    // length of 2.
    settle(2.0);
    UIAccessibility::press(panel->recordView());
    processEvents();
    ASSERT_EQ(outcomes.finished.size(), 1);
    EXPECT_EQ(outcomes.finished.first().second, 2);

    // A tap on the bin cancels the next one.
    settle(1.1);
    UIAccessibility::press(panel->recordView());
    waitUntilRecording();
    settle(1.0);
    UIAccessibility::press(panel->tapRubishView());
    processEvents();
    EXPECT_EQ(outcomes.cancel, 1);
    EXPECT_FALSE(panel->isTapping());
    // One delivered and one cancelled: each of the two recordings ended once.
    EXPECT_EQ(outcomes.ends(), 2);
}

TEST_F(VoicePanel, ALongPressDuringATapRecordingAndATapDuringAHoldDoNothing) {
    UIAccessibility::press(panel->recordView());
    waitUntilRecording();
    // Past the one-second guard, so that guard cannot be the reason why the press below has no
    // effect.
    settle(1.2);
    finger.press(panel->recordView(), buttonCentre());
    // Twice the 0.15 s that starts a recording by holding elsewhere, so this is a real long press.
    settle(0.3);
    finger.releaseHere();
    processEvents();
    EXPECT_EQ(panel->voiceRecordState(), RVVoiceRecorderView::kTapping);
    // The recording is still alive and has to be ended explicitly; the single cancel shows that
    // the long press had not ended it.
    panel->cancelRecordVoice();
    processEvents();
    EXPECT_EQ(outcomes.cancel, 1);
}

TEST_F(VoicePanel, ARecordingStopsItselfAtSixtySecondsAndAnInterruptionDeliversIt) {
    finger.press(panel->recordView(), buttonCentre());
    settle(0.15);
    waitUntilRecording();
    // 0.15 + 59.2 gives 59.35 s: still recording, with 59 completed seconds on display.
    settle(59.2);
    EXPECT_EQ(panel->stateView()->durationLabel()->text(), QStringLiteral("0:59"));
    EXPECT_TRUE(outcomes.finished.isEmpty());
    // The steps now add up to 59.85 s, and the recording has already ended by itself with a
    // reported length of 60.
    settle(0.5);
    ASSERT_EQ(outcomes.finished.size(), 1);
    EXPECT_EQ(outcomes.finished.first().second, 60);
    finger.releaseHere(); // the finger lifts later: nothing more happens
    processEvents();
    EXPECT_EQ(outcomes.ends(), 1);

    finger.press(panel->recordView(), buttonCentre());
    settle(0.15);
    waitUntilRecording();
    settle(5.0);
    // The interruption comes while the finger is still down. After 5.15 s the recording is
    // delivered as 5 seconds rather than thrown away.
    AudioSession::shared().interrupt(true);
    processEvents();
    // Lifting the finger afterwards must not end the same recording a second time.
    finger.releaseHere();
    processEvents();
    ASSERT_EQ(outcomes.finished.size(), 2);
    EXPECT_EQ(outcomes.finished.last().second, 5);
    EXPECT_EQ(outcomes.ends(), 2);
}

TEST_F(VoicePanel, PermissionRefusedShowsTheAlertAndAnOpenPromptCancels) {
    Permissions::shared().setStatus(PermissionKind::Microphone, AuthorizationStatus::NotDetermined);
    UIAccessibility::press(panel->recordView());
    processEvents();
    // The attempt is cancelled although nothing was recorded; begin stays at 0 through the whole
    // test.
    EXPECT_EQ(outcomes.cancel, 1);
    EXPECT_EQ(panel->voiceRecordState(), RVVoiceRecorderView::kIdle);

    Permissions::shared().setStatus(PermissionKind::Microphone, AuthorizationStatus::Denied);
    // Without this pause the second tap would fall within the second in which taps are ignored.
    settle(1.1);
    UIAccessibility::press(panel->recordView());
    settle(0.5);
    // The alert may hang on the root or on the navigation controller, so both are asked.
    UIViewController* presented = root->presentedViewController() ? root->presentedViewController()
                                                                  : navigation->presentedViewController();
    // Gives null both when nothing is presented and when it is something other than an alert, so
    // one assertion covers both.
    auto* alert = qobject_cast<UIAlertController*>(presented);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), QStringLiteral("无法使用麦克风"));
    EXPECT_EQ(alert->message(), QStringLiteral("请在设备的 设置-隐私-麦克风 中允许访问麦克风"));
    ASSERT_EQ(alert->actions().size(), 2);
    EXPECT_EQ(alert->actions().at(0)->title(), QStringLiteral("取消"));
    EXPECT_EQ(alert->actions().at(1)->title(), QStringLiteral("确定"));
    EXPECT_EQ(outcomes.begin, 0);
    // The second action is the confirming one; it leads to the app's settings.
    alert->triggerAction(alert->actions().at(1));
    settle(1.0);
    // value(0) gives an empty URL when nothing was opened, so the comparison fails instead of
    // reading past the end.
    EXPECT_EQ(UrlOpener::shared().openedURLs().value(0), QUrl(QStringLiteral("app-settings:")));
    // The opener is shared, and TearDown() does not reset it.
    UrlOpener::shared().reset();
}

TEST_F(VoicePanel, EveryBegunRecordingEndsOnceEvenWhenTheRecorderCannotStart) {
    // The recorder file cannot be made after the begin moment: the owner hears a fail.
    AudioRecorder::failNextCreation(QStringLiteral("录音设备不可用"));
    finger.press(panel->recordView(), buttonCentre());
    settle(0.15);
    // Waits for the panel to return to rest by itself, with the finger still on the button.
    ASSERT_TRUE(waitFor([&] {
        processEvents();
        return panel->voiceRecordState() == RVVoiceRecorderView::kIdle;
    }));
    // The late release finds nothing to end, so the fail stays the only end.
    finger.releaseHere();
    processEvents();
    EXPECT_EQ(outcomes.begin, 1);
    EXPECT_EQ(outcomes.fail, 1);
    EXPECT_EQ(outcomes.ends(), 1);
    EXPECT_EQ(hudText(), QStringLiteral("录音设备不可用"));
    EXPECT_TRUE(panel->takesTouches());

    // A session that cannot be set up fails before anything began: a HUD, and no end owed.
    settle(2.0);
    AudioSession::shared().failNextCategory(QStringLiteral("音频会话不可用"));
    UIAccessibility::press(panel->recordView());
    ASSERT_TRUE(waitFor([&] {
        processEvents();
        return panel->voiceRecordState() == RVVoiceRecorderView::kIdle;
    }));
    // Both counts are unchanged from the first half: this attempt reported neither a begin nor an
    // end.
    EXPECT_EQ(outcomes.begin, 1);
    EXPECT_EQ(outcomes.ends(), 1);
    EXPECT_EQ(hudText(), QStringLiteral("音频会话不可用"));
}

TEST_F(VoicePanel, TheStatusLineFollowsLevelAndTime) {
    RVVoiceRecordStateView view;
    view.resize(315, 20);
    struct Row {
        double level;
        int digit;
    };
    // From 0.05 to 0.35 each tenth adds a digit, while 0.6 and 0.9 stand for wider bands. A level
    // of 1.2 falls back to 1 instead of staying at 6.
    for (const Row& row :
         {Row{0.05, 1}, Row{0.15, 2}, Row{0.25, 3}, Row{0.35, 4}, Row{0.6, 5}, Row{0.9, 6}, Row{1.2, 1}}) {
        EXPECT_EQ(RVVoiceRecordStateView::levelDigit(row.level), row.digit) << row.level;
    }
    view.updateVoiceRecorderViewDuration(5); // ignored at rest
    view.updateVoiceRecorderViewStatus(RVVoiceRecordStateView::kPreparing);
    EXPECT_EQ(view.stateLabel()->text(), QStringLiteral("准备中..."));
    EXPECT_TRUE(view.indicatorView()->isAnimating());
    view.updateVoiceRecorderViewStatus(RVVoiceRecordStateView::kRecording);
    // Recording after preparing starts from zero; the 5 given at rest was not kept.
    EXPECT_EQ(view.durationLabel()->text(), QStringLiteral("0:00"));
    // The last pair checks the carry from 59 seconds to a full minute.
    for (const auto& [seconds, text] : {std::pair{5, "0:05"}, std::pair{59, "0:59"}, std::pair{60, "1:00"}}) {
        view.updateVoiceRecorderViewDuration(seconds);
        EXPECT_EQ(view.durationLabel()->text(), QString::fromLatin1(text));
    }
    view.updateVoiceRecorderViewStatus(RVVoiceRecordStateView::kReleaseToCancel);
    view.updateVoiceRecorderViewStatus(RVVoiceRecordStateView::kRecording); // only takes the note away
    // Coming back from release-to-cancel keeps the time, unlike entering from preparing, which
    // showed 0:00.
    EXPECT_EQ(view.durationLabel()->text(), QStringLiteral("1:00"));
    EXPECT_EQ(view.cancelLabel(), nullptr);
}

TEST_F(VoicePanel, OtherAudioPlayingShowsPreparingFirstAndTheRecorderActivatesTheSession) {
    AudioSession::shared().setOtherAudioPlaying(true);
    finger.press(panel->recordView(), buttonCentre());
    settle(0.15);
    // The hold has been accepted, but the status line waits in preparing until the recorder runs.
    EXPECT_EQ(panel->stateView()->stateLabel()->text(), QStringLiteral("准备中..."));
    saveScreenshot(window.get(), QStringLiteral("voice_panel_preparing_x"));
    waitUntilRecording();
    EXPECT_EQ(panel->stateView()->voiceRecorderViewStatus(), RVVoiceRecordStateView::kRecording);
    EXPECT_TRUE(AudioSession::shared().isActive());
    // The recorder remembers that it activated the session, so that it can give it up at the end.
    EXPECT_TRUE(panel->voiceRecorder()->shouldDeactivation());
    // Cancelled while the finger is down; the release after it has nothing left to end.
    panel->cancelRecordVoice();
    finger.releaseHere();
    // The session is given up some time after the cancel returns, hence the wait.
    EXPECT_TRUE(waitFor([] { return !AudioSession::shared().isActive(); }));
}

TEST_F(VoicePanel, ScreensOfThePanelStatesOnBothDevices) {
    for (const auto& [profile, suffix] :
         {std::pair{DeviceProfile::iPhoneX(), "x"}, std::pair{DeviceProfile::iPhone8(), "8"}}) {
        // Replaces the window and the panel, so everything below works on the new device's
        // widgets.
        open(profile);
        saveScreenshot(window.get(), QStringLiteral("voice_panel_rest_%1").arg(QLatin1String(suffix)));
        EXPECT_EQ(UIAccessibilityAudit::report(panel), QString());
        finger.press(panel->recordView(), buttonCentre());
        settle(0.15);
        waitUntilRecording();
        settle(2.0);
        // The dimmed layer fills the space above the panel, so its height equals the panel's top
        // edge.
        EXPECT_EQ(panel->hudShadowView()->height(),
                  profile.screenHeight - 240 - (profile.hasBottomInset() ? 34 : 0));
        saveScreenshot(window.get(), QStringLiteral("voice_hud_holding_%1").arg(QLatin1String(suffix)));
        // Reaches the bin before the picture is taken, so it shows the release-to-cancel state.
        finger.moveTo(panel, binCentre());
        saveScreenshot(window.get(), QStringLiteral("voice_hud_cancel_%1").arg(QLatin1String(suffix)));
        finger.release(panel, binCentre());
        processEvents();
    }
    // One cancel per device, since open() does not clear the counts.
    EXPECT_EQ(outcomes.cancel, 2);
}

TEST_F(VoicePanel, TheSheetCancelsAndClosesOnATapAboveAndKeepsTheAutoLockSetting) {
    // The setting is held per owner. The fixture's own hold must survive whatever the sheet takes
    // and gives back.
    AppState::shared().setIdleTimerDisabled(this, true); // held by another before the sheet
    auto* sheet = new RVVoiceRecorderController;
    sheet->setRecorderVCType(1);
    int cancelled = 0;
    sheet->cancelRecordBlock = [&cancelled] { ++cancelled; };
    navigation->presentViewController(sheet, false);
    settle(0.5);
    saveScreenshot(window.get(), QStringLiteral("voice_sheet_decorated_x"));
    // The panel's 240 points plus 34 for the bottom inset of this device.
    EXPECT_EQ(sheet->voiceRecordView()->height(), 274);
    UIAccessibility::press(sheet->voiceRecordView()->recordView());
    // waitUntilRecording() watches the fixture's own panel, so the sheet's recorder is polled here
    // directly.
    ASSERT_TRUE(waitFor([&] {
        processEvents();
        return sheet->voiceRecordView()->voiceRecorder()->recorderStatus() ==
               RVVoiceRecorder::Status::Recording;
    }));
    settle(1.0);
    // A tap above the panel, where the recording's dimmed layer lies, as a finger lands there.
    const QPoint above(window->width() / 2, sheet->voiceRecordView()->mapTo(window.get(), QPoint()).y() / 2);
    // Takes the widget really lying at that point, so the click meets the same layer a finger
    // would.
    QWidget* hit = window->childAt(above);
    ASSERT_NE(hit, nullptr);
    // The click position has to be in the hit widget's own coordinates.
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(window.get(), above));
    settle(1.0);
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(RVControllerPushHelper::getTopPresentCtl());
    EXPECT_TRUE(AppState::shared().idleTimerDisabled());
    AppState::shared().setIdleTimerDisabled(this, false);
    // Once the fixture lets go nothing holds the setting any more, so the sheet left no hold of
    // its own behind.
    EXPECT_FALSE(AppState::shared().idleTimerDisabled());
}
