// The hold-to-talk button of a chat recording the machine's own microphone: a private sound
// server's 1000 Hz sine source as the default input, or no sound server at all.
#include "ShellFixture.h"

#include "AppDelegate.h"
#include "AudioDurationProbe.h"
#include "AudioSession.h"
#include "Clock.h"
#include "DeviceSources.h"
#include "LiveMicrophone.h"
#include "PrivateSoundServer.h"
#include "ProgressHUD.h"
#include "RVFileManagerHelper.h"
#include "RVMessageDBHelper.h"
#include "RVMessageItem.h"
#include "RVTabBarController.h"
#include "RVVoiceRecorder.h"
#include "RVVoiceRecorderView.h"
#include "TestMedia.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "WQMT_BaseChatController.h"
#include "WQMessageInputView.h"
#include "WQMessageOfVoiceCell.h"

#include <QDir>
#include <QElapsedTimer>

#include <QTest>

using namespace testing_support;

namespace {

using Message = std::shared_ptr<RVMessageItem>;

// CTest runs every case in a process of its own, with a private sound server of its own.
class ChatMicrophoneEndToEnd : public ShellFixture {
protected:
    void TearDown() override {
        DeviceSources::setKind(DeviceSourceKind::Synthetic);
        ShellFixture::TearDown();
        AudioSession::shared().reset();
    }
    // The chat with the customer service, its voice panel shown; the panel's record button.
    QWidget* openVoicePanel() {
        launchOnMessagesTab(0.6);
        screen = openChatWith(kService);
        if (!screen) {
            return nullptr;
        }
        QTest::mouseClick(screen->container()->messageInputView()->audioBtn(), Qt::LeftButton);
        settle(0.4);
        panel = qobject_cast<RVVoiceRecorderView*>(screen->container()->voiceRecordView());
        return panel && panel->isVisible() ? panel->recordView() : nullptr;
    }
    // Virtual time that never runs ahead of real time, so the input has really been heard for
    // as long as the recorder counts.
    static void hearFor(double seconds) {
        for (double spent = 0; spent < seconds; spent += 0.05) {
            waitFor([] { return false; }, 50);
            Clock::advance(0.05);
        }
    }
    // Presses the record button and holds it until the recording runs, the input heard meanwhile.
    [[nodiscard]] bool pressUntilRecording(QWidget* button, const QPoint& at) {
        QTest::mousePress(button, Qt::LeftButton, {}, at);
        return waitFor([&] {
            hearFor(0.02);
            return panel->voiceRecorder()->recorderStatus() == RVVoiceRecorder::Status::Recording;
        });
    }
    [[nodiscard]] QWidget* window() const { return screen->navigationController()->view()->window(); }
    // The words of the message shown over the window; empty while none shows.
    [[nodiscard]] QString shownMessage() const {
        const ProgressHUD* hud = ProgressHUD::HUDForView(window());
        return hud && hud->isVisible() ? hud->label()->text() + hud->detailsLabel()->text() : QString();
    }
    // The voice that the recording let go of sent, once it has ended, or null. The row shown
    // while it records is already among the messages; it becomes the voice once the recording
    // has the end of its sound.
    Message voiceSentSince(qsizetype before) {
        const bool ended = advanceUntil(
            [&] {
                return panel->voiceRecorder()->recorderStatus() == RVVoiceRecorder::Status::Idle &&
                       panel->takesTouches();
            },
            30);
        if (!ended || screen->messageArray().size() <= before) {
            ADD_FAILURE() << (ended ? "nothing was sent" : "the recording never ended");
            return nullptr;
        }
        return screen->messageArray().last();
    }
    // Whether the recording ends while the button is still held, with words shown over the window.
    [[nodiscard]] bool endsWhileHeldWithWordsShown() {
        return waitFor([&] {
            hearFor(0.05);
            return panel->voiceRecorder()->recorderStatus() == RVVoiceRecorder::Status::Idle &&
                   !shownMessage().isEmpty();
        });
    }
    // The sent voice holds the private input's tone, not the stand-in's 440 Hz.
    static void expectTheInputsTone(const Message& sent) {
        const auto frequency = test_media::dominantFrequency(sent->filepath());
        ASSERT_TRUE(frequency) << sent->filepath().toStdString();
        EXPECT_NEAR(*frequency, PrivateSoundServer::kSineHz, 10.0);
    }
    // The voice bubble of a message shown in the chat, scrolled into view.
    WQMessageOfVoiceCell* voiceBubbleOf(const QString& guid) {
        const int row = screen->conversation()->indexOfGuid(guid);
        screen->messageTableView()->scrollToRowAtIndexPath(IndexPath::forRow(row, 0),
                                                           UITableViewScrollPosition::Middle, false);
        processEvents();
        return qobject_cast<WQMessageOfVoiceCell*>(
            screen->messageTableView()->cellForRowAtIndexPath(IndexPath::forRow(row, 0)));
    }

