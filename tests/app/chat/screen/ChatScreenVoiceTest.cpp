// The chat screen's voice side on a real per-user store, without a server: a tap plays a voice
// bubble or the run of unheard voices it opens, with the speaker animation and the red points
// following the player; the play-mode switch; a voice whose file is still missing; leaving the
// conversation; and the speech-to-text steps that need no recogniser.
#include "ChatScreenTestFixture.h"

#include "AudioPlayer.h"
#include "NotificationCenter.h"
#include "ProgressHUD.h"
#include "RVAudioPlayController.h"
#include "RVAudioPlayer.h"
#include "RVBundleSound.h"
#include "RVChatLoadManager.h"
#include "RVFileManagerHelper.h"
#include "RVHttpTypes.h"
#include "RVStoppedDownload.h"
#include "RVVoicePlayModeRemindView.h"
#include "RVVoiceTranslateManager.h"
#include "ScreenChecks.h"
#include "TestMedia.h"
#include "UIAccessibilityAudit.h"
#include "UIAlertAction.h"
#include "UIAlertController.h"
#include "WQChatVoicePlayback.h"
#include "WQChatVoiceTranslation.h"
#include "WQMessageOfVoiceCell.h"
#include "WQStretchableImageView.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>

using namespace chat_screen_test;
using testing_support::processEvents;

