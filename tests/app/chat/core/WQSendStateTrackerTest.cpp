/*
 * Drives a send-state tracker with the callbacks of a sender and checks three results: the chat
 * rows, what the screen is told, and the status in the store. The fixture gives the tracker the
 * address of m_rows and hooks that append short strings to m_changes, so a test compares one list
 * to see what was told and in what order. Some tests call the tracker's callbacks by hand; others
 * go through m_manager, which has the tracker as an observer. A test fills m_rows first when a
 * callback should find its message on screen.
 */
#include "WQSendStateTracker.h"
#include "SendTestFixture.h"

namespace {

// The ids start at 77 and 88 so that a callback that writes 0, 901 or 902 visibly changes them.
std::shared_ptr<RVMessageItem> row(const QString& guid, quint64 status = 3) {
    auto message = std::make_shared<RVMessageItem>();
    message->guid = guid;
    message->status = status;
    message->msgid = 77;
    message->recordId = 88;
    return message;
}

} // namespace

class SendStateTest : public SendTest {
protected:
    void SetUp() override {
        SendTest::SetUp();
        m_tracker = std::make_unique<WQSendStateTracker>(
            &m_rows,
            WQSendStateTracker::Hooks{[this](int index, bool full) {
                                          // A row change reads "2", or "2*" when the whole row is
                                          // to be redrawn. Begin-sending with a last argument of
                                          // false gives the starred form.
                                          m_changes << QStringLiteral("%1%2").arg(index).arg(full ? "*" : "");
                                      },
                                      [this](int index, double progress) {
                                          m_changes << QStringLiteral("%1@%2").arg(index).arg(progress);
                                      },
                                      [this] { m_changes << QStringLiteral("reload"); },
                                      [this](const QString& reason) { m_changes << reason; },
                                      [this](int index, bool sent) {
                                          m_changes << QStringLiteral("%1 %2").arg(index).arg(
                                              sent ? "went" : "failed again");
                                      }});
        m_tracker->setCurrentChatId(kPeer);
        m_manager->addSendObserver(m_tracker.get());
    }

    // Declared before m_tracker, so it is destroyed after it: the tracker holds this list's
    // address. Tests assign new contents to the list and the address stays good.
    WQSendStateTracker::Rows m_rows;
    QStringList m_changes;
    std::unique_ptr<WQSendStateTracker> m_tracker;
};

TEST_F(SendStateTest, CallbacksWriteTheNewestRowWithTheGuid) {
    // "a" stands at 0 and 2, so a match must pick index 2. The last row has an empty guid, which
    // gives the empty-guid check at the end something to match by mistake.
    m_rows = {row("a"), row("b"), row("a"), row("")};
    // The cases run in order on the same rows. Row 2 goes from status 3 to 2 with its msgid
    // cleared from 77 to 0, then to status 0 with msgid 901.
    const struct {
        std::function<void()> callback;
        int row;
        quint64 status;
        qint64 msgid;
        QString change;
    } cases[] = {
        {[this] { m_tracker->sendMessageBeginSending("a", 0, true); }, 2, 2, 0, "2"},
        {[this] { m_tracker->sendMessageBeginSending("b", 0, false); }, 1, 2, 0, "1*"},
        {[this] { m_tracker->sendMessageFinishWithGuid("a", 901, 902, 0); }, 2, 0, 901, "2"},
        {[this] { m_tracker->sendMessageFailWithGuid("b", 0); }, 1, 1, 0, "1"},
    };
    for (const auto& c : cases) {
        m_changes.clear();
        c.callback();
        EXPECT_EQ(m_changes, QStringList{c.change});
        EXPECT_EQ(m_rows[c.row]->status, c.status) << c.change.toStdString();
        EXPECT_EQ(m_rows[c.row]->msgid, c.msgid) << c.change.toStdString();
    }
    EXPECT_EQ(m_rows[2]->recordId, 902);
    EXPECT_EQ(m_rows[0]->status, 3u); // the older row with the same guid is left alone

    m_changes.clear();
    m_tracker->sendMessageUploadingFileProgress(0.25, "a", 0);
    EXPECT_EQ(m_changes, QStringList{"2@0.25"});
    m_tracker->sendMessageFailWithGuid("", 0);
    EXPECT_EQ(m_changes.size(), 1); // an empty guid never matches
}

TEST_F(SendStateTest, MessagesOffScreenReloadTheFirstPageOnlyForTheOpenConversation) {
    // m_rows is empty in this test, so the guid is not found on screen and the stored message's
    // conversation decides whether to reload.
    const auto mine = text("in this chat, not on screen");
    m_tracker->sendMessageFinishWithGuid(mine->guid, 5, 6, 0);
    EXPECT_EQ(m_changes, QStringList{"reload"});

    m_changes.clear();
    m_tracker->setCurrentChatId(12345);
    m_tracker->sendMessageFinishWithGuid(mine->guid, 5, 6, 0);
    // Silent for another reason than the line before: this guid has no stored message, so there is
    // no conversation to compare with the open one.
    m_tracker->sendMessageFinishWithGuid("not-stored", 5, 6, 0);
    EXPECT_TRUE(m_changes.isEmpty());
}

