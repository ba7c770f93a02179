// Voice messages in the whole client against the in-process platform server: received voices
// downloaded by the chat and played in a chain, speech-to-text through the server's recogniser,
// and the hold-to-talk button of the chat's voice panel recording and sending.
#include "DeviceProfilePrinter.h"
#include "ShellFixture.h"

#include "AppDelegate.h"
#include "AppState.h"
#include "AudioSession.h"
#include "Clock.h"
#include "DeviceProfile.h"
#include "DeviceSources.h"
#include "PrivateNotificationBus.h"
#include "PrivateScreenSaver.h"
#include "ProgressHUD.h"
#include "RVAudioPlayer.h"
#include "RVButton.h"
#include "RVChatLoadManager.h"
#include "RVFileManagerHelper.h"
#include "RVMessageDBHelper.h"
#include "RVMessageItem.h"
#include "RVStoppedDownload.h"
#include "RVTabBarController.h"
#include "RVVoiceRecorder.h"
#include "RVVoiceRecorderView.h"
#include "ScreenChecks.h"
#include "UIAccessibilityAudit.h"
#include "UIAlertAction.h"
#include "UIAlertController.h"
#include "UIKeyboardNavigation.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "UIWindow.h"
#include "UserDefaults.h"
#include "WQChatVoiceTranslation.h"
#include "WQMT_BaseChatController.h"
#include "WQMessageInputView.h"
#include "WQMessageOfVoiceCell.h"
#include "WQStretchableImageView.h"

#include "HttpTestServer.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

using namespace testing_support;

