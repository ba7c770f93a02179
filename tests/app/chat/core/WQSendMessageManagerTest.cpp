/*
 * Exercises the send manager's two lines, one for requests and one for uploads, against a scripted
 * transport that answers only when a test tells it to. A message enters by sendMessage, is
 * uploaded first if it has a file without an address, and then leaves as a request whose outcome
 * goes to the store, the conversation row and the observers. The next message starts as soon as
 * the head is finished, failed or cancelled, so many checks follow an answer directly, without
 * running the event loop. In the stored status 0 is sent, 1 failed, 2 sending and 3 queued.
 * Further fixtures put the file on a mount that stops answering or answers slowly, and must let go
 * of that mount before the base class tears down.
 */
#include "SendTestFixture.h"

#include "WQSendMessageNotifications.h"

#include "BoundedFileRead.h"
#include "Clock.h"
#include "NotificationCenter.h"
#include "RVChatListDBHelper.h"
#include "RVChatListItem.h"
#include "RVFileManagerHelper.h"
#include "StalledMount.h"
#include "UserSession.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <cstdlib>

namespace {

// The request carries its content as JSON text. Text that does not parse gives an empty object, so
// the comparisons that follow fail instead of crashing.
QJsonObject contentOf(const QVariantMap& paramer) {
    return QJsonDocument::fromJson(paramer.value("content").toString().toUtf8()).object();
}

} // namespace