TEST_F(SendStateTest, ResendQueuesAgainUnlessTheFileIsGone) {
    const auto failedText = text("again");
    RVMessageDBHelper::updateMessageStatus(RVMessageStatus::Failed, failedText->guid);
    m_rows = {failedText};
    EXPECT_EQ(m_tracker->resendMessage(*m_manager, failedText), WQSendStateTracker::ResendResult::Resent);
    EXPECT_EQ(m_transport->sent.back().value("pro_msg_id"), failedText->guid);
    // Only the first change is checked, since the send itself may report more after it.
    EXPECT_EQ(m_changes.first(), "0"); // shown queued first
    EXPECT_NE(storedStatus(failedText), 1u);

    auto lost = fileMessage(3, "lost.jpg");
    QFile::remove(lost->filepath());
    // With the file removed and the path cleared, the identifier is all that is left to find the
    // picture by, and it leads nowhere.
    lost->setFilepath({});
    lost->localIdentifier = "asset-that-is-gone";
    // The text resent above already counts here, so the check compares with this number and not
    // with zero.
    const size_t sentBefore = m_transport->sent.size();
    EXPECT_EQ(m_tracker->resendMessage(*m_manager, lost), WQSendStateTracker::ResendResult::FileDeleted);
    EXPECT_EQ(m_transport->sent.size(), sentBefore);
    EXPECT_TRUE(m_transport->uploads.empty());

    auto noGuid = row("");
    EXPECT_EQ(m_tracker->resendMessage(*m_manager, noGuid), WQSendStateTracker::ResendResult::Ignored);
}

// What became of a resend is told once, after its row shows it; a first send tells nothing.
TEST_F(SendStateTest, AResendsOutcomeIsToldOnceAfterItsRowShowsIt) {
    const auto went = text("goes now");
    const auto failedAgain = text("fails again");
    const auto firstSend = text("first send");
    m_rows = {went, failedAgain, firstSend};
    // Only these two go through resendMessage, which is what makes the tracker owe an outcome for
    // them. firstSend is on screen too but was not resent.
    for (const auto& failed : {went, failedAgain}) {
        RVMessageDBHelper::updateMessageStatus(RVMessageStatus::Failed, failed->guid);
        ASSERT_EQ(m_tracker->resendMessage(*m_manager, failed), WQSendStateTracker::ResendResult::Resent);
    }
    m_changes.clear();
    m_tracker->sendMessageBeginSending(went->guid, 0, false);
    m_tracker->sendMessageFinishWithGuid(went->guid, 5, 6, 0);
    m_tracker->sendMessageFailWithGuid(failedAgain->guid, 0);
    m_tracker->sendMessageFinishWithGuid(firstSend->guid, 7, 8, 0);
    m_tracker->sendMessageFinishWithGuid(went->guid, 5, 6, 0);
    // Begin gives "0*". The first finish gives "0" and then "0 went", the failure "1" and then "1
    // failed again". firstSend gives a bare "2", and the repeated finish a bare "0", because the
    // outcome of that resend was already told.
    EXPECT_EQ(m_changes, (QStringList{"0*", "0", "0 went", "1", "1 failed again", "2", "0"}));
}

// A file can be stopped until it has its address: its upload stops and it is marked failed.
TEST_F(SendStateTest, AFileCanBeCancelledWhileItGoesUp) {
    const auto file = fileMessage(6, "big.iso");
    m_manager->sendMessage(file, 1);
    // Uploads start in the background, so without this wait there might be no task yet to report
    // progress on or to cancel.
    ASSERT_TRUE(waitForUploads(1));
    m_transport->reportProgress(0.3);
    // m_rows is empty here, so the tracker has no row to mark as sending; the test sets the status
    // that begin-sending would write.
    file->status = 2;
    EXPECT_TRUE(m_tracker->cancelMessage(*m_manager, file));
    EXPECT_EQ(m_transport->cancelledUploads, QStringList{m_transport->uploads.back().taskId});
    EXPECT_EQ(storedStatus(file), 1u);
    EXPECT_EQ(m_manager->uploadLineCount(), 0u);

    auto uploaded = fileMessage(6, "done.pdf");
    // Same kind and status as the file above. The address alone makes the cancel refused.
    uploaded->fileurl = QStringLiteral("http://files.test/done.pdf");
    uploaded->status = 2;
    EXPECT_FALSE(m_tracker->cancelMessage(*m_manager, uploaded));
}

TEST_F(SendStateTest, CancelAppliesOnlyToVideosNotYetSent) {
    const auto first = fileMessage(8, "first.mp4");
    const auto queued = fileMessage(8, "queued.mp4");
    m_manager->sendMessage(first, 1);
    m_manager->sendMessage(queued, 1);
    // Status 3 can be cancelled as well as status 2. Taking this one out leaves the first video in
    // the line, hence the count of 1 below.
    queued->status = 3;
    EXPECT_TRUE(m_tracker->cancelMessage(*m_manager, queued));
    EXPECT_EQ(storedStatus(queued), 1u);
    EXPECT_EQ(m_manager->uploadLineCount(), 1u);

    auto sent = fileMessage(8, "sent.mp4");
    // Status 0 is what a finished send writes, so there is nothing left to cancel.
    sent->status = 0;
    EXPECT_FALSE(m_tracker->cancelMessage(*m_manager, sent));
    EXPECT_FALSE(m_tracker->cancelMessage(*m_manager, text("words")));
}
