// The chat's history paging on its own, over a real per-user store: where local pages start
// and end, and what happens to a page that comes back after the rows or the conversation changed.
#include "ChatConversation.h"
#include "RVDatabaseManager.h"
#include "RVMessageDBHelper.h"
#include "RVMessageItem.h"
#include "TestSupport.h"
#include "WQChatHistoryPaging.h"

#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

using Message = WQChatHistoryPagingHost::Message;
using MessageList = WQChatHistoryPagingHost::MessageList;

constexpr int kUid = 10001;
constexpr qint64 kPeer = 90001;
constexpr qint64 kGroup = 80001;
constexpr qint64 kStart = 1'700'000'000;

// The screen as paging sees it: rows and what it was told.
class FakeHost : public WQChatHistoryPagingHost {
public:
    qint64 chatId = kGroup;
    bool group = true;
    MessageList rows;
    bool storeDry = false;
    qint64 loaded = 0;
    int pagesShown = 0;
    int loadsEnded = 0;

    [[nodiscard]] qint64 historyChatId() const override { return chatId; }
    [[nodiscard]] bool historyIsGroup() const override { return group; }
    [[nodiscard]] MessageList historyRows() const override { return rows; }
    void historyReplaceRows(const std::function<MessageList(const MessageList& now)>& make) override {
        rows = make(rows);
    }
    [[nodiscard]] bool historyStoreDry() const override { return storeDry; }
    void setHistoryStoreDry() override { storeDry = true; }
    void historyStoredMessagesLoaded(qint64 count) override { loaded += count; }
    void historyPageShown(bool) override { ++pagesShown; }
    void historyLoadEnded() override { ++loadsEnded; }
    void historyReachedStart() override {}
};

class ChatHistoryPaging : public ::testing::Test {
protected:
    void SetUp() override { RVDatabaseManager::openUserDatabaseForUid(kUid); }
    void TearDown() override {
        RVDatabaseManager::closeUserTableDatabase();
        RVDatabaseManager::sharedManager().closeCommonDB();
    }

    static Message store(qint64 chatId, int n) {
        auto m = std::make_shared<RVMessageItem>();
        m->guid = QStringLiteral("%1%2").arg(chatId).arg(n, 26, 10, QLatin1Char('0'));
        m->chatId = chatId;
        m->fromId = chatId;
        m->content = QStringLiteral("消息 %1").arg(n);
        m->msgid = 1000 + n;
        m->msgTime = kStart + n * 10;
        RVMessageDBHelper::insertMessage(*m);
        return m;
    }
    static void storeMany(qint64 chatId, int count) {
        for (int n = 1; n <= count; ++n) {
            store(chatId, n);
        }
    }
    // Shows the first page as the screen does.
    void start(qint64 chatId) {
        host.chatId = chatId;
        const RVMessagePage page = paging.startConversation(chatId);
        host.rows = ChatConversation::withTimeRows(MessageList(page.messages.begin(), page.messages.end()));
        host.loaded = qint64(page.messages.size());
        host.storeDry = false;
    }
    [[nodiscard]] QList<qint64> shownMsgids() const {
        QList<qint64> ids;
        for (const Message& m : host.rows) {
            if (m->categoryType() == 0) {
                ids.append(m->msgid);
            }
        }
        return ids;
    }
    static QList<qint64> range(qint64 first, qint64 last) {
        QList<qint64> ids;
        for (qint64 id = first; id <= last; ++id) {
            ids.append(id);
        }
        return ids;
    }

    testing_support::TempHome home;
    FakeHost host;
    WQChatHistoryPaging paging{&host, nullptr};
};

// A store of exactly two pages: the second pull brings the rest, the third finds the store dry
// and, in a group, ends the load without repeating a row.
TEST_F(ChatHistoryPaging, ExactlyTwoPagesThenTheStoreIsDry) {
    storeMany(kGroup, 40);
    start(kGroup);
    ASSERT_EQ(shownMsgids(), range(1021, 1040));

    paging.freshMoreMessages();
    ASSERT_TRUE(testing_support::waitFor([&] { return host.pagesShown == 1; }));
    EXPECT_EQ(shownMsgids(), range(1001, 1040));
    EXPECT_EQ(host.loaded, 40);
    EXPECT_EQ(host.rows.first()->categoryType(), 1u);

    paging.freshMoreMessages();
    ASSERT_TRUE(testing_support::waitFor([&] { return host.loadsEnded == 1; }));
    EXPECT_TRUE(host.storeDry);
    EXPECT_EQ(shownMsgids(), range(1001, 1040));
    // Once dry, a group's pull ends at once.
    paging.freshMoreMessages();
    EXPECT_EQ(host.loadsEnded, 2);
    EXPECT_EQ(host.pagesShown, 1);
}

// Rows that arrive while a page is read stay after it; a page read for the conversation shown
// before never lands in the next one.
TEST_F(ChatHistoryPaging, LatePagesKeepNewRowsAndNeverCrossConversations) {
    storeMany(kGroup, 25);
    start(kGroup);
    paging.freshMoreMessages();
    const Message pushed = store(kGroup, 90);
    host.rows.append(pushed);
    ASSERT_TRUE(testing_support::waitFor([&] { return host.pagesShown == 1; }));
    QList<qint64> expected = range(1001, 1025);
    expected.append(1090);
    EXPECT_EQ(shownMsgids(), expected);

    storeMany(kPeer, 30);
    storeMany(kGroup + 1, 25);
    start(kGroup + 1);
    paging.freshMoreMessages(); // a page of the group...
    start(kPeer);               // ...asked before the screen moved on
    QThreadPool::globalInstance()->waitForDone();
    testing_support::processEvents();
    EXPECT_EQ(host.pagesShown, 1);
    EXPECT_EQ(shownMsgids(), range(1011, 1030));
    EXPECT_FALSE(host.storeDry);
}

// The newest page read ahead while the screen builds: the one the screen shows, read by a worker
// when one is free and by the screen itself when none is (it never waits on a busy pool), and
// never the page of another conversation.
TEST_F(ChatHistoryPaging, TheFirstPageReadAheadIsTheConversationsOwnWhetherOrNotAWorkerWasFree) {
    storeMany(kGroup, 25);
    storeMany(kPeer, 30);

    paging.readFirstPageAhead(kGroup);
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(20'000)); // a free worker has read it
    start(kGroup);
    EXPECT_EQ(shownMsgids(), range(1006, 1025));

    {
        testing_support::HeldWorkers busy;
        paging.readFirstPageAhead(kPeer);
        start(kPeer);
        EXPECT_EQ(shownMsgids(), range(1011, 1030)) << "read by the screen while every worker is busy";
    }

    paging.readFirstPageAhead(kGroup);
    start(kPeer);
    EXPECT_EQ(shownMsgids(), range(1011, 1030)) << "a page read ahead for another conversation";
    // Pulling on reads on behind the page shown.
    paging.freshMoreMessages();
    ASSERT_TRUE(testing_support::waitFor([&] { return host.pagesShown == 1; }));
    EXPECT_EQ(shownMsgids(), range(1001, 1030));
}

} // namespace