namespace {

using Message = std::shared_ptr<RVMessageItem>;

// A private session bus, where the real devices' screen saver hold goes to a recording service.
const QString kBusError = PrivateNotificationBus::startSessionBus(); // before anything opens the bus

// A fixture on top of ShellFixture for one open chat with the customer service. Voices are pushed
// through the server, followed to the database or to the downloaded file, and then looked up again
// by guid as a message (shown) or as a table cell (cellOf). The helpers that look at the chat read
// the member screen, so openServiceChat must have run first; storeVoices, pushVoice and
// pushVoiceAt work without it. The tests create a VirtualTimeScope before launching the app and
// then move time on in steps.
class ChatVoiceEndToEnd : public ShellFixture {
protected:
    // Playback stops while the shell still exists, and the audio session is reset after the shell
    // is gone. The device source kind is static state that outlives a test, so it is put back
    // here, where it also happens after a fatal check has ended the test early.
    void TearDown() override {
        RVAudioPlayer::stopAudio();
        DeviceSources::setKind(DeviceSourceKind::Synthetic);
        ShellFixture::TearDown();
        AudioSession::shared().reset();
    }
    void openServiceChat() {
        // The chat is handed over through the member and not returned, because the ASSERT macros
        // need a function that returns void.
        screen = openChatWith(kService);
        ASSERT_NE(screen, nullptr);
    }
    // Voices of n seconds from the customer service, stored before the chat opens.
    QStringList storeVoices(const QList<int>& seconds) {
        QStringList guids;
        for (int n : seconds) {
            guids.append(pushVoice(n));
        }
        // A voice counts as stored once its guid can be selected from the local database. The
        // check is an EXPECT because a function that returns a value cannot hold an ASSERT.
        EXPECT_TRUE(advanceUntil(
            [&] {
                return std::all_of(guids.begin(), guids.end(), [](const QString& guid) {
                    return RVMessageDBHelper::selectMessageWithGuid(guid) != nullptr;
                });
            },
            20));
        return guids;
    }
    QString pushVoice(int seconds) {
        // The length picks the file and is also the stated duration: 2 gives
        // /files/voice_demo_2.wav with duration 2. Two voices of the same length share an address
        // and differ by guid.
        return pushVoiceAt(
            harness.baseUrl().toString() + QStringLiteral("/files/voice_demo_%1.wav").arg(seconds), seconds);
    }
    // A voice that states no size, at any address.
    QString pushVoiceAt(const QString& url, int seconds) {
        // Type 5 is a voice, the same number the test of the recorder expects on a sent one. The
        // guid in the server's answer is what the other helpers take to find the message again.
        const QJsonObject answer =
            harness.post("push", {{"uid", kUid},
                                  {"from", kService},
                                  {"type", 5},
                                  {"content", QJsonObject{{"url", url}, {"duration", seconds}}}});
        return answer.value("guid").toString();
    }
    // Waits until the chat has fetched the files of the voices it shows.
    void waitForFiles(const QStringList& guids) {
        EXPECT_TRUE(advanceUntil(
            [&] {
                for (const QString& guid : guids) {
                    // A guid that has not reached the conversation yet gives a null message, which
                    // counts as not ready just as a missing path or a path without a file does.
                    const Message row = shown(guid);
                    if (!row || row->filepath().isEmpty() || !QFileInfo::exists(row->filepath())) {
                        return false;
                    }
                }
                return true;
            },
            30));
        // The files exist by now; the extra 0.3 lets the chat react to them before a caller looks
        // at its cells.
        settle(0.3);
    }
    // Voices of n seconds from the customer service while the chat is open; it fetches their files.
    QStringList receiveVoices(const QList<int>& seconds) {
        QStringList guids;
        for (int n : seconds) {
            guids.append(pushVoice(n));
        }
        // Waiting for the files reads the open chat, so screen must be set before this is called.
        waitForFiles(guids);
        return guids;
    }
    [[nodiscard]] Message shown(const QString& guid) const {
        // A guid the conversation does not know has a negative index, for which value() returns a
        // null message instead of failing. Callers that dereference the result directly have
        // waited for the message first.
        return screen->messageArray().value(screen->conversation()->indexOfGuid(guid));
    }
    WQMessageOfVoiceCell* cellOf(const QString& guid) {
        const int row = screen->conversation()->indexOfGuid(guid);
        // The row is brought to the middle without animation and the events are run before the
        // cell is asked for, so the row is laid out on screen by then. Calling this therefore
        // moves the table. The result is null when the row has no cell or a cell of another class.
        screen->messageTableView()->scrollToRowAtIndexPath(IndexPath::forRow(row, 0),
                                                           UITableViewScrollPosition::Middle, false);
        processEvents();
        return qobject_cast<WQMessageOfVoiceCell*>(
            screen->messageTableView()->cellForRowAtIndexPath(IndexPath::forRow(row, 0)));
    }
    [[nodiscard]] QWidget* window() const { return screen->navigationController()->view()->window(); }
    void tapVoice(const QString& guid) {
        WQMessageOfVoiceCell* cell = cellOf(guid);
        ASSERT_NE(cell, nullptr);
        // The click goes to the bubble itself and not to the middle of the row, which may lie
        // beside the bubble.
        QTest::mouseClick(cell->messageBackgroudView(), Qt::LeftButton, {},
                          cell->messageBackgroudView()->rect().center());
    }

    // Not owned. It is null until openServiceChat has succeeded, and the helpers dereference it
    // unchecked.
    WQMT_BaseChatController* screen = nullptr;
};

} // namespace