    // How far a file's length may stray from the time heard: the window's turns around the press
    // and the release, on a busy machine.
    static constexpr double kSlackSeconds = 0.3;
    static constexpr double kEncoderPaddingSeconds = 0.15;

    WQMT_BaseChatController* screen = nullptr;
    RVVoiceRecorderView* panel = nullptr;
};

} // namespace

// Holds of several lengths, in real time: each file holds what the input heard from the press to
// the release (the sine source hands over its sound two seconds late, in blocks, so the end of a
// hold is still on its way at the release), and its message and bubble state that length. So does
// a hold whose sound server stops a second before the release and goes on 0.8 s after it: the
// server then hands over what its input heard up to its answer, the release's share only is kept.
// A hold that keeps 0.8 s of sound is a voice too, of one second: only half a second or less is
// too short.
TEST_F(ChatMicrophoneEndToEnd, EachHoldSendsWhatTheDefaultInputHeardForItsWholeLength) {
    QString reason;
    if (!PrivateSoundServer::start(&reason)) {
        GTEST_SKIP() << "no private sound server: " << reason.toStdString();
    }
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    QWidget* button = openVoicePanel();
    ASSERT_NE(button, nullptr);
    DeviceSources::setKind(DeviceSourceKind::Real);
    const QPoint centre = button->rect().center();

    struct Row {
        double hold;
        double serverStoppedAt = -1;     // seconds into the hold; never when negative
        bool heldFromTheOpening = false; // the hold counted from the input's opening, not the press
    };
    for (const Row row : {Row{1.5}, Row{2.0}, Row{3.0}, Row{6.0}, Row{3.0, 2.0}, Row{0.8, -1, true}}) {
        const double hold = row.hold;
        const bool stalled = row.serverStoppedAt >= 0;
        SCOPED_TRACE(testing::Message()
                     << hold << " s" << (stalled ? ", the server stopped across the release" : ""));
        const qsizetype before = screen->messageArray().size();
        QElapsedTimer held;
        held.start();
        ASSERT_TRUE(pressUntilRecording(button, centre)) << "holding the button starts a recording";
        // The input opens after the press: what came before it cannot be in the file.
        const double unheard = double(held.elapsed()) / 1000.0;
        const SoundServerGoesOnAtTheEnd goesOn;
        if (stalled) {
            hearFor(row.serverStoppedAt - unheard);
            ASSERT_TRUE(PrivateSoundServer::setStopped(true, &reason)) << reason.toStdString();
            hearFor(hold - row.serverStoppedAt);
        } else {
            hearFor(row.heldFromTheOpening ? hold : hold - unheard);
        }
        if (hold == 3.0 && !stalled) {
            saveScreenshot(window(), "chat_microphone_e2e_holding");
        }
        QTest::mouseRelease(button, Qt::LeftButton, {}, centre);
        const double heldSeconds = double(held.elapsed()) / 1000.0;
        if (stalled) {
            // What the input hears meanwhile comes with the server's late answer.
            QTest::qWait(800);
            ASSERT_TRUE(PrivateSoundServer::setStopped(false, &reason)) << reason.toStdString();
        }

        const Message sent = voiceSentSince(before);
        ASSERT_NE(sent, nullptr);
        EXPECT_EQ(sent->msgType, 5u);
        const double kept = AudioDurationProbe::secondsOfFile(sent->filepath()).value_or(0);
        EXPECT_GE(kept, heldSeconds - unheard - kSlackSeconds) << "held " << heldSeconds << " s";
        EXPECT_LE(kept, heldSeconds + kSlackSeconds) << "held " << heldSeconds << " s";
        // Whole seconds of the sound kept, as the recorder rounds them (the encoder adds a few
        // hundredths of padding to the file).
        EXPECT_NEAR(sent->duration, kept, 0.5 + kEncoderPaddingSeconds) << "held " << heldSeconds << " s";
        expectTheInputsTone(sent);
        if (HasFatalFailure()) {
            return;
        }

        const WQMessageOfVoiceCell* bubble = voiceBubbleOf(sent->guid);
        ASSERT_NE(bubble, nullptr);
        EXPECT_EQ(bubble->durationLabel()->text(), QStringLiteral("%1''").arg(sent->duration));
        ASSERT_TRUE(advanceUntil(
            [&] {
                const Message stored = RVMessageDBHelper::selectMessageWithGuid(sent->guid);
                return stored && stored->status == 0;
            },
            30))
            << "the recording is sent";
    }
}