namespace {

// The msgType that marks a row as a voice here; store() leaves type 0, which the tests use for the
// text rows a run of voices has to skip.
constexpr quint64 kVoice = 5;

class ChatVoiceTest : public ChatScreenTest {
protected:
    // The base teardown comes last because it deletes the window, closes the database and ends
    // virtual time. The player is reached through static calls and outlives a test, so a voice
    // left playing is stopped while all of that still exists.
    void TearDown() override {
        RVAudioPlayer::stopAudio();
        // Tests leave the play mode and the acknowledged notice set, and both live in shared
        // defaults. Without this reset the next test would start in a mode or past a notice it did
        // not ask for.
        UserDefaults::standard().setObject(RVUserDefaultsOfAudioPlayState, QVariant());
        UserDefaults::standard().setObject(WQChatVoiceTranslation::kNoticeKey, QVariant());
        ChatScreenTest::TearDown();
    }
    // A stored voice of `seconds` whose file is a playable AAC tone (or, with `playable` false,
    // bytes no decoder takes).
    Message storeVoice(int n, bool mine, bool heard, double seconds = 1.0, bool playable = true) {
        // The guid starts with "voice" and store() starts its guids with the chat id, so the two
        // never collide. The msgid and time do follow the same formula in both, so a test mixing
        // texts and voices gives each row its own n.
        auto m = std::make_shared<RVMessageItem>();
        m->guid = QStringLiteral("voice%1").arg(n, 27, 10, QLatin1Char('0'));
        m->chatId = kPeer;
        m->fromId = mine ? kUid : kPeer;
        m->isMyMsg = mine;
        // Own voices count as read whatever `heard` says, so only a voice from the peer can be
        // unheard.
        m->isRead = mine || heard;
        m->msgType = kVoice;
        m->msgid = 1000 + n;
        m->msgTime = kStart + n * 10;
        // This is the length asked for. The file written below can run slightly longer, so timing
        // checks compare with lengthOf() instead of this field.
        m->duration = seconds;
        const QString folder = home.path() + QStringLiteral("/tmp/voices");
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/v%1.aac").arg(n);
        if (playable) {
            // EXPECT rather than ASSERT, because gtest's fatal assertions need a function
            // returning void and this one returns the message.
            EXPECT_TRUE(test_media::writeTone(path, "adts", seconds));
        } else {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(2048, '\x11'));
        }
        m->setFilepath(path);
        // The URL points at the local machine, so a tap that makes the screen fetch a missing file
        // does not depend on an outside server.
        m->fileurl = QStringLiteral("http://127.0.0.1:9/v%1.aac").arg(n);
        // The helper receives the item itself, not the shared pointer, so the returned object is
        // the test's own copy. What the screen changes, such as isRead, has to be read through
        // shown().
        RVMessageDBHelper::insertMessage(*m);
        return m;
    }
    // The row the screen shows for a stored message.
    [[nodiscard]] int rowOf(const Message& stored) const {
        // Matched by guid, since the stored message and the row on screen are different objects.
        return screen->conversation()->indexOfGuid(stored->guid);
    }
    // QList::value() yields a null pointer for a row that is out of range, so callers that
    // dereference the result need the voice to be loaded in the open conversation.
    [[nodiscard]] Message shown(const Message& stored) const {
        return screen->messageArray().value(rowOf(stored));
    }
    // Scrolls the row to the middle first, because the table has no cell for a row that is off
    // screen. This moves the table, so a cell pointer taken earlier may no longer be the one
    // shown. The result is null when the row has no voice cell.
    WQMessageOfVoiceCell* cellOf(const Message& stored) {
        const int row = rowOf(stored);
        screen->messageTableView()->scrollToRowAtIndexPath(IndexPath::forRow(row, 0),
                                                           UITableViewScrollPosition::Middle, false);
        processEvents();
        return qobject_cast<WQMessageOfVoiceCell*>(
            screen->messageTableView()->cellForRowAtIndexPath(IndexPath::forRow(row, 0)));
    }
    // A finger on the bubble, as the user plays a voice.
    void tap(const Message& stored) {
        // A missing cell ends only this helper, not the calling test. After a click about 0.4 s of
        // virtual time has passed when tap() returns, so a voice it started is already that far
        // in.
        WQMessageOfVoiceCell* cell = cellOf(stored);
        ASSERT_NE(cell, nullptr);
        QTest::mouseClick(cell->messageBackgroudView(), Qt::LeftButton, {},
                          cell->messageBackgroudView()->rect().center());
        // The single tap waits out a possible double tap.
        settle(0.4);
    }
    // One jump of the clock and then the event loop, so whatever came due has been handled before
    // the caller looks.
    static void advance(double seconds) {
        Clock::advance(seconds);
        processEvents();
    }
    // Moves virtual time in 10 ms steps until another voice (or none) plays; the time it took.
    static double untilThePlayerChanges() {
        // An empty id counts as a state of its own, so a call ends both when a voice gives way to
        // the pause and when the pause gives way to the next voice.
        const QString before = playing();
        double spent = 0;
        // The bound keeps a player that never changes from hanging the test; about 10 is then
        // returned, which fails the callers' length checks. A voice used with this helper must
        // therefore have less than 10 s left.
        while (playing() == before && spent < 10) {
            advance(0.01);
            spent += 0.01;
        }
        // Accurate to one 10 ms step, which is why callers allow 0.011: a 0.2 s pause may be
        // reported as 0.20 or 0.21.
        return spent;
    }
    // The exact length of a voice's file (a little over the seconds asked for: whole AAC frames).
    [[nodiscard]] static double lengthOf(const Message& voice) {
        // Reads the length through a separate player, leaving the shared one alone. A file that
        // cannot be opened gives 0.
        const auto player = AudioPlayer::createWithFile(voice->filepath());
        return player ? player->duration() : 0;
    }
    // The guid of the voice now playing, or an empty string when nothing plays, including the
    // pause between two voices.
    [[nodiscard]] static QString playing() { return RVAudioPlayer::audioPlayerCurrentID(); }
    // Goes through cellOf() and so scrolls the table. A red point that was never made counts as
    // not shown, and Qt's isVisible() is true only while the parents are shown too, so the window
    // has to be open.
    [[nodiscard]] bool redPointShown(const Message& stored) {
        WQMessageOfVoiceCell* cell = cellOf(stored);
        return cell && cell->redPointViewIfMade() && cell->redPointViewIfMade()->isVisible();
    }
};

} // namespace