// Tapping the first of three unheard voices must play all three. The test records who plays over
// time, then checks the order, the lengths and pauses, and last the read state in memory, in the
// database and towards the server.
TEST_F(ChatVoiceEndToEnd, ThreeReceivedVoicesPlayInAChainWithPausesAndLoseTheirRedPoints) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    launchOnMessagesTab(0.6);
    openServiceChat();
    const QStringList voices = receiveVoices({1, 2, 1});
    for (const QString& guid : voices) {
        WQMessageOfVoiceCell* cell = cellOf(guid);
        ASSERT_NE(cell, nullptr);
        // The red point view is made on demand, so the pointer is checked before its visibility.
        EXPECT_TRUE(cell->redPointViewIfMade() && cell->redPointViewIfMade()->isVisible());
        EXPECT_FALSE(shown(guid)->isRead);
    }

    tapVoice(voices.at(0));
    // Who plays, sampled every 10 ms of virtual time: each voice for its length, then 0.2 s of
    // silence before the next.
    struct Span {
        // Empty while nothing plays.
        QString guid;
        double from;
    };
    QList<Span> spans;
    const double start = double(Clock::nowMs()) / 1000;
    // 700 steps of 10 ms cover 7 s. The chain needs 1 + 0.2 + 2 + 0.2 + 1 = 4.4 s, so the rest
    // shows that nothing starts after the third voice.
    for (int step = 0; step < 700; ++step) {
        processEvents();
        const QString now = RVAudioPlayer::audioPlayerCurrentID();
        // A span is added only when the player's id changes, so the list holds the moments of
        // change and not 700 samples.
        if (spans.isEmpty() || spans.last().guid != now) {
            spans.append({now, double(Clock::nowMs()) / 1000 - start});
        }
        // Only the second voice is looked at here. Nobody tapped it, so its animation proves that
        // the chain updates the cells as well as the player.
        if (now == voices.at(1)) {
            EXPECT_TRUE(cellOf(now)->isPlayingAnimation());
        }
        Clock::advance(0.01);
    }
    QStringList order;
    for (const Span& span : spans) {
        order.append(span.guid);
    }
    // Playing may already have begun when sampling starts (the bubble takes no double tap).
    if (!spans.isEmpty() && spans.first().guid.isEmpty()) {
        // Dropping a leading silence from both lists puts the first voice at index 0 whether or
        // not sampling caught it starting. Its start is then not exact, so the checks below begin
        // at spans[1], the moment it ended.
        spans.removeFirst();
        order.removeFirst();
    }
    // The empty strings are the silences: two between the voices and one after the last. This has
    // to be an ASSERT, since the lines below index up to spans[5].
    const QStringList expected{voices.at(0), QString(), voices.at(1), QString(), voices.at(2), QString()};
    ASSERT_EQ(order, expected) << order.join(QStringLiteral(" | ")).toStdString();
    // Each voice plays for its length, then 0.2 s of silence.
    EXPECT_NEAR(spans[2].from - spans[1].from, 0.2, 0.011);
    // A change is seen at the next 10 ms sample, so a measured length can be off by one step. The
    // tolerance of 0.011 is that step with a little room for rounding.
    EXPECT_NEAR(spans[3].from - spans[2].from, 2.0, 0.011);
    EXPECT_NEAR(spans[4].from - spans[3].from, 0.2, 0.011);
    EXPECT_NEAR(spans[5].from - spans[4].from, 1.0, 0.011);

    for (const QString& guid : voices) {
        WQMessageOfVoiceCell* cell = cellOf(guid);
        // This holds for all three voices, though only the first was tapped: being played by the
        // chain counts as listening.
        EXPECT_TRUE(shown(guid)->isRead);
        EXPECT_FALSE(cell->redPointViewIfMade() && cell->redPointViewIfMade()->isVisible());
        EXPECT_FALSE(cell->isPlayingAnimation());
    }
    // The database is waited for separately from the flag in memory checked above, because the
    // chat reopens from the stored state.
    ASSERT_TRUE(advanceUntil(
        [&] {
            for (const QString& guid : voices) {
                const Message stored = RVMessageDBHelper::selectMessageWithGuid(guid);
                if (!stored || !stored->isRead) {
                    return false;
                }
            }
            return true;
        },
        10));
    // The peer hears that each voice was listened to.
    ASSERT_TRUE(advanceUntil([&] { return !requests("msg.member.msg.read").isEmpty(); }, 10));
}