// The default input is suspended during a hold (as a person's sound settings may do) and hears
// again once the button is let go: it handed over nothing for most of the hold, so the hold ends,
// while still held, as a failure said on screen, with nothing sent and nothing kept. The next hold
// records again.
TEST_F(ChatMicrophoneEndToEnd, AnInputThatStopsHearingDuringAHoldEndsItAsAFailureSaidOnScreen) {
    QString reason;
    if (!PrivateSoundServer::start(&reason)) {
        GTEST_SKIP() << "no private sound server: " << reason.toStdString();
    }
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    QWidget* button = openVoicePanel();
    ASSERT_NE(button, nullptr);
    const qsizetype before = screen->messageArray().size();
    DeviceSources::setKind(DeviceSourceKind::Real);
    const QPoint centre = button->rect().center();
    const QString voiceFolder = RVFileManagerHelper::voiceDirectoryPathOfCurrentUser();

    ASSERT_TRUE(pressUntilRecording(button, centre));
    hearFor(1.0);
    {
        const DefaultSourceGoesOnAtTheEnd goesOn;
        ASSERT_TRUE(PrivateSoundServer::setSourceSuspended(PrivateSoundServer::kDefaultSource, true, &reason))
            << reason.toStdString();
        ASSERT_TRUE(endsWhileHeldWithWordsShown()) << "the recording ends while the button is held";
        EXPECT_TRUE(shownMessage().contains(QStringLiteral("录音出现错误,请重试")))
            << shownMessage().toStdString();
        saveScreenshot(window(), "chat_microphone_e2e_input_suspended");
        QTest::mouseRelease(button, Qt::LeftButton, {}, centre);
    }
    EXPECT_EQ(screen->messageArray().size(), before) << "nothing is sent, and the recording's row is gone";
    EXPECT_TRUE(QDir(voiceFolder).entryList(QDir::Files).isEmpty());

    ASSERT_TRUE(advanceUntil([&] { return panel->takesTouches() && shownMessage().isEmpty(); }));
    ASSERT_TRUE(pressUntilRecording(button, centre)) << "the next hold records again";
    hearFor(1.5);
    QTest::mouseRelease(button, Qt::LeftButton, {}, centre);
    const Message sent = voiceSentSince(before);
    ASSERT_NE(sent, nullptr);
    expectTheInputsTone(sent);
}