// The tap on voice 1 should build the run 1, 4, 6. The test follows it by the player's changes:
// voice 1 ends, pause, voice 4, pause, voice 6, end.
TEST_F(ChatVoiceTest, AnUnheardVoicePlaysWithTheLaterUnheardOnesInTurn) {
    const Message first = storeVoice(1, false, false);
    store(kPeer, 2, false);                             // text: skipped
    const Message own = storeVoice(3, true, true);      // own: skipped
    const Message second = storeVoice(4, false, false); //
    const Message heard = storeVoice(5, false, true);   // heard: skipped
    const Message third = storeVoice(6, false, false, 2.0);
    open(peer);
    EXPECT_TRUE(redPointShown(first));
    // The topmost unheard voice on screen offers its text.
    WQMessageOfVoiceCell* firstCell = cellOf(first);
    settle(0.3);
    ASSERT_NE(firstCell->translateBtnIfMade(), nullptr);
    EXPECT_TRUE(firstCell->translateBtnIfMade()->isVisible());

    tap(first);
    EXPECT_EQ(firstCell->translateBtnIfMade(), nullptr) << "not while a voice plays";
    EXPECT_EQ(playing(), first->guid);
    EXPECT_TRUE(shown(first)->isRead);
    EXPECT_TRUE(cellOf(first)->isPlayingAnimation());
    EXPECT_FALSE(redPointShown(first));
    EXPECT_FALSE(shown(second)->isRead) << "a later voice is marked when it starts";

    // The time is not checked here, because tap() already used up part of the first voice.
    untilThePlayerChanges();
    EXPECT_TRUE(playing().isEmpty()) << "the pause between two voices";
    EXPECT_FALSE(cellOf(first)->isPlayingAnimation());
    EXPECT_NEAR(untilThePlayerChanges(), 0.2, 0.011);
    EXPECT_EQ(playing(), second->guid);
    EXPECT_TRUE(cellOf(second)->isPlayingAnimation());
    EXPECT_FALSE(redPointShown(second));
    // The previous wait returned as this voice started, and the checks since then ran events
    // without moving the clock, so its whole length is still ahead.
    EXPECT_NEAR(untilThePlayerChanges(), lengthOf(second), 0.011);
    EXPECT_NEAR(untilThePlayerChanges(), 0.2, 0.011);
    EXPECT_EQ(playing(), third->guid);
    testing_support::saveScreenshot(window, QStringLiteral("chat_voice_playing_x"));
    EXPECT_NEAR(untilThePlayerChanges(), lengthOf(third), 0.011);
    // Longer than the 0.2 s pause, so a further voice in the queue would have started by now.
    advance(0.3);
    EXPECT_TRUE(playing().isEmpty()) << "own and heard voices were not taken along";
    for (const Message& m : {first, second, third}) {
        EXPECT_TRUE(shown(m)->isRead);
        EXPECT_FALSE(cellOf(m)->isPlayingAnimation());
    }
    EXPECT_FALSE(cellOf(own)->isPlayingAnimation());
    EXPECT_FALSE(cellOf(heard)->isPlayingAnimation());
    EXPECT_EQ(screen->container()->currentCell(), nullptr);
}