TEST_F(SendTest, TextQueuedAfterAPictureWaitsForItsUploadAndSend) {
    // The counter is fed by the notification centre and not by the delegate, so the test covers
    // both ways in which a sent message is announced.
    QObject observer;
    int sentNotifications = 0;
    NotificationCenter::defaultCenter().addObserver(RVMessageCenterDidSendMessageCallback, &observer,
                                                    [&](const Notification&) { ++sentNotifications; });
    const auto picture = fileMessage(3, "IMG_0001.JPG");
    const auto after = text("after the picture");
    m_manager->sendMessage(picture, 1);
    m_manager->sendMessage(after, 1);

    // The text needs no upload, yet it must not overtake the picture that was queued before it.
    EXPECT_TRUE(m_transport->sent.empty());
    ASSERT_TRUE(waitForUploads(1));
    EXPECT_EQ(storedStatus(picture), 2u);
    EXPECT_EQ(storedStatus(after), 3u);
    // Each message queued behind a head that waits for its upload takes the head up again.
    EXPECT_EQ(m_delegate.events, (QStringList{"begin " + picture->guid + " uploading",
                                              "begin " + picture->guid + " uploading"}));

    m_transport->reportProgress(0.5);
    EXPECT_EQ(m_manager->uploadGuid(), picture->guid);
    m_transport->reportProgress(1.0);
    // Progress is capped at 0.99 until the server has answered: all bytes being out does not yet
    // mean that the file has an address.
    EXPECT_DOUBLE_EQ(m_manager->uploadPercent(), 0.99);
    m_transport->finishUpload(100, {"http://files.test/p.jpg"});
    EXPECT_TRUE(m_manager->uploadGuid().isNull());
    EXPECT_EQ(m_manager->uploadPercent(), 0.0);
    // Two reports and the end of the upload leave three entries, and the report of 1.0 appears as
    // 0.99.
    EXPECT_EQ(m_delegate.progressEvents,
              (QStringList{picture->guid + " 0.5", picture->guid + " 0.99", picture->guid + " 0.99"}));

    ASSERT_EQ(m_transport->sent.size(), 1u);
    EXPECT_EQ(m_transport->sent[0].value("pro_msg_id"), picture->guid);
    // The request holds just srcid, pro_msg_id and content; everything that depends on the message
    // type is inside content.
    EXPECT_EQ(m_transport->sent[0].size(), 3);
    EXPECT_EQ(m_transport->sent[0].value("srcid"), QString::number(kPeer));
    const QJsonObject pictureContent = contentOf(m_transport->sent[0]);
    EXPECT_EQ(pictureContent.value("type"), "3");
    EXPECT_EQ(pictureContent.value("url"), "http://files.test/p.jpg");
    EXPECT_EQ(pictureContent.value("width"), "640");
    // The address is stored before the request is answered, so it is not lost if the send itself
    // then fails.
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid(picture->guid)->fileurl, "http://files.test/p.jpg");

    // The arguments are the msgid, the server's time and the record id, each of which is looked up
    // in the stored row below.
    m_transport->succeed(1001, 1'700'000'100, 7001);
    // The text's request leaves while the picture's answer is being handled, so no events have to
    // be processed in between.
    ASSERT_EQ(m_transport->sent.size(), 2u);
    EXPECT_EQ(contentOf(m_transport->sent[1]),
              (QJsonObject{{"type", "0"}, {"content", "after the picture"}}));

    m_transport->succeed(1002, 1'700'000'101);
    const auto storedPicture = RVMessageDBHelper::selectMessageWithGuid(picture->guid);
    EXPECT_EQ(storedPicture->status, 0u);
    EXPECT_EQ(storedPicture->msgid, 1001);
    EXPECT_EQ(storedPicture->recordId, 7001);
    EXPECT_EQ(storedPicture->msgTime, 1'700'000'100);
    EXPECT_EQ(storedStatus(after), 0u);
    const auto row = RVChatListDBHelper::selectChatListItemWithContactId(kPeer);
    ASSERT_TRUE(row);
    // The conversation row follows the newest message, so it ends with the text's guid and msgid
    // and not the picture's.
    EXPECT_EQ(row->guid, after->guid);
    EXPECT_EQ(row->msgStatus, 0u);
    EXPECT_EQ(row->msgid, 1002);
    // Skips the two "uploading" entries that were checked above.
    EXPECT_EQ(m_delegate.events.mid(2),
              (QStringList{"begin " + picture->guid, "finish " + picture->guid + " 1001",
                           "begin " + after->guid, "finish " + after->guid + " 1002"}));
    // The notifications are counted only after the event loop has run, one for each message sent.
    testing_support::processEvents();
    EXPECT_EQ(sentNotifications, 2);
    EXPECT_EQ(m_manager->sendLineCount(), 0u);
}

// The request names the conversation the message was written in, whichever chat that is.
TEST_F(SendTest, TheRequestNamesTheConversationOfTheMessage) {
    // The message is made for a contact of its own instead of the fixture's, so srcid has to come
    // from the message.
    RVContactItem fellow;
    fellow.contactId = 10002;
    fellow.groupId = 10002;
    const auto inChat = RVMessageFactory::factoryAndInsertMessageWithMsgType(
        0, fellow, QStringLiteral("你好"), {}, {}, 0, 0, 0, {}, false, {});
    m_manager->sendMessage(inChat, 1);
    ASSERT_EQ(m_transport->pendingRequests.size(), 1u);
    // A reference into the pending request, valid only as long as that request has not been
    // answered.
    const QVariantMap& paramer = m_transport->pendingRequests.front().paramer;
    EXPECT_EQ(paramer.value("srcid"), QStringLiteral("10002"));
    EXPECT_EQ(paramer.value("pro_msg_id"), inChat->guid);
}

TEST_F(SendTest, SixFailedRequestsLeaveTheMessageFailedAndAResendGoesThrough) {
    const auto message = text("hello");
    const auto next = text("next");
    m_manager->sendMessage(message, 1);
    m_manager->sendMessage(next, 1);
    for (int attempt = 0; attempt < 6; ++attempt) {
        // Each failure sends the same message again at once, so exactly one request is pending at
        // every turn and the next message stays behind it.
        ASSERT_EQ(m_transport->pendingRequests.size(), 1u);
        EXPECT_EQ(m_transport->pendingRequests.front().paramer.value("pro_msg_id"), message->guid);
        m_transport->failRequest();
    }
    EXPECT_EQ(m_transport->sent.size(), 7u); // six attempts, then the next message
    EXPECT_EQ(m_transport->sent.back().value("pro_msg_id"), next->guid);
    m_transport->succeed(2002);
    EXPECT_EQ(storedStatus(message), 1u);
    EXPECT_TRUE(m_delegate.events.contains("fail " + message->guid));

    // The chat screen's resend: stored as queued again, then handed over once more.
    RVMessageDBHelper::updateMessageStatus(RVMessageStatus::Queued, message->guid);
    m_manager->sendMessage(message, 1);
    // The resend keeps the guid of the first try, so the server and the store see the same message
    // and not a second one.
    EXPECT_EQ(m_transport->sent.back().value("pro_msg_id"), message->guid);
    m_transport->succeed(2003);
    EXPECT_EQ(storedStatus(message), 0u);
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid(message->guid)->msgid, 2003);
}

// A message the server refuses to the end fails with the server's words, told once just before
// the failure; one that fails on the way (the link's own failures) is told no reason.
TEST_F(SendTest, ARefusedMessageIsToldItsReasonOnceAndALostOneNone) {
    const QString why = QStringLiteral("对方不是您的联系人，无法发送消息");
    const auto refused = text("hello");
    const auto lost = text("again");
    m_manager->sendMessage(refused, 1);
    m_manager->sendMessage(lost, 1);
    // Six refusals use up the first message's attempts; the six failures after them therefore
    // belong to the second message.
    for (int attempt = 0; attempt < 6; ++attempt) {
        ASSERT_EQ(m_transport->pendingRequests.size(), 1u);
        m_transport->refuseRequest(why);
    }
    for (int attempt = 0; attempt < 6; ++attempt) {
        ASSERT_EQ(m_transport->pendingRequests.size(), 1u);
        m_transport->failRequest();
    }
    testing_support::processEvents();
    EXPECT_EQ(storedStatus(refused), 1u);
    EXPECT_EQ(storedStatus(lost), 1u);
    // Joining the filtered entries checks two things at once: there is a single "refused" entry,
    // and it names the refused message, not the lost one.
    EXPECT_EQ(m_delegate.events.filter("refused ").join('|'), "refused " + refused->guid + " " + why);
    const qsizetype told = m_delegate.events.indexOf("refused " + refused->guid + " " + why);
    // The reason has to come directly before the failure, so that a screen already has the words
    // when it shows the message as failed.
    EXPECT_EQ(m_delegate.events.value(told + 1), "fail " + refused->guid);
    EXPECT_TRUE(m_delegate.events.contains("fail " + lost->guid));
}

// A burst in which one message fails among sent ones: every outcome lands on its own message and
// on the conversation row, and each callback comes when the store already holds what it tells.
TEST_F(SendTest, ABurstStoresEachOutcomeOnItsOwnMessageBeforeTellingIt) {
    // Each callback records the event and then reads the row back at that moment. A guid is noted
    // when the store does not yet hold what the callback tells.
    struct CheckingDelegate : RecordingDelegate {
        QStringList unstoredWhenTold;
        void sendMessageBeginSending(const QString& guid, int index, bool isUploading) override {
            RecordingDelegate::sendMessageBeginSending(guid, index, isUploading);
            const auto stored = RVMessageDBHelper::selectMessageWithGuid(guid);
            // Stored as sending, or already as what came of it.
            if (!stored || stored->status == 3) {
                unstoredWhenTold << guid;
            }
        }
        void sendMessageFinishWithGuid(const QString& guid, qint64 msgid, qint64 recordId,
                                       int index) override {
            RecordingDelegate::sendMessageFinishWithGuid(guid, msgid, recordId, index);
            // A finished message must already have both its sent status and the very msgid that
            // the callback was given.
            const auto stored = RVMessageDBHelper::selectMessageWithGuid(guid);
            if (!stored || stored->status != 0 || stored->msgid != msgid) {
                unstoredWhenTold << guid;
            }
        }
        void sendMessageFailWithGuid(const QString& guid, int index) override {
            RecordingDelegate::sendMessageFailWithGuid(guid, index);
            const auto stored = RVMessageDBHelper::selectMessageWithGuid(guid);
            if (!stored || stored->status != 1) {
                unstoredWhenTold << guid;
            }
        }
    } delegate;
    // The delegate is a local object while the manager belongs to the fixture, so it is removed
    // again at the end of the test.
    m_manager->addSendObserver(&delegate);
    const std::vector<std::shared_ptr<RVMessageItem>> burst{text("one"), text("two"), text("three"),
                                                            text("four")};
    for (const auto& message : burst) {
        m_manager->sendMessage(message, 1);
    }
    // Reads the front of the queue, so it may be called only while a request is pending.
    const auto inFlight = [&] { return m_transport->pendingRequests.front().paramer.value("pro_msg_id"); };
    EXPECT_EQ(inFlight(), burst[0]->guid);
    m_transport->succeed(5001);
    for (int attempt = 0; attempt < 6; ++attempt) {
        ASSERT_EQ(inFlight(), burst[1]->guid);
        m_transport->failRequest();
    }
    ASSERT_EQ(inFlight(), burst[2]->guid);
    m_transport->succeed(5003);
    ASSERT_EQ(inFlight(), burst[3]->guid);
    m_transport->succeed(5004);

    EXPECT_TRUE(delegate.unstoredWhenTold.isEmpty()) << delegate.unstoredWhenTold.join(", ").toStdString();
    // The failed message keeps msgid 0. The ids of its neighbours must not slip onto it, although
    // their outcomes are written in the same burst.
    const struct {
        quint64 status;
        qint64 msgid;
    } expected[] = {{0, 5001}, {1, 0}, {0, 5003}, {0, 5004}};
    for (size_t i = 0; i < burst.size(); ++i) {
        const auto stored = RVMessageDBHelper::selectMessageWithGuid(burst[i]->guid);
        ASSERT_TRUE(stored) << i;
        EXPECT_EQ(stored->status, expected[i].status) << i;
        EXPECT_EQ(stored->msgid, expected[i].msgid) << i;
    }
    QStringList expectedEvents{"begin " + burst[0]->guid, "finish " + burst[0]->guid + " 5001"};
    // Every attempt is announced with a "begin", so the failing message has six of them but a
    // single "fail". The whole burst gives 2 + 6 + 5 = 13 entries.
    for (int attempt = 0; attempt < 6; ++attempt) {
        expectedEvents << "begin " + burst[1]->guid;
    }
    expectedEvents << "fail " + burst[1]->guid << "begin " + burst[2]->guid
                   << "finish " + burst[2]->guid + " 5003"
                   << "begin " + burst[3]->guid << "finish " + burst[3]->guid + " 5004";
    EXPECT_EQ(delegate.events, expectedEvents);
    const auto row = RVChatListDBHelper::selectChatListItemWithContactId(kPeer);
    ASSERT_TRUE(row);
    // The row ends with the last message of the burst; the failure in the middle must not stay
    // visible on the conversation.
    EXPECT_EQ(row->guid, burst[3]->guid);
    EXPECT_EQ(row->msgStatus, 0u);
    EXPECT_EQ(row->msgid, 5004);
    EXPECT_EQ(m_manager->sendLineCount(), 0u);
    m_manager->removeSendObserver(&delegate);
}

// An answer that never comes leaves the line's writes held for a moment only: the outcome of the
// message before it is stored and told without waiting for the line to fall idle.
TEST_F(SendTest, AnOutcomeIsStoredSoonWhileTheNextRequestHangs) {
    // Time moves only through Clock::advance here, so the delay before held writes are stored can
    // be tested without really waiting.
    VirtualTimeScope time;
    const auto first = text("answered");
    const auto second = text("never answered");
    m_manager->sendMessage(first, 1);
    m_manager->sendMessage(second, 1);
    m_transport->succeed(6001);
    ASSERT_EQ(m_transport->pendingRequests.size(), 1u);
    // 0.2 seconds is the most that the first outcome may be held back while the second request
    // stays open.
    Clock::advance(0.2);
    EXPECT_EQ(storedStatus(first), 0u);
    EXPECT_EQ(storedStatus(second), 2u);
    EXPECT_TRUE(m_delegate.events.contains("finish " + first->guid + " 6001"));
}

// A message is committed before its request leaves: another connection to the store sees it at
// that moment, so a process killed right then, with the outcomes of the burst before it still
// held, keeps every message of the burst, and after the restart each can be sent again.
TEST_F(SendTest, AProcessKilledInABurstLosesNoMessage) {
    // The path is taken while the database is still open, because the child needs it to open a
    // second connection of its own.
    const QString path = RVDatabaseManager::sharedManager().userDatabasePath();
    const QStringList texts{"kept one", "kept two", "kept three"};
    // EXPECT_EXIT runs its block in a child process, which must not inherit an open connection.
    // The child and the parent each open the database again.
    RVDatabaseManager::closeUserTableDatabase();
    EXPECT_EXIT(
        {
            // The child: sends a burst and is killed as the third request leaves.
            struct CommittedFirstTransport : ScriptedTransport {
                QString path;
                void sendMessage(const QVariantMap& paramer, RequestCompletion completion) override {
                    // A new connection sees only committed rows, so finding the message here
                    // proves that it was not merely held in an open transaction.
                    const auto other = std::make_shared<orm::Database>(path);
                    const auto row = RVDatabaseManager::messageTable(other).selectOne(
                        RVMessageItem::Columns::guid == paramer.value("pro_msg_id").toString());
                    if (!row) {
                        // Exits without cleaning up. The exit code fails the expectation below,
                        // which accepts only a death by SIGKILL.
                        std::_Exit(2); // left before it was stored
                    }
                    // Two requests have gone through already, so this is the third. The kill comes
                    // before the base class gets it, with the first two answered.
                    if (sent.size() == 2) {
                        std::raise(SIGKILL);
                    }
                    ScriptedTransport::sendMessage(paramer, std::move(completion));
                }
            };
            RVDatabaseManager::openUserDatabaseForUid(kUid);
            auto transport = std::make_shared<CommittedFirstTransport>();
            transport->path = path;
            WQSendMessageManager manager;
            manager.setTransport(transport);
            for (const QString& content : texts) {
                // Only the first text leaves in this loop. The answer 7001 lets the second go and
                // 7002 the third, at which the process dies; the exit with 0 is reached only if
                // the kill did not happen.
                manager.sendMessage(text(content), 1);
            }
            transport->succeed(7001);
            transport->succeed(7002);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");

    RVDatabaseManager::openUserDatabaseForUid(kUid);
    const auto stored = RVMessageDBHelper::selectMessageListWithChatId(kPeer, 0);
    QStringList storedTexts;
    for (const auto& message : stored) {
        storedTexts << message->content;
        // The outcomes still held at the kill may be lost, but a row marked as sent must have its
        // msgid: the two are never stored apart.
        EXPECT_TRUE(message->status != 0 || message->msgid > 0) << message->content.toStdString();
    }
    // Both lists are sorted because the test asks whether every text was kept, not in which order
    // the rows are returned.
    storedTexts.sort();
    QStringList expectedTexts = texts;
    expectedTexts.sort();
    EXPECT_EQ(storedTexts, expectedTexts);

    // The restart marks what was not sent as failed; each is resent under its own guid, which
    // the server knows again if it had it.
    RVMessageDBHelper::updateSendingMessageFail();
    // These items were read before the update above, so their status is still the one the kill
    // left behind.
    for (const auto& message : stored) {
        if (message->status != 0) {
            RVMessageDBHelper::updateMessageStatus(RVMessageStatus::Queued, message->guid);
            // Reads the row afresh, so the manager gets the message with its queued status and not
            // the older copy from the list.
            m_manager->sendMessage(RVMessageDBHelper::selectMessageWithGuid(message->guid), 1);
            ASSERT_EQ(m_transport->pendingRequests.back().paramer.value("pro_msg_id"), message->guid);
            // The first text is answered with 7001 again, the msgid it was given before the kill,
            // as from a server that recognises the guid.
            m_transport->succeed(message->content == texts[0] ? 7001 : 7100);
        }
    }
    for (const auto& message : stored) {
        EXPECT_EQ(storedStatus(message), 0u) << message->content.toStdString();
    }
}

TEST_F(SendTest, RepliesWithoutMsgidOrTimeCountAsFailedAttempts) {
    // A reply counts as sent only with code 0 and both a msgid and a time. Numbers may arrive as
    // text, and a missing recordid is accepted.
    const struct {
        const char* name;
        int status;
        qint64 code;
        QVariant data;
        bool success;
    } cases[] = {
        {"no msgid", 0, 0, QVariantMap{{"time", 1700000000}, {"recordid", 3}}, false},
        {"no time", 0, 0, QVariantMap{{"msgid", 9}}, false},
        {"data is text", 0, 0, QString("not an envelope"), false},
        {"no data", 0, 0, QVariant(), false},
        {"code not zero", 0, 5, QVariantMap{{"msgid", 9}, {"time", 1}}, false},
        {"numbers as text", 0, 0, QVariantMap{{"msgid", "9007199254740993"}, {"time", "1700000000"}}, true},
        {"no recordid", 0, 0, QVariantMap{{"msgid", 10}, {"time", 1700000000}}, true},
    };
    QString numbersAsTextGuid;
    for (const auto& c : cases) {
        const auto message = text(c.name);
        if (QLatin1String(c.name) == QLatin1String("numbers as text")) {
            numbersAsTextGuid = message->guid;
        }
        m_manager->sendMessage(message, 1);
        // Taken after sendMessage, so the case's own first request is included and any growth
        // means that it was sent again.
        const size_t before = m_transport->sent.size();
        m_transport->answer(c.status, c.code, c.data);
        if (c.success) {
            EXPECT_EQ(storedStatus(message), 0u) << c.name;
            EXPECT_EQ(m_transport->sent.size(), before) << c.name;
        } else {
            // The message is still being tried and not yet failed, so the check is only that the
            // reply did not mark it as sent.
            EXPECT_NE(storedStatus(message), 0u) << c.name;
            ASSERT_EQ(m_transport->sent.size(), before + 1) << c.name; // sent again at once
            // Answers the second attempt properly, which empties the line for the next case.
            m_transport->succeed(77);
        }
    }
    // A 64-bit msgid beyond a double's precision arrives intact.
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid(numbersAsTextGuid)->msgid, 9007199254740993LL);
}

TEST_F(SendTest, PicturesWithAUrlSkipTheUpload) {
    // The text "(null)" counts as no address, just like an empty one; only a real address lets the
    // message go straight to its request.
    const struct {
        QString url;
        bool uploads;
    } cases[] = {{"http://files.test/fwd.jpg", false}, {"(null)", true}, {"", true}};
    for (const auto& c : cases) {
        const auto picture = fileMessage(3, "fwd.jpg");
        // The address is set on the object alone, after the message was stored, so the manager has
        // to decide by the object it is handed.
        picture->fileurl = c.url;
        const size_t uploadsBefore = m_transport->uploads.size();
        m_manager->sendMessage(picture, 1);
        if (c.uploads) {
            ASSERT_TRUE(waitForUploads(uploadsBefore + 1)) << c.url.toStdString();
            m_transport->finishUpload(100, {"http://files.test/new.jpg"});
        }
        // No wait is needed: the request leaves within sendMessage when the address is known, and
        // within finishUpload otherwise.
        ASSERT_FALSE(m_transport->pendingRequests.empty());
        EXPECT_EQ(contentOf(m_transport->pendingRequests.front().paramer).value("url"),
                  c.uploads ? "http://files.test/new.jpg" : c.url);
        m_transport->succeed(300);
    }
}

// An upload that keeps being asked to come again later, or to restart a task the server lost
// (each try sends the whole file), goes again after pauses that double from a second, and after
// the last the message fails once, with the last answer's words.
TEST_F(SendTest, UploadAnsweredToTryAgainIsRetriedAfterGrowingPausesThenFailsOnce) {
    // The pauses add up to 63 seconds for each code, which pass at once on the virtual clock.
    VirtualTimeScope time;
    for (const qint64 code : {102, 105}) {
        SCOPED_TRACE(code);
        // Both lists start empty for each code, so the counts and the expected events below are
        // those of one video.
        m_transport->uploads.clear();
        m_delegate.events.clear();
        const auto video = fileMessage(8, QStringLiteral("clip%1.mp4").arg(code));
        m_manager->sendMessage(video, 1);
        const double pauses[] = {1, 2, 4, 8, 16, 32};
        for (size_t retry = 0; retry < std::size(pauses); ++retry) {
            SCOPED_TRACE(retry);
            ASSERT_TRUE(waitForUploads(retry + 1));
            m_transport->finishUpload(code);
            // Stops 0.1 seconds short of the pause. For the third one, 3.9 of 4 seconds have
            // passed and nothing may have been sent; the remaining 0.1 starts the next upload.
            Clock::advance(pauses[retry] - 0.1);
            testing_support::processEvents();
            EXPECT_EQ(m_transport->uploads.size(), retry + 1) << "sent again before its pause passed";
            EXPECT_EQ(storedStatus(video), 2u);
            Clock::advance(0.1);
        }
        // The first upload and six retries make seven; the answer to the seventh ends the message.
        ASSERT_TRUE(waitForUploads(std::size(pauses) + 1));
        EXPECT_FALSE(m_delegate.events.join('|').contains("fail")) << "told before the retries ended";
        m_transport->finishUpload(code, {}, QStringLiteral("文件保存失败"));
        ASSERT_TRUE(testing_support::waitFor([&] { return storedStatus(video) == 1u; }));
        // Ten minutes is far longer than the longest pause, so a retry that was still scheduled
        // would show up now.
        Clock::advance(600);
        testing_support::processEvents();
        EXPECT_EQ(m_transport->uploads.size(), std::size(pauses) + 1);
        // Over all seven uploads the observers hear one start, one reason and one failure; the
        // retries in between are not told.
        EXPECT_EQ(m_delegate.events.filter(video->guid).join('|'), "begin " + video->guid +
                                                                       " uploading|refused " + video->guid +
                                                                       " 文件保存失败|fail " + video->guid);
        EXPECT_TRUE(m_transport->sent.empty());
        EXPECT_EQ(m_manager->sendLineCount(), 0u);
    }
}

TEST_F(SendTest, UploadsAnsweredWithAnyOtherResultFailAtOnce) {
    const auto file = fileMessage(6, "report.pdf");
    m_manager->sendMessage(file, 1);
    ASSERT_TRUE(waitForUploads(1));
    m_transport->finishUpload(100, {}); // done, yet no address to send
    EXPECT_EQ(storedStatus(file), 1u);

    const auto other = fileMessage(6, "other.pdf");
    m_manager->sendMessage(other, 1);
    ASSERT_TRUE(waitForUploads(2));
    // Unlike the codes that ask for another try, this result fails the message at once, with no
    // pause to advance through.
    m_transport->finishUpload(500);
    EXPECT_EQ(storedStatus(other), 1u);
    EXPECT_TRUE(m_transport->sent.empty());
    // The failure also reaches the conversation row, which otherwise would go on showing the
    // message as being sent.
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(kPeer)->msgStatus, 1u);
}

TEST_F(SendTest, VanishedOrMissingFilesFailTheirMessageAndTheLinesGoOn) {
    // The file is removed after the message was made, so the row names a path that no longer
    // exists; the next message has no path at all.
    const auto vanished = fileMessage(3, "gone.jpg");
    QFile::remove(vanished->filepath());
    auto noFile = RVMessageFactory::factoryAndInsertMessageWithMsgType(5, m_contact, {}, {}, {}, 0, 0, 0, {},
                                                                       false, {});
    const auto after = text("still goes");
    m_manager->sendMessage(vanished, 1);
    m_manager->sendMessage(noFile, 1);
    m_manager->sendMessage(after, 1);
    // Neither failure may block the lines, so the text behind them has to get its request without
    // further help.
    ASSERT_TRUE(testing_support::waitFor([&] { return !m_transport->pendingRequests.empty(); }));
    EXPECT_TRUE(m_transport->uploads.empty());
    EXPECT_EQ(storedStatus(vanished), 1u);
    EXPECT_EQ(storedStatus(noFile), 1u);
    EXPECT_EQ(m_transport->pendingRequests.front().paramer.value("pro_msg_id"), after->guid);
    EXPECT_TRUE(m_delegate.events.contains("fail " + vanished->guid));
    EXPECT_TRUE(m_delegate.events.contains("fail " + noFile->guid));
}

// A file message whose file lies on a mount that answered when it was picked and stops before
// its upload: the window goes on, the line waits for no answer past the reader's bound, and the
// uploads still go one at a time in the order the messages were made.
class StalledFileSendTest : public SendTest {
protected:
    void SetUp() override {
        SendTest::SetUp();
        // The folder has to exist before the mount is placed on it, and the base class has to
        // provide the home before that.
        QDir().mkpath(m_home.path() + "/share");
        mount = std::make_unique<StalledMount>(m_home.path() + "/share", StalledMount::Stall::None);
    }
    void TearDown() override {
        if (mount) {
            // Blocked reads end only when the mount lets go, so this comes first, then the wait
            // until no reader is stuck. The mount goes before the base class tears down the home
            // that contains it.
            mount->letGo();
            ASSERT_TRUE(testing_support::waitFor([] { return BoundedFileRead::stuckCount() == 0; }));
        }
        mount.reset();
        SendTest::TearDown();
    }
    // The message names the file on the mount directly, with no document to copy from, so asking
    // about that path is what stalls.
    std::shared_ptr<RVMessageItem> stalledFile() {
        return RVMessageFactory::factoryAndInsertMessageWithMsgType(
            6, m_contact, {}, "slow.jpg", m_home.path() + "/share/slow.jpg", 1'000'000, 0, 0, {}, false, {});
    }

    std::unique_ptr<StalledMount> mount;
};

TEST_F(StalledFileSendTest, AFileThatStopsAnsweringFailsItsSendAndTheNextGoesAfterIt) {
    if (!mount->error().isEmpty()) {
        GTEST_SKIP() << "no stalled mount can be made here: " << mount->error().toStdString();
    }
    const auto slow = stalledFile();
    const auto healthy = fileMessage(6, "report.pdf");
    const auto after = text("after the files");
    // Starts the stall after the messages were made, so only the send itself can run into it.
    mount->stallFromNow(StalledMount::Stall::Status);
    MountWatchdog watchdog(*mount, std::chrono::seconds(20));
    {
        // No worker is free: the window's thread goes on, and neither asks the file nor moves the line.
        testing_support::HeldWorkers workers;
        m_manager->sendMessage(slow, 1);
        m_manager->sendMessage(healthy, 1);
        m_manager->sendMessage(after, 1);
        testing_support::processEvents();
        EXPECT_EQ(mount->stalls(), 0) << "the file was asked on the window's thread";
        EXPECT_FALSE(m_delegate.events.contains("fail " + slow->guid)) << "failed on the window's thread";
        EXPECT_TRUE(m_transport->uploads.empty());
    }

    ASSERT_TRUE(testing_support::waitFor([&] { return !m_transport->uploads.empty(); }));
    // The line takes one file at a time, so the first upload to appear must find the slow file
    // already failed.
    EXPECT_TRUE(m_delegate.events.contains("fail " + slow->guid)) << "an upload began beside the asked file";
    EXPECT_EQ(storedStatus(slow), 1u);
    ASSERT_EQ(m_transport->uploads.size(), 1u);
    EXPECT_EQ(m_transport->uploads[0].path, healthy->filepath());
    m_transport->finishUpload(100, {"http://files.test/report.pdf"});
    // The text was queued last and needs no upload, yet the request of the healthy file has to go
    // before it.
    ASSERT_EQ(m_transport->pendingRequests.size(), 1u);
    EXPECT_EQ(m_transport->pendingRequests.front().paramer.value("pro_msg_id"), healthy->guid);
    m_transport->succeed(801);
    ASSERT_EQ(m_transport->pendingRequests.size(), 1u);
    EXPECT_EQ(m_transport->pendingRequests.front().paramer.value("pro_msg_id"), after->guid);
    EXPECT_GE(mount->stalls(), 1) << "the file was asked, off the window's thread";
    EXPECT_FALSE(watchdog.disarm()) << "the send waited on the mount until it was let go";
}

TEST_F(StalledFileSendTest, CancellingAFileWhileItIsAskedStartsTheNextWithoutWaitingForTheMount) {
    if (!mount->error().isEmpty()) {
        GTEST_SKIP() << "no stalled mount can be made here: " << mount->error().toStdString();
    }
    const auto slow = stalledFile();
    const auto healthy = fileMessage(6, "report.pdf");
    mount->stallFromNow(StalledMount::Stall::Status);
    MountWatchdog watchdog(*mount, std::chrono::seconds(20));
    m_manager->sendMessage(slow, 1);
    m_manager->sendMessage(healthy, 1);
    // Waits until the mount really holds a question about the file, so the cancel falls in the
    // middle of it and not before.
    ASSERT_TRUE(testing_support::waitFor([&] { return mount->heldRequests() > 0; }));
    m_manager->deleteSendMessageWithGuid(slow->guid);

    ASSERT_TRUE(testing_support::waitFor([&] { return !m_transport->uploads.empty(); }));
    // The mount still holds the question, which shows that the next upload started without the
    // cancelled file's answer.
    EXPECT_GT(mount->heldRequests(), 0) << "the next file waited for the cancelled one's answer";
    EXPECT_EQ(m_transport->uploads[0].path, healthy->filepath());
    EXPECT_EQ(m_manager->uploadGuid(), healthy->guid);
    // The cancel is told once; the end of the abandoned question must not add a second failure.
    EXPECT_EQ(m_delegate.events.count("fail " + slow->guid), 1);
    EXPECT_FALSE(watchdog.disarm()) << "the cancel waited on the mount until it was let go";
}

// A document picked on a mount that answers slowly: its message goes into the lines at once and
// the send line copies it into the user's file folder, showing how far the copy has come. The
// mount answers reads up to a mark that the test moves, so "before the copy ends" is a state, not
// a race.
class SlowDocumentSendTest : public SendTest {
protected:
    // 4 << 20 is 4'194'304 bytes, or 4 MiB, so a mark at 1 MiB stands for exactly a quarter of the
    // copy.
    static constexpr quint64 kBytes = 4 << 20;

    void SetUp() override {
        SendTest::SetUp();
        QDir().mkpath(m_home.path() + "/share");
        mount = std::make_unique<StalledMount>(m_home.path() + "/share", StalledMount::Stall::None,
                                               StalledMount::Killed::StaysHeld, kBytes);
        // Asked for only after the base class has set up, because the folder belongs to the
        // current user.
        folder = RVFileManagerHelper::fileDirectoryPathOfCurrentUser();
    }
    void TearDown() override {
        if (mount) {
            // The copy may be waiting inside a read, so the mount lets go and the readers finish
            // before it is taken down.
            mount->letGo();
            ASSERT_TRUE(testing_support::waitFor([] { return BoundedFileRead::stuckCount() == 0; }));
        }
        mount.reset();
        SendTest::TearDown();
    }
    // As the composer makes it: the copy's path in the user's file folder, and the document.
    std::shared_ptr<RVMessageItem> pickedDocument() {
        // The file path is where the copy will be, and nothing exists there yet. The document's
        // own path goes in the place where a library picture has its asset id.
        return RVMessageFactory::factoryAndInsertMessageWithMsgType(
            6, m_contact, {}, "slow.jpg", folder + "/0123456789abcdef.jpg", qint64(kBytes), 0, 0,
            m_home.path() + "/share/slow.jpg", false, {});
    }
    [[nodiscard]] QStringList folderFiles() const {
        // Hidden and system entries are listed too, so an unfinished copy under a temporary name
        // cannot go unnoticed.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    [[nodiscard]] bool folderEmpty() const {
        // Waits instead of looking once, since a stopped copy may be cleaned up a little after the
        // cancel.
        return testing_support::waitFor([&] { return folderFiles().isEmpty(); });
    }

    std::unique_ptr<StalledMount> mount;
    QString folder;
};

TEST_F(SlowDocumentSendTest, ItsBubbleShowsTheCopysProgressBeforeTheCopyEndsThenTheUploadsAfterIt) {
    if (!mount->error().isEmpty()) {
        GTEST_SKIP() << "no FUSE mount can be made here: " << mount->error().toStdString();
    }
    // Reads beyond the first MiB are held, so the copy stops at a quarter until the test moves the
    // mark.
    mount->holdReadsFrom(1 << 20);
    const auto document = pickedDocument();
    m_manager->sendMessage(document, 1);
    // In the line and shown as uploading, before a byte was copied.
    EXPECT_EQ(m_manager->uploadGuid(), document->guid);
    ASSERT_TRUE(testing_support::waitFor(
        [&] { return m_delegate.events.contains("begin " + document->guid + " uploading"); }));

    ASSERT_TRUE(testing_support::waitFor([&] { return !m_delegate.progressEvents.isEmpty(); }));
    // The copy fills the first half of the bar and the upload the second: 0.25 of the copy gives
    // 0.25 * 0.5 = 0.125.
    EXPECT_EQ(m_delegate.progressEvents.first(), document->guid + " 0.125"); // a quarter copied: half the bar
    EXPECT_DOUBLE_EQ(m_manager->uploadPercent(), 0.125);
    EXPECT_FALSE(QFileInfo::exists(document->filepath())) << "the copy's path holds only a whole copy";
    EXPECT_TRUE(m_transport->uploads.empty());

    // The mark now lies at the end of the document, so the remaining reads are answered and the
    // copy can complete.
    mount->holdReadsFrom(kBytes);
    ASSERT_TRUE(waitForUploads(1));
    EXPECT_EQ(m_transport->uploads[0].path, document->filepath());
    EXPECT_EQ(QFileInfo(document->filepath()).size(), qint64(kBytes));
    EXPECT_EQ(m_delegate.progressEvents.last(), document->guid + " 0.5");
    m_transport->reportProgress(0.5);
    // With the copy done the bar stands at 0.5, and half of the upload adds 0.5 * 0.5, which gives
    // 0.75.
    EXPECT_EQ(m_delegate.progressEvents.last(), document->guid + " 0.75");
    m_transport->finishUpload(100, {"http://files.test/slow.jpg"});
    m_transport->succeed(901);
    EXPECT_EQ(storedStatus(document), 0u);
    EXPECT_EQ(folderFiles(), QStringList{"0123456789abcdef.jpg"}) << "a sent document keeps its copy";
}

TEST_F(SlowDocumentSendTest, CancellingItWhileItIsCopiedStopsTheCopyLeavesNothingAndTheNextGoes) {
    if (!mount->error().isEmpty()) {
        GTEST_SKIP() << "no FUSE mount can be made here: " << mount->error().toStdString();
    }
    mount->holdReadsFrom(1 << 20);
    const auto document = pickedDocument();
    const auto healthy = fileMessage(6, "report.pdf");
    m_manager->sendMessage(document, 1);
    m_manager->sendMessage(healthy, 1);
    ASSERT_TRUE(testing_support::waitFor([&] { return !m_delegate.progressEvents.isEmpty(); }));
    // Progress alone shows only that the first part was copied. A held read shows that the copy is
    // waiting at the moment of the cancel.
    ASSERT_TRUE(testing_support::waitFor([&] { return mount->heldRequests() > 0; }));
    m_manager->deleteSendMessageWithGuid(document->guid);

    ASSERT_TRUE(waitForUploads(1)) << "the next file waited for the cancelled copy";
    EXPECT_EQ(m_transport->uploads[0].path, healthy->filepath());
    EXPECT_EQ(m_delegate.events.count("fail " + document->guid), 1);
    mount->letGo(); // the read the copy waits on ends, and the copy with it
    // The partial copy can be removed only once its read has ended, so the folder is checked after
    // the mount lets go.
    EXPECT_TRUE(folderEmpty()) << folderFiles().join(' ').toStdString();
}

// Stopped or failed after its copy was made, during its upload: the copy goes too; a resend
// makes it again from the document and sends it.
TEST_F(SlowDocumentSendTest, CancelledOrFailedDuringItsUploadItLeavesNoCopyAndAResendCopiesItAgain) {
    if (!mount->error().isEmpty()) {
        GTEST_SKIP() << "no FUSE mount can be made here: " << mount->error().toStdString();
    }
    for (const bool cancelled : {true, false}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "failed");
        // Starts the count anew for each round, so one upload is the first try and two include the
        // resend.
        m_transport->uploads.clear();
        const auto document = pickedDocument();
        m_manager->sendMessage(document, 1);
        ASSERT_TRUE(waitForUploads(1));
        EXPECT_TRUE(QFileInfo::exists(document->filepath()));
        if (cancelled) {
            m_manager->deleteSendMessageWithGuid(document->guid);
        } else {
            // Code 101 fails the message straight away, so the failure can be checked without
            // moving any clock.
            m_transport->finishUpload(101);
        }
        EXPECT_TRUE(m_delegate.events.contains("fail " + document->guid));
        EXPECT_TRUE(folderEmpty()) << folderFiles().join(' ').toStdString();

        m_manager->sendMessage(document, 1);
        ASSERT_TRUE(waitForUploads(2));
        // The first copy was removed, so a file of full size at this path must have been copied
        // from the document again.
        EXPECT_EQ(QFileInfo(document->filepath()).size(), qint64(kBytes));
        m_transport->finishUpload(100, {"http://files.test/slow.jpg"});
        m_transport->succeed(902);
        EXPECT_EQ(storedStatus(document), 0u);
        // Both rounds use the same path for the copy. Without this the first round's file would
        // still be there when the second expects an empty folder.
        RVMessageDBHelper::deleteMessageWithGuid(document->guid);
        QFile::remove(document->filepath());
    }
}

