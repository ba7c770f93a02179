// The chat's side of voice messages: the recording hand-off to the conversation, and which
// messages are played or converted together.
#include "AppState.h"
#include "AudioSession.h"
#include "Clock.h"
#include "RVChatVoiceLists.h"
#include "RVChatVoiceRecording.h"
#include "RVContactItem.h"
#include "RVMessageItem.h"
#include "RVSignedInUser.h"
#include "RVVoiceRecorder.h"
#include "RVVoiceRecorderView.h"
#include "SystemSound.h"
#include "VoiceTestSupport.h"

#include "TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

using Message = std::shared_ptr<RVMessageItem>;

// Builds a chat row from the fields that the list selection is tested with. Voice rows use msgType
// 5, and time rows are marked by category 1 and not by their type.
Message row(const QString& guid, quint64 msgType, bool mine, bool read, quint64 category = 0) {
    auto message = std::make_shared<RVMessageItem>();
    message->guid = guid;
    message->msgType = msgType;
    message->isMyMsg = mine;
    message->isRead = read;
    message->storedCategoryType = category;
    return message;
}

// Reduces the items to their guids, so that a failure prints readable names and the order is
// compared as well.
QStringList guids(const QList<std::shared_ptr<RVAudioItem>>& items) {
    QStringList list;
    for (const auto& item : items) {
        list.append(item->guid);
    }
    return list;
}

// Joins a real recorder panel to the hand-off and notes what the hand-off tells the conversation:
// inserted, ended or withdrawn. Member order matters: the temporary home and the virtual time are
// set up before the objects that use them, and the panel is destroyed before the hand-off
// installed on it.
class ChatVoiceRecording : public ::testing::Test {
protected:
    void SetUp() override {
        RVSignedInUser::setUid(10001);
        contact->groupId = 20001;
        panel.resize(375, 240);
        handOff.installOn(&panel);
        // The played sounds are kept globally, so those of an earlier test have to go before the
        // exact list is compared.
        SystemSound::clearPlayed();
    }
    void TearDown() override { RVSignedInUser::setUid(0); }
    // Presses, waits until recording runs, and releases after the given virtual time. For 3.0 the
    // clock moves 0.15 and then 2.85. The time must be at least 0.15, or the second step would be
    // negative. A failed ASSERT in here leaves only this helper, not the test that called it.
    void hold(double seconds) {
        finger.press(panel.recordView(), QRectF(panel.recordView()->rect()).center());
        Clock::advance(0.15);
        // Recording does not start within the clock step itself, so events are processed until the
        // recorder reports it.
        ASSERT_TRUE(waitFor([&] {
            processEvents();
            return panel.voiceRecorder()->recorderStatus() == RVVoiceRecorder::Status::Recording;
        }));
        Clock::advance(seconds - 0.15);
        finger.releaseHere();
        processEvents();
    }

    TempHome home;
    VirtualTimeScope time;
    std::shared_ptr<RVContactItem> contact = std::make_shared<RVContactItem>();
    QList<Message> inserted, ended, withdrawn;
    // The callbacks capture the fixture and read its members when they are called, so a test sees
    // each message as soon as it is handed over. The touch callback is left empty because these
    // tests do not need it.
    RVChatVoiceRecording handOff{
        {.chatUser = [this] { return contact; },
         .insertOneDataMessage = [this](const Message& m) { inserted.append(m); },
         .didEndRecordingVoice = [this](const Message& m) { ended.append(m); },
         .didCancelRecordingVoice = [this](const Message& m) { withdrawn.append(m); },
         .didUserTouchScreenForReCountTime = {}}};
    RVVoiceRecorderView panel;
    Finger finger;
};

} // namespace