// The voices that get tapped last 3 s and each tap spends about 0.4 s, so none can end by itself
// between steps: an empty player means it was stopped.
TEST_F(ChatVoiceTest, AHeardVoicePlaysAloneAndASecondTapOrAnotherVoiceStopsIt) {
    const Message heard = storeVoice(1, false, true, 3.0);
    const Message unheard = storeVoice(2, false, false, 3.0);
    const Message later = storeVoice(3, false, false);
    open(peer);

    tap(heard);
    EXPECT_EQ(playing(), heard->guid);
    // Voices 2 and 3 are unheard and come later, yet a run opens only from an unheard voice, so
    // the queue stays empty.
    EXPECT_EQ(RVAudioPlayer::sharedPlayer()->waitingCount(), 0) << "nothing unheard after it is queued";
    tap(heard);
    EXPECT_TRUE(playing().isEmpty());
    EXPECT_FALSE(cellOf(heard)->isPlayingAnimation());
    EXPECT_EQ(screen->container()->currentCell(), nullptr);

    tap(heard);
    // Tapped while the heard voice is still playing: the new voice must take over the player and
    // the old bubble must stop animating.
    tap(unheard);
    EXPECT_EQ(playing(), unheard->guid);
    EXPECT_FALSE(cellOf(heard)->isPlayingAnimation());
    EXPECT_TRUE(cellOf(unheard)->isPlayingAnimation());
    // The one waiting is voice 3, the only unheard voice after the tapped one.
    EXPECT_EQ(RVAudioPlayer::sharedPlayer()->waitingCount(), 1);

    // A long press on the voice that plays stops it before the menu opens.
    WQMessageOfVoiceCell* cell = cellOf(unheard);
    // The handler is called directly, so the selected row is set by hand first. No virtual time
    // passes, so the voice cannot have run out on its own.
    screen->setMenuControllerSelectedIndexPath(IndexPath::forRow(rowOf(unheard), 0));
    screen->cellGestureLongPressCell(cell, QRectF(cell->messageBackgroudView()->geometry()));
    processEvents();
    EXPECT_TRUE(playing().isEmpty());
    EXPECT_FALSE(cell->isPlayingAnimation());
    (void)later;
}

TEST_F(ChatVoiceTest, AVoiceScrolledAwayAndBackStopsAnimatingWhenItEnds) {
    for (int n = 1; n <= 19; ++n) {
        store(kPeer, n, false);
    }
    // Number 20 follows the 19 texts in msgid and time, which puts the voice last and leaves
    // enough rows above it to scroll it out of view.
    const Message voice = storeVoice(20, false, true, 3.0);
    open(peer);
    screen->cellGesturePlayVoiceOfMessageCell(cellOf(voice));
    ASSERT_EQ(playing(), voice->guid);
    UITableView* table = screen->messageTableView();
    table->scrollToRowAtIndexPath(IndexPath::forRow(0, 0), UITableViewScrollPosition::Top, false);
    processEvents();
    // Without this check the test could pass on the original cell and never cover a rebuilt one.
    ASSERT_EQ(table->cellForRowAtIndexPath(IndexPath::forRow(rowOf(voice), 0)), nullptr) << "off screen";
    WQMessageOfVoiceCell* rebuilt = cellOf(voice);
    ASSERT_NE(rebuilt, nullptr);
    // The new cell has to pick up the animation from what is playing, as it was not there when the
    // voice started.
    EXPECT_TRUE(rebuilt->isPlayingAnimation());
    untilThePlayerChanges();
    EXPECT_TRUE(playing().isEmpty());
    EXPECT_FALSE(rebuilt->isPlayingAnimation());
}

TEST_F(ChatVoiceTest, AnUnreadableVoiceNeitherPlaysNorAnimates) {
    const Message broken = storeVoice(1, false, true, 1.0, false);
    open(peer);
    // The file exists and has content, so the failure comes from decoding and not from a missing
    // file. The tap waits about 0.4 s, less than the stated 1 s, so an empty player cannot mean
    // that the voice already finished.
    tap(broken);
    EXPECT_TRUE(playing().isEmpty());
    EXPECT_FALSE(cellOf(broken)->isPlayingAnimation());
    EXPECT_EQ(screen->container()->currentCell(), nullptr);
}