TEST_F(SendTest, CancellingAQueuedVideoTakesItOutOfBothLines) {
    const auto first = fileMessage(8, "a.mp4");
    const auto second = fileMessage(8, "b.mp4");
    m_manager->sendMessage(first, 1);
    m_manager->sendMessage(second, 1);
    // The first video is at the head of both lines and the second waits behind it in each, so one
    // cancel has to take it out of two places.
    m_manager->deleteSendMessageWithGuid(second->guid);
    EXPECT_EQ(m_manager->sendLineCount(), 1u);
    EXPECT_EQ(m_manager->uploadLineCount(), 1u);
    EXPECT_TRUE(m_delegate.events.contains("fail " + second->guid));

    ASSERT_TRUE(waitForUploads(1));
    m_transport->finishUpload(100, {"http://files.test/a.mp4"});
    m_transport->succeed(400);
    // Finishing the first video shows that nothing of the second was left to start after it.
    EXPECT_EQ(m_transport->sent.size(), 1u);
    EXPECT_EQ(m_transport->uploads.size(), 1u);
}

TEST_F(SendTest, CancellingTheVideoBeingUploadedStopsItsUploadAndSend) {
    const auto video = fileMessage(8, "running.mp4");
    const auto after = text("behind the video");
    m_manager->sendMessage(video, 1);
    m_manager->sendMessage(after, 1);
    ASSERT_TRUE(waitForUploads(1));
    m_transport->reportProgress(0.4);
    m_manager->deleteSendMessageWithGuid(video->guid);

    // The transport is told to stop the very task it was running, not just to have its result
    // ignored.
    EXPECT_EQ(m_transport->cancelledUploads, QStringList{m_transport->uploads.back().taskId});
    EXPECT_TRUE(m_delegate.events.contains("fail " + video->guid));
    // The cancelled video was at the head of the send line, so the text behind it leaves at once.
    ASSERT_EQ(m_transport->sent.size(), 1u);
    EXPECT_EQ(m_transport->sent[0].value("pro_msg_id"), after->guid);
    // A late answer of the stopped upload changes nothing.
    m_transport->finishUpload(100, {"http://files.test/late.mp4"});
    EXPECT_EQ(m_transport->sent.size(), 1u);
    // The address from the late answer must not be stored on a message whose upload was stopped.
    EXPECT_TRUE(RVMessageDBHelper::selectMessageWithGuid(video->guid)->fileurl.isEmpty());
}