// One message object goes through the whole recording: it is inserted as a placeholder and then
// filled in with duration and file. A row that already shows it can therefore stay in place.
TEST_F(ChatVoiceRecording, AFinishedRecordingTurnsThePlaceholderIntoTheSentMessage) {
    hold(3.0);
    ASSERT_EQ(inserted.size(), 1);
    ASSERT_EQ(ended.size(), 1);
    EXPECT_EQ(ended.first(), inserted.first()); // the same message object
    const Message& sent = ended.first();
    EXPECT_EQ(sent->msgType, 5u);
    EXPECT_EQ(sent->audioStatus, 0u);
    EXPECT_EQ(sent->duration, 3.0);
    EXPECT_TRUE(QFile::exists(sent->filepath()));
    EXPECT_TRUE(withdrawn.isEmpty());
    EXPECT_FALSE(handOff.isRecordingVoice());
    EXPECT_FALSE(AppState::shared().idleTimerDisabled());
    // Checked first, because a sound id of 0 would mean that there is no sound whose playing could
    // be confirmed.
    ASSERT_NE(handOff.sendSound(), 0u);
    EXPECT_EQ(SystemSound::played(), QList<SystemSound::SoundId>{handOff.sendSound()});

    panel.cancelRecordVoice(); // nothing runs: the sent message is never withdrawn
    EXPECT_TRUE(withdrawn.isEmpty());
}

TEST_F(ChatVoiceRecording, AQuickReleaseMakesNoPlaceholderAndACancelWithdrawsIt) {
    hold(0.3);
    EXPECT_TRUE(inserted.isEmpty());
    EXPECT_TRUE(ended.isEmpty());
    EXPECT_TRUE(withdrawn.isEmpty());

    // hold() would release the finger at its end. The press is written out here because the cancel
    // has to come while the finger is still down.
    finger.press(panel.recordView(), QRectF(panel.recordView()->rect()).center());
    Clock::advance(0.15);
    ASSERT_TRUE(waitFor([&] {
        processEvents();
        return handOff.isRecordingVoice();
    }));
    EXPECT_TRUE(AppState::shared().idleTimerDisabled());
    Clock::advance(1.0);
    ASSERT_EQ(inserted.size(), 1);
    // The cancel comes before the release, so the release that follows finds no recording to
    // finish and the message is withdrawn once.
    panel.cancelRecordVoice();
    finger.releaseHere();
    processEvents();
    ASSERT_EQ(withdrawn.size(), 1);
    EXPECT_EQ(withdrawn.first(), inserted.first());
    EXPECT_FALSE(AppState::shared().idleTimerDisabled());
}

// Playing from u3 takes the unheard received voices down to the end and skips the time row, the
// text, the own voice o8 and the heard h10. Converting is stricter: from u3 it passes over the
// time row t4 and stops at text6, and from u7 it stops at o8. Neither looks back to u1, and an
// unknown guid gives an empty list.
TEST(ChatVoiceLists, PlayAndConvertTakeTheRightNeighbours) {
    // Rows as the chat shows them: a time row, voices received unheard (u), heard (h), own (o).
    const QList<Message> rows{
        row("t0", 0, false, true, 1),  row("u1", 5, false, false),   row("x2", 0, false, true),
        row("u3", 5, false, false),    row("t4", 0, false, true, 1), row("u5", 5, false, false),
        row("text6", 0, false, false), row("u7", 5, false, false),   row("o8", 5, true, false),
        row("u9", 5, false, false),    row("h10", 5, false, true),   row("u11", 5, false, false)};
    EXPECT_EQ(guids(RVChatVoiceLists::playListFrom(rows, "u3")),
              (QStringList{"u3", "u5", "u7", "u9", "u11"}));
    EXPECT_EQ(guids(RVChatVoiceLists::playListFrom(rows, "u11")), QStringList{"u11"});
    EXPECT_EQ(guids(RVChatVoiceLists::translateListFrom(rows, "u3")), (QStringList{"u3", "u5"}));
    EXPECT_EQ(guids(RVChatVoiceLists::translateListFrom(rows, "u7")), QStringList{"u7"});
    EXPECT_EQ(guids(RVChatVoiceLists::translateListFrom(rows, "missing")), QStringList{});

    struct Case {
        int status;
        const char* text;
        qint64 state;
    };
    // Only status 1 depends on the text: with words it gives state 2, without them 3. Statuses 0,
    // 2 and 3 are tried with an empty text and give 1, 0 and 4.
    for (const Case& c :
         {Case{0, "", 1}, Case{1, "你好", 2}, Case{1, "", 3}, Case{2, "", 0}, Case{3, "", 4}}) {
        EXPECT_EQ(RVChatVoiceLists::translateStateFor(c.status, QString::fromUtf8(c.text)), c.state)
            << c.status;
    }
}