TEST_F(ChatMicrophoneEndToEnd, WithoutASoundServerTheButtonSaysThereIsNoMicrophoneOnce) {
    PrivateSoundServer::useNone();
    if (LiveMicrophone::hasInputDevice()) {
        GTEST_SKIP() << "this process already reached a sound server with an input";
    }
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    QWidget* button = openVoicePanel();
    ASSERT_NE(button, nullptr);
    const qsizetype before = screen->messageArray().size();
    DeviceSources::setKind(DeviceSourceKind::Real);

    const QPoint centre = button->rect().center();
    QTest::mousePress(button, Qt::LeftButton, {}, centre);
    // The input is opened on a worker: the answer comes when it has found no sound server.
    ASSERT_TRUE(advanceUntil([this] { return !shownMessage().isEmpty(); }));
    EXPECT_TRUE(shownMessage().contains(LiveMicrophone::kNoInputText)) << shownMessage().toStdString();
    saveScreenshot(window(), "chat_microphone_e2e_no_input");
    QTest::mouseRelease(button, Qt::LeftButton, {}, centre);
    settle(0.5);
    // Nothing was refused, so no alert sends the user to the privacy settings.
    for (UIViewController* presenter : {static_cast<UIViewController*>(screen),
                                        static_cast<UIViewController*>(screen->navigationController()),
                                        static_cast<UIViewController*>(tabBar())}) {
        EXPECT_EQ(presenter ? presenter->presentedViewController() : nullptr, nullptr);
    }
    EXPECT_EQ(panel->voiceRecorder()->recorderStatus(), RVVoiceRecorder::Status::Idle);
    settle(1.0);
    EXPECT_EQ(screen->messageArray().size(), before);
}

// Ends this process's sound server and starts it again: kept last, for a run of the whole program.
TEST_F(ChatMicrophoneEndToEnd, ASoundServerThatDiesDuringARecordingEndsItAsAFailureAndIsMetAgainWhenBack) {
    QString reason;
    if (!PrivateSoundServer::start(&reason)) {
        GTEST_SKIP() << "no private sound server: " << reason.toStdString();
    }
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    QWidget* button = openVoicePanel();
    ASSERT_NE(button, nullptr);
    const qsizetype before = screen->messageArray().size();
    DeviceSources::setKind(DeviceSourceKind::Real);

    const QPoint centre = button->rect().center();
    ASSERT_TRUE(pressUntilRecording(button, centre)) << "holding the button starts a recording";
    hearFor(2.5);
    ASSERT_TRUE(PrivateSoundServer::kill(&reason)) << reason.toStdString();

    // Still held: the recorder notices on its own that its input is gone.
    ASSERT_TRUE(endsWhileHeldWithWordsShown()) << "the recording ends while the button is held";
    EXPECT_TRUE(shownMessage().contains(QStringLiteral("录音出现错误,请重试")))
        << shownMessage().toStdString();
    saveScreenshot(window(), "chat_microphone_e2e_sound_server_gone");
    QTest::mouseRelease(button, Qt::LeftButton, {}, centre);
    settle(1.0);
    EXPECT_EQ(screen->messageArray().size(), before) << "nothing is sent";
    EXPECT_EQ(panel->voiceRecorder()->recorderStatus(), RVVoiceRecorder::Status::Idle);

    // The panel takes the next press again, and says there is no microphone now. The input is
    // looked for on a worker: the answer comes when the worker has found no sound server.
    QTest::mousePress(button, Qt::LeftButton, {}, centre);
    settle(0.3);
    QTest::mouseRelease(button, Qt::LeftButton, {}, centre);
    ASSERT_TRUE(advanceUntil([&] {
        return panel->voiceRecorder()->recorderStatus() == RVVoiceRecorder::Status::Idle &&
               panel->takesTouches() && shownMessage().contains(LiveMicrophone::kNoInputText);
    })) << "the second press ends, saying there is no microphone";
    EXPECT_EQ(screen->messageArray().size(), before);

    // The server stays away for longer than Qt Multimedia's one attempt to meet it again, then
    // comes back: the button records from it again, without a restart of the client.
    QTest::qWait(5000);
    ASSERT_TRUE(PrivateSoundServer::restart(&reason)) << reason.toStdString();
    ASSERT_TRUE(pressUntilRecording(button, centre))
        << "holding the button records again once the sound server is back";
    hearFor(4.0);
    QTest::mouseRelease(button, Qt::LeftButton, {}, centre);
    const Message sent = voiceSentSince(before);
    ASSERT_NE(sent, nullptr);
    expectTheInputsTone(sent);
}