TEST_F(SendTest, TheHeadOfTheSendLineIsNeverCancelled) {
    const auto message = text("in flight");
    m_manager->sendMessage(message, 1);
    // The request has already left and the server may have accepted it, so the delete is ignored
    // and the answer is still stored.
    m_manager->deleteSendMessageWithGuid(message->guid);
    EXPECT_EQ(m_manager->sendLineCount(), 1u);
    m_transport->succeed(5);
    EXPECT_EQ(storedStatus(message), 0u);
}

TEST_F(SendTest, LogoutEmptiesTheLinesAndDropsLateAnswers) {
    const auto picture = fileMessage(3, "p.jpg");
    const auto message = text("queued");
    // The text goes first, so its request is in flight while the picture uploads beside it; the
    // logout then meets one of each.
    m_manager->sendMessage(message, 1);
    m_manager->sendMessage(picture, 1);
    ASSERT_TRUE(waitForUploads(1));
    UserSession::end();
    testing_support::processEvents();
    EXPECT_EQ(m_manager->sendLineCount(), 0u);
    EXPECT_EQ(m_manager->uploadLineCount(), 0u);
    // The running upload is stopped at the transport as well, not only taken out of the line.
    EXPECT_EQ(m_transport->cancelledUploads.size(), 1);
    EXPECT_TRUE(m_manager->uploadGuid().isNull());

    m_transport->succeed(9);
    m_transport->finishUpload(100, {"http://files.test/p.jpg"});
    // The late success is dropped, so the row keeps the status "sending" that it had at the
    // logout.
    EXPECT_EQ(storedStatus(message), 2u);
    EXPECT_EQ(m_transport->sent.size(), 1u);
}