TEST_F(ChatVoiceEndToEnd, UnheardVoicesKeepTheScreenAwakeUntilTheLastEndsAsAReplayDoes) {
    // Without the private bus the screen saver calls would have no recording service to go to, so
    // there would be nothing to check.
    if (!kBusError.isEmpty()) {
        GTEST_SKIP() << "no private session bus: " << kBusError.toStdString();
    }
    auto& saver = PrivateScreenSaver::shared();
    ASSERT_TRUE(saver.isUp()) << saver.error().toStdString();
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    launchOnMessagesTab(0.6);
    openServiceChat();
    const QStringList voices = receiveVoices({2, 1});
    // The real sources are switched on after the voices have been received and before the first
    // tap, so it is the playback that uses them. TearDown switches back.
    DeviceSources::setKind(DeviceSourceKind::Real);
    // Both conditions are needed. In the 0.2 s pause between two chained voices the player's id is
    // empty too, so the id alone could end the wait before the second voice.
    const auto idle = [] {
        return RVAudioPlayer::audioPlayerCurrentID().isEmpty() && !AppState::shared().idleTimerDisabled();
    };
    // The order of the runs matters: the first plays both voices as a chain and leaves the last
    // one heard, which is what makes the second run a replay.
    const struct {
        const char* name;
        QString tapped;
    } runs[] = {
        {"the unheard first voice and the one after it", voices.at(0)},
        {"the heard last voice again", voices.at(1)},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        // The recorded calls start afresh, so the comparison at the end sees this run alone.
        saver.clear();
        tapVoice(run.tapped);
        ASSERT_TRUE(advanceUntil([&] { return !saver.calls().isEmpty(); }, 1, 0.01));
        ASSERT_TRUE(advanceUntil(idle, 10, 0.05));
        // The release travels over the bus and may arrive after the app's own state has changed,
        // so the service is waited for as well.
        ASSERT_TRUE(advanceUntil([&] { return saver.held().isEmpty(); }));
        // A call reads as its name, a space and the cookie; section(' ', 1) keeps what follows the
        // first space, so "Inhibit 7" gives "7". Exactly one pair with the same cookie means the
        // hold was neither dropped nor taken again in the pause between voices.
        const QString cookie = saver.calls().first().section(' ', 1);
        EXPECT_EQ(saver.calls(), QStringList({"Inhibit " + cookie, "UnInhibit " + cookie}));
    }
}

TEST_F(ChatVoiceEndToEnd, SpeechToTextShowsConvertingThenTheJoinedTextAndStoresIt) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    // The recogniser's answer is set before anything asks for it. It comes in two parts with a
    // space inside each, while the text expected below is one run without spaces, so both the
    // joining and the removal of spaces are tested.
    harness.post("speech", {{"parts", QJsonArray{"今天 下午", "三点 开会"}}});
    launchOnMessagesTab(0.6);
    // Stored before the chat opens, so this voice is fetched by opening the chat and not by its
    // arrival in an open one.
    const QString guid = storeVoices({2}).first();
    openServiceChat();
    waitForFiles({guid});
    // The top unheard voice on screen offers "转文字" under it.
    ASSERT_TRUE(advanceUntil([&] {
        WQMessageOfVoiceCell* cell = cellOf(guid);
        return cell && cell->translateBtnIfMade() && cell->translateBtnIfMade()->isVisible();
    }));
    QTest::mouseClick(cellOf(guid)->translateBtnIfMade(), Qt::LeftButton);
    processEvents();
    // In these tests voiceTranslateStatus is 1 while converting, 2 when converted and 4 after a
    // failure. It is read after one round of events, before time is moved on, to catch the state
    // in between.
    EXPECT_EQ(shown(guid)->voiceTranslateStatus, 1);
    EXPECT_TRUE(screen->isTranslating());
    EXPECT_NE(cellOf(guid)->translateIndicatorViewIfMade(), nullptr);
    saveScreenshot(window(), "chat_voice_e2e_converting");

    ASSERT_TRUE(advanceUntil([&] { return shown(guid)->voiceTranslateStatus == 2; }, 20));
    EXPECT_EQ(shown(guid)->voiceTranslateText, QStringLiteral("今天下午三点开会"));
    EXPECT_TRUE(shown(guid)->isRead) << "a converted voice counts as heard";
    settle(0.3);
    WQMessageOfVoiceCell* cell = cellOf(guid);
    ASSERT_NE(cell->translateLabelIfMade(), nullptr);
    EXPECT_EQ(cell->translateLabelIfMade()->text(), QStringLiteral("今天下午三点开会"));
    // The text must be in the database too, or it would be lost when the chat is loaded again.
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid(guid)->voiceTranslateText,
              QStringLiteral("今天下午三点开会"));
    saveScreenshot(window(), "chat_voice_e2e_converted");
    const QJsonArray recognised =
        harness.get(QStringLiteral("requests?cmd=speech.recognize")).value("requests").toArray();
    // One tap leads to one recognition request, even though the answer comes in two parts. The
    // server's log also notes that the upload was a WAV.
    ASSERT_EQ(recognised.size(), 1);
    EXPECT_TRUE(recognised.at(0).toObject().value("params").toObject().value("wav").toBool());
}

