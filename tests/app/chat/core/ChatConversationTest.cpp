// The conversation model on its own: which rows the read report takes, and how the row list
// keeps its time rows as messages come and go.
#include "SendTestFixture.h"

#include "ChatConversation.h"
#include "Clock.h"
#include "RVChatListDBHelper.h"
#include "RVChatListItem.h"
#include "RVMessageDBHelper.h"
#include "RVMessageFactory.h"
#include "RVMessageItem.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>

#include <csignal>

namespace {

class ConversationTest : public SendTest {
protected:
    void SetUp() override {
        SendTest::SetUp();
        model = std::make_unique<ChatConversation>(*m_manager, nullptr);
        model->setChatUser(std::make_shared<RVContactItem>(m_contact));
        model->setChatType(1);
    }
    void TearDown() override {
        model.reset();
        SendTest::TearDown();
    }
    static std::shared_ptr<RVMessageItem> received(qint64 time, quint64 type = 0, const QString& guid = {}) {
        auto m = std::make_shared<RVMessageItem>();
        m->guid = guid.isEmpty() ? QStringLiteral("g%1").arg(time) : guid;
        m->chatId = kPeer;
        m->fromId = kPeer;
        m->msgType = type;
        m->msgid = time;
        m->msgTime = time;
        return m;
    }
    [[nodiscard]] QString shape() const {
        QStringList parts;
        for (const auto& row : model->rows()) {
            parts << (row->categoryType() == 1 ? QStringLiteral("T") : QString::number(row->msgTime));
        }
        return parts.join(' ');
    }

    std::unique_ptr<ChatConversation> model;
};

} // namespace

// A row on screen is read only while the conversation is shown, in a one-to-one chat, for a
// received message that is no voice (a voice is read when played) and not read yet.
TEST_F(ConversationTest, OnlyReceivedUnreadNonVoiceRowsOfAShownOneToOneChatAreMarkedRead) {
    const struct {
        const char* name;
        qint64 chatType;
        bool shown;
        bool mine;
        quint64 type;
        bool wasRead;
        bool marked;
    } cases[] = {
        {"received text", 1, true, false, 0, false, true}, {"not shown", 1, false, false, 0, false, false},
        {"group", 2, true, false, 0, false, false},        {"own message", 1, true, true, 0, false, false},
        {"voice", 1, true, false, 5, false, false},        {"already read", 1, true, false, 0, true, false},
    };
    qint64 time = 1'700'000'000;
    for (const auto& c : cases) {
        model->setChatType(c.chatType);
        model->setReadsShownRows(c.shown);
        const auto row = received(++time, c.type);
        row->isMyMsg = c.mine;
        row->isRead = c.wasRead;
        EXPECT_EQ(model->markShownRowRead(row), c.marked) << c.name;
        EXPECT_EQ(row->isRead, c.marked || c.wasRead) << c.name;
    }
    // A time row is never a message to report.
    model->setChatType(1);
    model->setReadsShownRows(true);
    EXPECT_FALSE(model->markShownRowRead(RVMessageFactory::factoryDateMessageWithDate(time)));
    // A played voice is read through markRead.
    const auto voice = received(++time, 5);
    EXPECT_TRUE(model->markRead(voice));
    EXPECT_TRUE(voice->isRead);
}