TEST_F(SendTest, ContentJsonPerMessageType) {
    // This message is never stored. Every field is filled so that each expected object also shows
    // which fields its type leaves out.
    RVMessageItem message;
    message.content = "正文";
    message.filename = "a.pdf";
    message.fileurl = "http://f/a";
    message.width = 4;
    message.height = 3;
    message.duration = 2.5;
    // 4'294'967'296 is 2^32, one more than 32 bits can hold, so a narrower size would come out as
    // 0.
    message.filesize = 4'294'967'296;
    message.longitude = 121.4737;
    message.latitude = 31.2304;
    // All values, numbers included, are written as JSON strings. The unknown type 42 falls back to
    // a text message with a fixed notice.
    const struct {
        quint64 type;
        QJsonObject expected;
    } cases[] = {
        {0, {{"type", "0"}, {"content", "正文"}}},
        {3, {{"type", "3"}, {"url", "http://f/a"}, {"width", "4"}, {"height", "3"}}},
        {5, {{"type", "5"}, {"url", "http://f/a"}, {"duration", "2.5"}}},
        {4,
         {{"type", "4"},
          {"content", "正文"},
          {"filename", "a.pdf"},
          {"longitude", "121.4737"},
          {"latitude", "31.2304"}}},
        {8,
         {{"type", "8"},
          {"url", "http://f/a"},
          {"width", "4"},
          {"height", "3"},
          {"duration", "2.5"},
          {"size", "4294967296"}}},
        {6,
         {{"type", "6"},
          {"url", "http://f/a"},
          {"filename", "a.pdf"},
          {"width", "4"},
          {"height", "3"},
          {"size", "4294967296"}}},
        {42, {{"type", "0"}, {"content", "暂不支持的消息类型"}}},
    };
    for (const auto& c : cases) {
        // Only the type changes between the cases, so a difference in the content comes from the
        // type alone.
        message.msgType = c.type;
        EXPECT_EQ(QJsonDocument::fromJson(WQSendMessageManager::factoryContentForMessage(message).toUtf8())
                      .object(),
                  c.expected)
            << c.type;
    }
    message.msgType = 3;
    message.fileurl.clear();
    // Without an address the key is left out altogether and not sent as an empty string.
    EXPECT_FALSE(QJsonDocument::fromJson(WQSendMessageManager::factoryContentForMessage(message).toUtf8())
                     .object()
                     .contains("url"));
}