TEST_F(ChatVoiceEndToEnd, AFailedRecognitionShowsTheFailureAndARetryConverts) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    // The two answers are used in the order they are posted: the first attempt gets the error
    // code, the retry gets the text.
    harness.post("speech", {{"code", 10114}});
    harness.post("speech", {{"parts", QJsonArray{"好的 收到"}}});
    launchOnMessagesTab(0.6);
    openServiceChat();
    const QString guid = receiveVoices({1}).first();

    // From the long-press menu: the one-time notice first.
    const int row = screen->conversation()->indexOfGuid(guid);
    // The operation takes no argument and works on the row selected for the menu, so the path has
    // to be set before it is called.
    screen->setMenuControllerSelectedIndexPath(IndexPath::forRow(row, 0));
    screen->operationTranslateVoice();
    settle(0.4);
    auto* alert = qobject_cast<UIAlertController*>(presented());
    ASSERT_NE(alert, nullptr);
    // The button of the first action is really clicked, so the conversion goes on the way it does
    // for a user who answers the notice.
    QTest::mouseClick(alert->buttonForAction(alert->actions().at(0).get()), Qt::LeftButton);
    ASSERT_TRUE(advanceUntil([&] { return shown(guid)->voiceTranslateStatus == 4; }, 20));
    settle(0.3);
    WQMessageOfVoiceCell* cell = cellOf(guid);
    EXPECT_EQ(cell->translateStateText(), QStringLiteral("点击重试"));
    // A failure must leave no text behind in the database.
    EXPECT_TRUE(RVMessageDBHelper::selectMessageWithGuid(guid)->voiceTranslateText.isEmpty());
    saveScreenshot(window(), "chat_voice_e2e_failed");

    // A tap on the failed panel tries again.
    QWidget* panel = cell->translateContainerViewIfMade();
    ASSERT_NE(panel, nullptr);
    QTest::mouseClick(panel, Qt::LeftButton, {}, panel->rect().center());
    // The status goes from 4 to 2 with the second posted answer.
    ASSERT_TRUE(advanceUntil([&] { return shown(guid)->voiceTranslateStatus == 2; }, 20));
    EXPECT_EQ(shown(guid)->voiceTranslateText, QStringLiteral("好的收到"));
}