TEST_F(ChatVoiceTest, AVoiceStillDownloadingIsFetchedNotPlayedAndItsRowTakesTheFile) {
    const Message voice = storeVoice(1, false, false);
    // Kept before the stored path is blanked, to be handed back later as the finished download.
    const QString file = voice->filepath();
    // The file has not arrived yet: the stored row points nowhere.
    RVMessageDBHelper::updateAudioMessageFilepath(QString(), voice->duration, voice->guid);
    RVMessageItem missing = *voice;
    missing.setFilepath(QString());
    open(peer);
    ASSERT_GE(rowOf(voice), 0);
    EXPECT_TRUE(shown(voice)->filepath().isEmpty());

    tap(voice);
    EXPECT_TRUE(playing().isEmpty());

    // A notice for a voice this chat does not show changes nothing.
    const QList<Message> before = screen->messageArray();
    // Same content under another guid, so a match on anything but the guid would wrongly touch the
    // row.
    auto stranger = std::make_shared<RVMessageItem>(*voice);
    stranger->guid = QStringLiteral("not-in-this-chat");
    NotificationCenter::defaultCenter().post(WQNotificationVoiceDownloadFinish,
                                             QVariant::fromValue(stranger));
    processEvents();
    // The list holds shared pointers, so this compares identity: the very same row objects must
    // still be there.
    EXPECT_EQ(screen->messageArray(), before);

    auto downloaded = std::make_shared<RVMessageItem>(missing);
    downloaded->setFilepath(file);
    downloaded->isRead = true; // the row's own read state wins
    NotificationCenter::defaultCenter().post(WQNotificationVoiceDownloadFinish,
                                             QVariant::fromValue(downloaded));
    processEvents();
    // Pointer identity again: the posted object itself replaces the row.
    EXPECT_EQ(shown(voice), downloaded);
    // The earlier tap played nothing and left the row unread, and that state overrides the true
    // set on the posted object.
    EXPECT_FALSE(downloaded->isRead);
    EXPECT_TRUE(cellOf(voice)->durationLabel()->isVisible());

    tap(voice);
    EXPECT_EQ(playing(), voice->guid);
}

// A voice tapped before its file is here, whose download the HTTP layer then stopped (larger
// than its message states or than any voice, stalled), says why once on the chat; one nobody
// tapped says nothing.
TEST_F(ChatVoiceTest, ATappedVoiceWhoseDownloadWasStoppedSaysSo) {
    // Both voices lose their stored path before the screen opens and differ only in being tapped,
    // so the tap alone decides whether a message appears.
    const Message tapped = storeVoice(1, false, false);
    const Message untapped = storeVoice(2, false, false);
    for (const Message& voice : {tapped, untapped}) {
        RVMessageDBHelper::updateAudioMessageFilepath(QString(), voice->duration, voice->guid);
    }
    const auto stopped = [](const Message& voice) {
        NotificationCenter::defaultCenter().post(
            WQNotificationVoiceDownloadStopped, QVariant::fromValue(voice),
            {{kVoiceDownloadStoppedCodeKey, RVNetworkErrorDownloadTooLarge}});
        processEvents();
    };
    // Joins both labels of the overlay; an empty string means that no overlay is up.
    const auto said = [this] {
        const ProgressHUD* hud = ProgressHUD::HUDForView(screen->view());
        return hud ? hud->label()->text() + hud->detailsLabel()->text() : QString();
    };
    for (const DeviceProfile& device : {DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()}) {
        DeviceProfile::setCurrent(device);
        // Null on the first pass, where delete does nothing. Afterwards the old window has to go
        // before open() overwrites the pointer; TearDown deletes the last one.
        delete window;
        open(peer);
        SCOPED_TRACE(device.hasBottomInset() ? "x" : "8");
        // Repeated for each device, because open() builds a new screen that knows nothing of the
        // earlier tap.
        tap(tapped);
        EXPECT_TRUE(playing().isEmpty());
        stopped(shown(untapped));
        EXPECT_EQ(said(), QString());

        stopped(shown(tapped));
        // A voice that states no size brought more than any voice can be.
        EXPECT_TRUE(said().contains(RVStoppedDownload::kTooLargeText)) << said().toStdString();
        settle(0.3); // the overlay's fade-in
        testing_support::saveScreenshot(window, QStringLiteral("chat_voice_download_stopped_") +
                                                    (device.hasBottomInset() ? "x" : "8"));
        // Long enough for the overlay to leave, so the check after the second notice cannot read
        // the first message again.
        settle(5);
        ASSERT_EQ(ProgressHUD::HUDForView(screen->view()), nullptr);
        // Said once for the tap that asked.
        stopped(shown(tapped));
        EXPECT_EQ(said(), QString());
    }
}