// The input is opened off the window's thread: while the sound server takes the connection and
// answers nothing, as a hung one does, the press waits for it with the window turning; let go, it
// ends once the server answers or is given up on, with nothing sent.
TEST_F(ChatMicrophoneEndToEnd, ASoundServerThatDoesNotAnswerDoesNotHoldTheWindow) {
    QString reason;
    if (!PrivateSoundServer::start(&reason)) {
        GTEST_SKIP() << "no private sound server: " << reason.toStdString();
    }
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    QWidget* button = openVoicePanel();
    ASSERT_NE(button, nullptr);
    const qsizetype before = screen->messageArray().size();
    DeviceSources::setKind(DeviceSourceKind::Real);
    ASSERT_TRUE(PrivateSoundServer::setStopped(true, &reason)) << reason.toStdString();
    const SoundServerGoesOnAtTheEnd goesOn;

    const QPoint centre = button->rect().center();
    QTest::mousePress(button, Qt::LeftButton, {}, centre);
    settle(0.2);
    const RVVoiceRecorder* recorder = panel->voiceRecorder();
    for (int turn = 0; turn < 20; ++turn) {
        ASSERT_EQ(recorder->recorderStatus(), RVVoiceRecorder::Status::Preparing)
            << "turn " << turn << " of the window's loop came after the opening, not while it waited";
        QTest::qWait(5);
    }
    EXPECT_TRUE(panel->hudShadowView()->isVisible());

    ASSERT_TRUE(PrivateSoundServer::setStopped(false, &reason)) << reason.toStdString();
    QTest::mouseRelease(button, Qt::LeftButton, {}, centre);
    ASSERT_TRUE(waitFor([&] {
        processEvents();
        return recorder->recorderStatus() == RVVoiceRecorder::Status::Idle && panel->takesTouches();
    }));
    settle(1.0);
    EXPECT_EQ(screen->messageArray().size(), before);
}

// The sound server stops answering as the button is let go: the end of what was said never comes.
// After a bound the recording ends as a failure, nothing sent and nothing kept, rather than as a
// voice cut short or a panel that waits for ever.
TEST_F(ChatMicrophoneEndToEnd, ASoundServerThatStopsAnsweringAtTheReleaseEndsTheRecordingAsAFailure) {
    QString reason;
    if (!PrivateSoundServer::start(&reason)) {
        GTEST_SKIP() << "no private sound server: " << reason.toStdString();
    }
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    QWidget* button = openVoicePanel();
    ASSERT_NE(button, nullptr);
    const qsizetype before = screen->messageArray().size();
    DeviceSources::setKind(DeviceSourceKind::Real);

    const QPoint centre = button->rect().center();
    ASSERT_TRUE(pressUntilRecording(button, centre));
    hearFor(1.5);
    ASSERT_TRUE(PrivateSoundServer::setStopped(true, &reason)) << reason.toStdString();
    const SoundServerGoesOnAtTheEnd goesOn;
    QTest::mouseRelease(button, Qt::LeftButton, {}, centre);

    ASSERT_TRUE(advanceUntil(
        [&] {
            return panel->voiceRecorder()->recorderStatus() == RVVoiceRecorder::Status::Idle &&
                   panel->takesTouches() && shownMessage().contains(QStringLiteral("录音出现错误,请重试"));
        },
        30))
        << "the recording ends as a failure";
    EXPECT_EQ(screen->messageArray().size(), before) << "nothing is sent, and the recording's row is gone";
    EXPECT_TRUE(
        QDir(RVFileManagerHelper::voiceDirectoryPathOfCurrentUser()).entryList(QDir::Files).isEmpty());
}