TEST_F(ChatVoiceEndToEnd, HoldingTheVoiceButtonRecordsAndSendsAndAQuickReleaseIsTooShort) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    launchOnMessagesTab(0.6);
    openServiceChat();
    QTest::mouseClick(screen->container()->messageInputView()->audioBtn(), Qt::LeftButton);
    settle(0.4);
    auto* panel = qobject_cast<RVVoiceRecorderView*>(screen->container()->voiceRecordView());
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isVisible());
    // Counted before the press, so the new message can be told from what the chat already held.
    const qsizetype before = screen->messageArray().size();
    QWidget* button = panel->recordView();
    const QPoint centre = button->rect().center();

    // Press and release happen at the same point, so the gesture is a plain hold without a drag.
    QTest::mousePress(button, Qt::LeftButton, {}, centre);
    settle(0.2);
    ASSERT_TRUE(waitFor([&] {
        processEvents();
        return panel->voiceRecorder()->recorderStatus() == RVVoiceRecorder::Status::Recording;
    })) << "holding the button starts a recording";
    // With the 0.2 from before, the button is held for 3 s, which the sent message must state as
    // its duration.
    settle(2.8);
    saveScreenshot(window(), "chat_voice_e2e_holding");
    QTest::mouseRelease(button, Qt::LeftButton, {}, centre);
    processEvents();

    ASSERT_TRUE(advanceUntil([&] { return screen->messageArray().size() > before; }));
    const Message sent = screen->messageArray().last();
    EXPECT_EQ(sent->msgType, 5u);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("/VoiceRecord/[0-9a-f]{12}\\.aac$"))
                    .match(sent->filepath())
                    .hasMatch())
        << sent->filepath().toStdString();
    EXPECT_EQ(sent->duration, 3);
    // The row is stored before it is sent; the server's store is read only once the row has
    // reached status 0.
    ASSERT_TRUE(advanceUntil(
        [&] {
            const Message stored = RVMessageDBHelper::selectMessageWithGuid(sent->guid);
            return stored && stored->status == 0;
        },
        30));
    bool serverHasIt = false;
    // This asks for the messages of the receiving side. The client's own guid appears there as
    // promsgid, which ties the two records together.
    const QJsonObject peerStore = harness.get(QStringLiteral("messages?uid=%1").arg(kService));
    for (const QJsonValue& value : peerStore.value("messages").toArray()) {
        serverHasIt = serverHasIt || value.toObject().value("promsgid").toString() == sent->guid;
    }
    EXPECT_TRUE(serverHasIt);

    // The new baseline includes the voice just sent, so any further message would come from the
    // short press.
    const qsizetype afterSend = screen->messageArray().size();
    QTest::mousePress(button, Qt::LeftButton, {}, centre);
    settle(0.2);
    // The recording has to be running before the release; otherwise this would test a press that
    // never started one, and not a recording that is too short.
    ASSERT_TRUE(waitFor([&] {
        processEvents();
        return panel->voiceRecorder()->recorderStatus() == RVVoiceRecorder::Status::Recording;
    }));
    // 0.2 + 0.3 makes a hold of half a second, which is below what the recorder accepts.
    settle(0.3);
    QTest::mouseRelease(button, Qt::LeftButton, {}, centre);
    processEvents();
    ProgressHUD* hud = ProgressHUD::HUDForView(window());
    ASSERT_NE(hud, nullptr);
    // The overlay can carry its text in either of two labels, so the one that is filled is read.
    const QString shownText =
        hud->label()->text().isEmpty() ? hud->detailsLabel()->text() : hud->label()->text();
    EXPECT_EQ(shownText, QStringLiteral("按键时间太短"));
    // Time for a message to turn up if the short recording were sent after all.
    settle(1.0);
    EXPECT_EQ(screen->messageArray().size(), afterSend);
}

// Voices converted from the keyboard alone, on each phone.
class ChatVoiceOnPhone : public ChatVoiceEndToEnd, public ::testing::WithParamInterface<DeviceProfile> {
protected:
    void SetUp() override {
        // The profile is set before the base SetUp so that the shell is built for this phone.
        DeviceProfile::setCurrent(GetParam());
        ChatVoiceEndToEnd::SetUp();
    }
    void TearDown() override {
        ChatVoiceEndToEnd::TearDown();
        // Restored after the shell is gone, because the current profile is static and later tests
        // would otherwise inherit this phone.
        DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
    }
    // The label holds the role and the name, as in "Button '转文字'", so comparing it checks both.
    static QString focused() {
        return UIAccessibilityAudit::label(
            UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current()));
    }
    static void press(Qt::Key key) {
        // Keys go to the widget with the focus, or to the active window while nothing has it. The
        // pause afterwards lets whatever the key started finish before the focus is read.
        QTest::keyClick(
            QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow(), key);
        settle(0.5);
    }
};