// The next text leaves as soon as the one before is answered: a delete asked for it meanwhile
// (from the screen's finish callback) finds it in flight at the head of the line and leaves it
// there, so its answer is still stored.
TEST_F(SendTest, ANextMessageAlreadyInFlightIsNotDeletedFromTheFinishCallback) {
    struct DeletingDelegate : RecordingDelegate {
        WQSendMessageManager* manager = nullptr;
        QString deleteOnFinish;
        void sendMessageFinishWithGuid(const QString& guid, qint64 msgid, qint64 recordId,
                                       int index) override {
            RecordingDelegate::sendMessageFinishWithGuid(guid, msgid, recordId, index);
            // Calls back into the manager while it is still telling the outcome of the first
            // message.
            manager->deleteSendMessageWithGuid(deleteOnFinish);
        }
    } delegate;
    m_manager->addSendObserver(&delegate);
    const auto first = text("first");
    const auto second = text("second");
    delegate.manager = m_manager.get();
    delegate.deleteOnFinish = second->guid;
    m_manager->sendMessage(first, 1);
    m_manager->sendMessage(second, 1);

    // One answer runs the whole sequence: the second request leaves, the finish is told and the
    // delete arrives, all before this call returns.
    m_transport->succeed(4001);
    ASSERT_EQ(m_transport->pendingRequests.size(), 1u);
    EXPECT_EQ(m_transport->pendingRequests.front().paramer.value("pro_msg_id"), second->guid);
    // The second message is still counted in the line, so its answer below has a message to belong
    // to.
    EXPECT_EQ(m_manager->sendLineCount(), 1u);
    m_transport->succeed(4002);
    EXPECT_EQ(storedStatus(second), 0u);
    EXPECT_EQ(m_manager->sendLineCount(), 0u);
    m_manager->removeSendObserver(&delegate);
}