TEST_F(ChatVoiceTest, ThePlayModeSwitchFlipsTheSettingAndSaysWhichModeIsOn) {
    const Message voice = storeVoice(1, false, true);
    open(peer);
    struct Row {
        bool earpieceBefore;
        QString title;
        QString image;
    };
    // True means earpiece. Starting from false the switch turns the earpiece on and announces it;
    // starting from true it goes back to the speaker.
    const Row rows[] = {{false, WQChatVoicePlayback::kEarpieceTitle, WQChatVoicePlayback::kEarpieceImage},
                        {true, WQChatVoicePlayback::kSpeakerTitle, WQChatVoicePlayback::kSpeakerImage}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title.toStdString());
        // Set explicitly in each round, so that the result does not hang on the default or on the
        // previous round.
        UserDefaults::standard().setBool(RVUserDefaultsOfAudioPlayState, row.earpieceBefore);
        screen->operationChangeVoicePlayType();
        processEvents();
        EXPECT_EQ(UserDefaults::standard().boolForKey(RVUserDefaultsOfAudioPlayState), !row.earpieceBefore);
        RVVoicePlayModeRemindView* toast = RVVoicePlayModeRemindView::shownIn(screen->view());
        ASSERT_NE(toast, nullptr);
        EXPECT_EQ(toast->titleText(), row.title);
        EXPECT_EQ(toast->imageText(), row.image);
        testing_support::saveScreenshot(window, row.earpieceBefore
                                                    ? QStringLiteral("chat_voice_mode_speaker_x")
                                                    : QStringLiteral("chat_voice_mode_earpiece_x"));
        // The toast is checked at about 1.2 s and again at about 2.0 s, one on either side of its
        // 1.5 s life.
        settle(1.2);
        EXPECT_NE(RVVoicePlayModeRemindView::shownIn(screen->view()), nullptr);
        settle(0.8);
        EXPECT_EQ(RVVoicePlayModeRemindView::shownIn(screen->view()), nullptr) << "gone after 1.5 s";
    }
    (void)voice;
}

TEST_F(ChatVoiceTest, TheFirstConversionFromTheMenuWaitsForTheNoticeLaterOnesStartAtOnce) {
    const Message voice = storeVoice(1, true, true);
    const Message next = storeVoice(2, true, true);
    open(peer);
    // The menu operation takes no argument; the selected index path tells it which voice is meant.
    screen->setMenuControllerSelectedIndexPath(IndexPath::forRow(rowOf(voice), 0));
    screen->operationTranslateVoice();
    settle(0.4);
    auto* alert = qobject_cast<UIAlertController*>(window->topPresentedViewController());
    ASSERT_NE(alert, nullptr);
    // Collects all labels of the alert, so the check does not depend on which one carries the
    // notice.
    QStringList texts;
    for (const QLabel* label : alert->view()->findChildren<QLabel*>()) {
        texts.append(label->text());
    }
    EXPECT_TRUE(texts.join('|').contains(WQChatVoiceTranslation::kNoticeText))
        << texts.join('|').toStdString();
    ASSERT_EQ(alert->actions().size(), 1);
    EXPECT_EQ(alert->actions().at(0)->title(), QStringLiteral("我知道了"));
    EXPECT_FALSE(screen->isTranslating()) << "nothing converts before the notice is acknowledged";
    EXPECT_EQ(shown(voice)->voiceTranslateStatus, 0);
    testing_support::saveScreenshot(window, QStringLiteral("chat_voice_notice_x"));

    QAbstractButton* button = alert->buttonForAction(alert->actions().at(0).get());
    ASSERT_NE(button, nullptr);
    // Clicks the real button, so closing the alert, storing the key and starting the conversion
    // are all covered.
    QTest::mouseClick(button, Qt::LeftButton);
    settle(0.4);
    EXPECT_TRUE(screen->isTranslating());
    EXPECT_EQ(shown(voice)->voiceTranslateStatus, 1);
    EXPECT_TRUE(UserDefaults::standard().boolForKey(WQChatVoiceTranslation::kNoticeKey));

    // The notice key is now stored, so the same call for another voice must go ahead without an
    // alert.
    screen->setMenuControllerSelectedIndexPath(IndexPath::forRow(rowOf(next), 0));
    screen->operationTranslateVoice();
    settle(0.4);
    EXPECT_EQ(qobject_cast<UIAlertController*>(window->topPresentedViewController()), nullptr);
    EXPECT_EQ(shown(next)->voiceTranslateStatus, 1) << "queued behind the first, reported at once";
}