INSTANTIATE_TEST_SUITE_P(Phones, ChatVoiceOnPhone,
                         ::testing::Values(DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()),
                         [](const ::testing::TestParamInfo<DeviceProfile>& info) {
                             // The name becomes part of the test's name, and GoogleTest requires
                             // these to be unique. A further profile needs its own branch here,
                             // since any height other than 812 is named iPhone8.
                             return info.param.screenHeight == 812 ? "iPhoneX" : "iPhone8";
                         });

// 转文字 pressed from the keyboard, under a voice or in its menu, leaves the focus on the voice's
// row: the button goes once pressed, and the menu's notice, answered, gives the focus back to the
// message it was opened on.
TEST_P(ChatVoiceOnPhone, SpeechToTextFromTheKeyboardKeepsTheFocusOnTheVoice) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    harness.post("speech", {{"parts", QJsonArray{"今天 下午", "三点 开会"}}});
    launchOnMessagesTab(0.6);
    // A text between them: each voice is converted on its own, not as one run of unheard ones.
    QStringList guids = storeVoices({2});
    harness.post("push",
                 {{"uid", kUid}, {"from", kService}, {"type", 0}, {"content", QStringLiteral("稍等")}});
    // Each storeVoices call returns only when its voices are in the database, which helps keep the
    // text between the two.
    guids += storeVoices({3});
    openServiceChat();
    waitForFiles(guids);
    // Qt reports no focus widget while none of its windows is active, so the checks below need
    // this.
    QApplication::setActiveWindow(window());
    ASSERT_TRUE(advanceUntil([&] {
        WQMessageOfVoiceCell* cell = cellOf(guids.first());
        return cell && cell->translateBtnIfMade() && cell->translateBtnIfMade()->isVisible();
    }));
    WQMessageOfVoiceCell* first = cellOf(guids.first());
    UIKeyboardNavigation::shared().focus({first->translateBtnIfMade(), -1});
    ASSERT_EQ(focused(), "Button '转文字'");
    // Created after the focus has been placed on the button, so it counts just the moves that
    // follow. One visit means the focus went straight to the voice without stopping elsewhere.
    ScreenReaderFocus reader;
    press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), cellOf(guids.first()))
        << "the focus is on " << focused().toStdString();
    EXPECT_EQ(reader.visits().size(), 1) << reader.visits().join(", ").toStdString();
    ASSERT_TRUE(advanceUntil([&] { return shown(guids.first())->voiceTranslateStatus == 2; }, 20));
    settle(0.5);
    // Checked a second time because the row changes again when the text arrives, and the focus
    // must survive that as well.
    EXPECT_EQ(QApplication::focusWidget(), cellOf(guids.first()))
        << "the focus is on " << focused().toStdString();
    saveScreenshot(window(),
                   QStringLiteral("chat-voice-converted-by-keyboard-%1").arg(GetParam().screenHeight));

    WQMessageOfVoiceCell* second = cellOf(guids.last());
    ASSERT_NE(second, nullptr);
    UIKeyboardNavigation::shared().focus({second, -1});
    press(Qt::Key_Menu);
    // The menu is walked to the right until the item is reached. The limit of 12 ends the loop if
    // the item is not there, and the check below then reports where the focus stopped.
    for (int i = 0; i < 12 && focused() != "Button '转文字'"; ++i) {
        press(Qt::Key_Right);
    }
    ASSERT_EQ(focused(), "Button '转文字'");
    press(Qt::Key_Return);
    UIAlertController* notice = nullptr;
    ASSERT_TRUE(advanceUntil([&] {
        notice = qobject_cast<UIAlertController*>(screen->presentedViewController());
        // The notice is presented with a transition, and the focus is read only after that has
        // ended.
        return notice && !notice->isBeingPresented();
    }));
    EXPECT_EQ(focused(), "Button '我知道了'");
    saveScreenshot(window(), QStringLiteral("chat-voice-notice-by-keyboard-%1").arg(GetParam().screenHeight));
    press(Qt::Key_Return);
    ASSERT_TRUE(advanceUntil([&] { return screen->presentedViewController() == nullptr; }));
    // The message the menu was opened on has the focus as soon as the notice is gone, before the
    // conversion is done.
    EXPECT_EQ(QApplication::focusWidget(), cellOf(guids.last()))
        << "the focus is on " << focused().toStdString();
    ASSERT_TRUE(advanceUntil([&] { return shown(guids.last())->voiceTranslateStatus == 2; }, 20));
    settle(0.5);
    EXPECT_EQ(QApplication::focusWidget(), cellOf(guids.last()))
        << "the focus is on " << focused().toStdString();
}