// Several followers at once (two open conversations, the chat list): each hears every outcome,
// one that leaves while being told is told no more, and one added twice hears each outcome once.
TEST_F(SendTest, EveryObserverIsToldAndOneThatLeavesIsToldNoMore) {
    struct LeavingDelegate : RecordingDelegate {
        WQSendMessageManager* manager = nullptr;
        void sendMessageFinishWithGuid(const QString& guid, qint64 msgid, qint64 recordId,
                                       int index) override {
            RecordingDelegate::sendMessageFinishWithGuid(guid, msgid, recordId, index);
            // Leaves in the middle of the round of callbacks, so the manager's list of observers
            // changes while it is being gone through.
            manager->removeSendObserver(this);
        }
    } leaving;
    leaving.manager = m_manager.get();
    RecordingDelegate second;
    m_manager->addSendObserver(&leaving);
    m_manager->addSendObserver(&second);
    // Adding the same observer again must not register it a second time, or each of its entries
    // would appear twice.
    m_manager->addSendObserver(&second);
    const auto first = text("first");
    const auto next = text("next");
    m_manager->sendMessage(first, 1);
    m_manager->sendMessage(next, 1);
    m_transport->succeed(6001);
    m_transport->succeed(6002);

    const QStringList all{"begin " + first->guid, "finish " + first->guid + " 6001", "begin " + next->guid,
                          "finish " + next->guid + " 6002"};
    // The fixture's delegate, which takes no part in the leaving or the double adding, must hear
    // the full sequence as usual.
    EXPECT_EQ(m_delegate.events, all);
    EXPECT_EQ(second.events, all);
    // It heard the first message's begin and finish and left during the finish, so nothing of the
    // second message reaches it.
    EXPECT_EQ(leaving.events, all.mid(0, 2));
    EXPECT_FALSE(m_manager->hasSendObserver(&leaving));
    // This observer is a local object too, and the manager must not keep a pointer to it after the
    // test returns.
    m_manager->removeSendObserver(&second);
}