TEST_F(ChatVoiceTest, AVoiceWithTextShowsItAgainWithoutConverting) {
    Message voice = storeVoice(1, false, true);
    voice->voiceTranslateText = QStringLiteral("晚上一起吃饭");
    // Written to the store before open(), since the screen loads its own rows from there and would
    // not see a change made to this object alone.
    RVMessageDBHelper::updateVoiceTranslateText(*voice);
    open(peer);
    ASSERT_EQ(shown(voice)->voiceTranslateText, QStringLiteral("晚上一起吃饭"));
    screen->setMenuControllerSelectedIndexPath(IndexPath::forRow(rowOf(voice), 0));
    screen->beginTranslateVoiceWithMessage(shown(voice));
    processEvents();
    EXPECT_EQ(shown(voice)->voiceTranslateStatus, 2);
    // No manager was created, which shows that the stored text was used and no conversion began.
    EXPECT_EQ(screen->voiceTranslation()->voiceTranslateManager(), nullptr);
    EXPECT_EQ(cellOf(voice)->translateLabelIfMade() ? cellOf(voice)->translateLabelIfMade()->text()
                                                    : QString(),
              QStringLiteral("晚上一起吃饭"));
    // In the conversation too the text is read once, by the button that opens it in the player.
    settle(0.4);
    const QStringList found = testing_support::elementsCarrying(window, QStringLiteral("晚上一起吃饭"));
    // Exactly one element may carry the text; a second one would have it read aloud twice.
    EXPECT_EQ(found, QStringList{QStringLiteral("Button '晚上一起吃饭'")}) << found.join(" | ").toStdString();
}

TEST_F(ChatVoiceTest, LeavingTheConversationStopsThePlayingAndTheConversion) {
    // Lasts 5 s, while the tap and the later settle() use about 1 s, so the silence at the end
    // comes from leaving and not from the voice running out.
    const Message playingVoice = storeVoice(1, false, true, 5.0);
    const Message converting = storeVoice(2, true, true);
    open(peer);
    tap(playingVoice);
    ASSERT_EQ(playing(), playingVoice->guid);
    // Held across the switch, because once the other conversation is open shown() can no longer
    // find this row.
    const Message row = shown(converting);
    screen->setMenuControllerSelectedIndexPath(IndexPath::forRow(rowOf(converting), 0));
    // Called directly, which starts the conversion without going through the notice.
    screen->beginTranslateVoiceWithMessage(row);
    ASSERT_EQ(row->voiceTranslateStatus, 1);
    ASSERT_TRUE(screen->isTranslating());

    screen->configCurrentChatViewController(other, 1);
    settle();
    EXPECT_TRUE(playing().isEmpty());
    EXPECT_FALSE(screen->isTranslating());
    EXPECT_EQ(row->voiceTranslateStatus, 0) << "a dropped conversion leaves no state";
    EXPECT_EQ(screen->voiceTranslation()->voiceTranslateManager(), nullptr);
}