// Messages more than 120 s apart get a time row between them; a removed message takes along a
// time row it leaves alone; a sync adds only what is not shown and tells how many it received.
// The read report's writes (the row's unread count cleared, the messages viewed) rewrite those
// rows whole, however long their texts, so they are made on a worker: they land while the
// window's thread stays busy and runs none of its queued work.
TEST_F(ConversationTest, TheReadReportWritesTheStoreOnAWorker) {
    const auto message = received(1'700'000'100);
    message->content = QStringLiteral("[微笑]").repeated(20'000);
    ASSERT_TRUE(RVMessageDBHelper::insertMessage(*message));
    RVChatListDBHelper::receivedMessageWithInsertOrUpdateChatlist(*message, 1, 0);
    ASSERT_EQ(RVChatListDBHelper::selectChatListItemWithoutContent(kPeer)->unReadCount, 1);
    model->setRows({message});

    model->reportReadUpToRows();
    QElapsedTimer waited;
    waited.start();
    bool written = false;
    while (!written && waited.elapsed() < testing_support::kPatienceMs) {
        const auto row = RVChatListDBHelper::selectChatListItemWithoutContent(kPeer);
        const auto unviewed = RVMessageDBHelper::selectUnViewMessageListWithChatId(kPeer);
        written = row && row->unReadCount == 0 && unviewed.empty();
        if (!written) {
            QThread::msleep(5);
        }
    }
    EXPECT_TRUE(written) << "the writes waited for the window's thread";
    testing_support::processEvents();
    // The pool is left without threads: a death test of this program forks, and a forked child
    // would wait for threads it does not have.
    QThreadPool::globalInstance()->waitForDone();
}

TEST_F(ConversationTest, TheRowListKeepsItsTimeRowsAsMessagesComeAndGo) {
    QSignalSpy appended(model.get(), &ChatConversation::rowsAppended);
    QSignalSpy synced(model.get(), &ChatConversation::rowsSynced);
    const qint64 t = 1'700'000'000;
    model->append(received(t), false);
    model->append(received(t + 60), false);
    model->append(received(t + 300), true);
    EXPECT_EQ(shape(), QStringLiteral("T %1 %2 T %3").arg(t).arg(t + 60).arg(t + 300));
    ASSERT_EQ(appended.size(), 3);
    EXPECT_EQ(appended.at(2), (QList<QVariant>{3, 2, true}));

    model->appendSynced({received(t + 60), received(t + 310), received(t + 900)});
    EXPECT_EQ(
        shape(),
        QStringLiteral("T %1 %2 T %3 %4 T %5").arg(t).arg(t + 60).arg(t + 300).arg(t + 310).arg(t + 900));
    ASSERT_EQ(synced.size(), 1);
    EXPECT_EQ(synced.at(0).at(0).toLongLong(), 3);

    model->remove(model->rows().at(model->indexOfGuid(QStringLiteral("g%1").arg(t + 900))));
    EXPECT_EQ(shape(), QStringLiteral("T %1 %2 T %3 %4").arg(t).arg(t + 60).arg(t + 300).arg(t + 310));
    model->remove(model->rows().at(model->indexOfGuid(QStringLiteral("g%1").arg(t + 300))));
    model->remove(model->rows().at(model->indexOfGuid(QStringLiteral("g%1").arg(t + 310))));
    EXPECT_EQ(shape(), QStringLiteral("T %1 %2").arg(t).arg(t + 60));
}

// Received messages that come while the user cannot see the window stay unseen until their row
// comes on screen while the conversation is shown; a sync counts as well, own messages never.
TEST_F(ConversationTest, MessagesThatCameWhileTheWindowWasUnseenStayUnseenUntilShown) {
    qint64 time = 1'700'000'000;
    model->append(received(++time), false);
    EXPECT_EQ(model->unseenCount(), 0) << "the window was seen";

    bool seen = false;
    model->setSeenRule([&seen] { return seen; });
    const auto first = received(++time);
    const auto second = received(++time);
    model->append(first, false);
    model->appendSynced({second});
    auto mine = received(++time);
    mine->isMyMsg = true;
    model->append(mine, true);
    EXPECT_EQ(model->unseenCount(), 2);

    seen = true;
    model->setReadsShownRows(false);
    model->markShownRowRead(first);
    EXPECT_EQ(model->unseenCount(), 2) << "not on screen while the conversation was hidden";
    model->setReadsShownRows(true);
    model->markShownRowRead(first);
    EXPECT_EQ(model->unseenCount(), 1);

    // Another conversation starts with nothing unseen.
    model->setChatUser(std::make_shared<RVContactItem>(m_contact));
    EXPECT_EQ(model->unseenCount(), 0);
}

// Killed while it sends nine texts typed within one second and uploads a picture after them, the
// client starts again as the tab bar does: every unsent message becomes failed, in the chat and in
// the chat list, the chat shows them in the order they were made, and resent from the top they
// leave in that order.
TEST_F(ConversationTest, UnsentMessagesOfAKilledClientComeBackFailedInTheOrderMade) {
    QStringList made;
    for (int n = 6; n <= 14; ++n) {
        made << QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
    }
    model.reset();
    RVDatabaseManager::closeUserTableDatabase();
    EXPECT_EXIT(
        {
            RVDatabaseManager::openUserDatabaseForUid(kUid);
            VirtualTimeScope oneSecond;
            for (const QString& content : made) {
                m_manager->sendMessage(text(content), 1);
            }
            m_manager->sendMessage(fileMessage(3, QStringLiteral("IMG_0002.JPG")), 1);
            if (!waitForUploads(1) || m_transport->pendingRequests.size() != 1) {
                std::_Exit(2);
            }
            std::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");

    RVDatabaseManager::openUserDatabaseForUid(kUid);
    RVMessageDBHelper::updateSendingMessageFail();
    const auto row = RVChatListDBHelper::selectChatListItemWithContactId(kPeer);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->msgStatus, quint64(RVMessageStatus::Failed)) << "the list shows the picture failed too";

    model = std::make_unique<ChatConversation>(*m_manager, nullptr);
    model->setChatUser(std::make_shared<RVContactItem>(m_contact));
    model->setChatType(1);
    const RVMessagePage page =
        RVMessageDBHelper::selectMessagePageWithChatId(kPeer, RVMessagePageKey::afterUnsentMessages());
    model->startFromStore(ChatConversation::MessageList(page.messages.begin(), page.messages.end()));
    QStringList shown;
    std::vector<std::shared_ptr<RVMessageItem>> texts;
    for (const auto& message : model->rows()) {
        if (message->categoryType() != 0) {
            continue;
        }
        EXPECT_EQ(message->status, quint64(RVMessageStatus::Failed)) << message->content.toStdString();
        if (message->msgType == RVMessageKind::Picture) {
            shown << QStringLiteral("picture");
        } else {
            shown << message->content;
            texts.push_back(message);
        }
    }
    EXPECT_EQ(shown.join(' '), made.join(' ') + QStringLiteral(" picture"));

    for (const auto& message : texts) {
        ASSERT_EQ(model->resend(message), ChatConversation::ResendResult::Resent);
    }
    for (qint64 msgid = 7001; !m_transport->pendingRequests.empty(); ++msgid) {
        m_transport->succeed(msgid);
    }
    QStringList left;
    for (const auto& paramer : m_transport->sent) {
        left << QJsonDocument::fromJson(paramer.value("content").toString().toUtf8())
                    .object()
                    .value("content")
                    .toString();
    }
    EXPECT_EQ(left.join(' '), made.join(' '));
}

// A file of this conversation that the file server refuses says why, in the server's words; a
// failure without words says nothing more than the failed row does.
TEST_F(ConversationTest, AFileTheServerRefusesSaysWhy) {
    QStringList said;
    QObject::connect(model.get(), &ChatConversation::sendRefused,
                     [&said](const QString& reason) { said << reason; });
    const auto first = fileMessage(6, "report.pdf");
    model->send(first);
    ASSERT_TRUE(testing_support::waitFor([&] { return m_transport->uploads.size() == 1; }));
    m_transport->finishUpload(104, {}, "存储空间已满，无法上传");
    ASSERT_TRUE(testing_support::waitFor([&] { return storedStatus(first) == 1u; }));
    EXPECT_EQ(said, QStringList{"存储空间已满，无法上传"});

    const auto second = fileMessage(6, "other.pdf");
    model->send(second);
    ASSERT_TRUE(testing_support::waitFor([&] { return m_transport->uploads.size() == 2; }));
    m_transport->finishUpload(500);
    ASSERT_TRUE(testing_support::waitFor([&] { return storedStatus(second) == 1u; }));
    EXPECT_EQ(said.size(), 1);
}