// A voice whose address is not the platform server's is not fetched by opening the chat, though
// the server's own beside it is; a tap fetches it, within what a voice can be: a 3 MiB answer is
// stopped, nothing of it is kept, and the chat says why.
TEST_F(ChatVoiceEndToEnd, AVoiceAtAnotherAddressWaitsForATapAndIsBoundedAsAVoice) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    // A second server on its own address, which makes its files foreign to the platform server.
    HttpTestServer elsewhere;
    const QByteArray huge(3 * 1024 * 1024, 'v');
    elsewhere.on("/big.wav", [&huge](const HttpTestServer::Request& request) {
        return HttpTestServer::fileReply(request, huge, "\"v1\"");
    });
    launchOnMessagesTab(0.6);
    const QString own = pushVoice(1);
    // It states a duration of 1 and no size, so nothing in the message announces the 3 MiB that
    // the address answers with.
    const QString foreign = pushVoiceAt(elsewhere.url("/big.wav").toString(), 1);
    ASSERT_TRUE(
        advanceUntil([&] { return RVMessageDBHelper::selectMessageWithGuid(foreign) != nullptr; }, 20));
    openServiceChat();
    // The server's own voice has arrived, so the chat's automatic fetching has run. Only then does
    // the lack of a request for the other voice mean something.
    waitForFiles({own});
    ASSERT_NE(cellOf(foreign), nullptr);
    settle(1.0);
    EXPECT_TRUE(elsewhere.requestsFor("/big.wav").empty()) << "fetched without a tap";

    // Both labels are joined so that it does not matter which one carries the message. A missing
    // or hidden overlay gives an empty string, and the wait below goes on.
    const auto said = [&] {
        const ProgressHUD* hud = ProgressHUD::HUDForView(screen->view());
        return hud && hud->isVisible() ? hud->label()->text() + hud->detailsLabel()->text() : QString();
    };
    tapVoice(foreign);
    ASSERT_TRUE(advanceUntil([&] { return said().contains(RVStoppedDownload::kTooLargeText); }, 30, 0.05))
        << said().toStdString();
    // The tap did reach the other server, so the message on screen comes from a stopped download
    // and not from a refusal to start one.
    EXPECT_FALSE(elsewhere.requestsFor("/big.wav").empty());
    const Message stored = RVMessageDBHelper::selectMessageWithGuid(foreign);
    ASSERT_NE(stored, nullptr);
    // Either an empty path or a path without a file counts as nothing kept.
    EXPECT_TRUE(stored->filepath().isEmpty() || !QFileInfo::exists(stored->filepath()));
    // The directory rightly holds the server's own voice, so the files are checked by size and not
    // for being absent.
    const QFileInfoList kept =
        QDir(RVFileManagerHelper::voiceDirectoryPathOfCurrentUser()).entryInfoList(QDir::Files);
    for (const QFileInfo& file : kept) {
        EXPECT_LE(file.size(), RVChatLoadManager::kMaxVoiceFileBytes) << file.fileName().toStdString();
    }
    settle(0.3); // the overlay's fade-in
    saveScreenshot(window(), "chat_voice_foreign_too_large");
}