// A voice playing and each speech-to-text state as the queue reports it, on both devices.
TEST_F(ChatVoiceTest, ScreenshotsOfPlayingAndEachSpeechStateOnBothDevices) {
    // The first two fields are the report fed in; `state` and `panel` are what the row and its
    // cell must then show.
    struct Step {
        int status;
        QString text;
        qint64 state;
        QString panel;
    };
    // A finished report splits on its text: with text the state is 2, without it 3. A failed
    // report gives 4, whose panel offers a retry.
    const Step steps[] = {
        {RVVoiceTranslateManager::kStarted, {}, 1, {}},
        {RVVoiceTranslateManager::kDone, QStringLiteral("今天下午三点开会"), 2, QStringLiteral("转换成功")},
        {RVVoiceTranslateManager::kDone, {}, 3, QStringLiteral("转换失败")},
        {RVVoiceTranslateManager::kFailed, {}, 4, QStringLiteral("点击重试")}};
    QList<Message> voices;
    // Voices 1 to 4 each take one step of the table, with 2 and 4 being the user's own. Voice 5 is
    // played instead, and its 5 s outlast the checks and screenshots that follow.
    for (int n = 1; n <= 5; ++n) {
        voices.append(storeVoice(n, n % 2 == 0, true, n));
    }
    for (const DeviceProfile& device : {DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()}) {
        DeviceProfile::setCurrent(device);
        delete window;
        open(peer);
        const QString suffix = device.hasBottomInset() ? QStringLiteral("x") : QStringLiteral("8");
        for (int i = 0; i < 4; ++i) {
            auto item = RVAudioItem::factoryAudioWithMessage(*shown(voices.at(i)));
            item->translateText = steps[i].text;
            // Hands the report straight to the screen's translation part, as the queue would, so
            // no recogniser is needed.
            screen->voiceTranslation()->aotoTranslateVoiceWithStatus(steps[i].status, item, false);
        }
        tap(voices.at(4));
        settle(0.3);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(shown(voices.at(i))->voiceTranslateStatus, steps[i].state);
            WQMessageOfVoiceCell* cell = cellOf(voices.at(i));
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->translateStateText(), steps[i].panel);
            // The indicator belongs to the running state only; in the others it must not exist at
            // all.
            EXPECT_EQ(cell->translateIndicatorViewIfMade() != nullptr, steps[i].state == 1);
        }
        // Only a finished text is kept.
        EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid(voices.at(1)->guid)->voiceTranslateText,
                  QStringLiteral("今天下午三点开会"));
        EXPECT_TRUE(cellOf(voices.at(4))->isPlayingAnimation());
        EXPECT_EQ(UIAccessibilityAudit::report(window), QString());
        screen->messageTableView()->scrollToRowAtIndexPath(IndexPath::forRow(rowOf(voices.at(0)), 0),
                                                           UITableViewScrollPosition::Top, false);
        settle(0.2);
        testing_support::saveScreenshot(window, QStringLiteral("chat_voice_states_top_") + suffix);
        screen->messageTableView()->scrollToRowAtIndexPath(IndexPath::forRow(rowOf(voices.at(4)), 0),
                                                           UITableViewScrollPosition::Bottom, false);
        settle(0.2);
        testing_support::saveScreenshot(window, QStringLiteral("chat_voice_states_bottom_") + suffix);
        // The player outlives the window, so voice 5 is stopped before the next pass deletes this
        // screen and taps the same voice on a new one.
        RVAudioPlayer::stopAudio();
    }
}

// Needs no store or window, as revealLimit() works from its arguments alone.
TEST(ChatVoiceReveal, AConvertedBubbleScrollsOnlyWhenItEndsBelowTheInputBar) {
    struct Row {
        double height;
        bool bottomInset;
        bool topMenu;
        double limit;
    };
    // In these rows the top menu lowers the limit by 40 (550 to 510, 637 to 597). Without the
    // menu, the limit lies 117 above the bottom of the 667 screen and 175 above that of the 812
    // screen with its bottom inset.
    const Row rows[] = {
        {667, false, false, 550}, {667, false, true, 510}, {812, true, false, 637}, {812, true, true, 597}};
    for (const Row& row : rows) {
        EXPECT_EQ(WQChatVoiceTranslation::revealLimit(row.height, row.bottomInset, row.topMenu), row.limit)
            << row.height << " " << row.bottomInset << " " << row.topMenu;
    }
}
