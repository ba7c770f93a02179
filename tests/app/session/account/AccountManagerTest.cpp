// Storing, restoring and closing the signed-in account, and refreshing it from the server.
#include "Clock.h"
#include "CrashReporter.h"
#include "Log.h"
#include "RVAccountDBHelper.h"
#include "RVAccountManager.h"
#include "RVChatListDBHelper.h"
#include "RVContactListDBHelper.h"
#include "RVCustomerServiceWelcome.h"
#include "RVDatabaseManager.h"
#include "RVIMClientManager.h"
#include "RVMessageDBHelper.h"
#include "RVMessageParserManager.h"
#include "RVSignedInUser.h"
#include "RVUdpConfig.h"
#include "ServerHarness.h"
#include "TestSupport.h"
#include "UserSession.h"

#include <QJsonDocument>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// The nickname is built from the uid, so 10001 gives "用户10001". Tests below rely on that pattern
// to tell whether a nickname is still the one from sign-in.
QVariantMap loginData(int uid, const QString& session) {
    return {{"guid", uid}, {"session_id", session}, {"nickname", QStringLiteral("用户%1").arg(uid)}};
}

// Counts by the welcome's fixed guid rather than its text, so a second copy in the chat would show
// as 2.
int welcomeCount(qint64 chatId) {
    int count = 0;
    for (const auto& message : RVMessageDBHelper::selectMessageListWithChatId(chatId, 0)) {
        count += message->guid == RVCustomerServiceWelcome::kWelcomeGuid ? 1 : 0;
    }
    return count;
}

} // namespace

// Each test gets its own home, which as a member exists before SetUp() and outlives TearDown().
// The shared database is closed at both ends, so that a connection opened in one test's home
// doesn't serve the next.
class AccountManager : public ::testing::Test {
protected:
    void SetUp() override { RVDatabaseManager::sharedManager().closeCommonDB(); }
    void TearDown() override {
        // Before the database closes, since signing out also changes the stored row.
        RVAccountManager::exitAccount();
        RVDatabaseManager::sharedManager().closeCommonDB();
    }
    TempHome home;
};

TEST_F(AccountManager, DataWithoutAUsableIdentityIsRefusedAndStoresNothing) {
    // Each row breaks one thing: no data, text that is no JSON, a list, a guid that is missing,
    // not a number, zero or negative, no session id, and last a good identity with a broken
    // seller_info.
    const QVariant refused[] = {
        QVariant(),
        QStringLiteral("not json"),
        QVariantList{1, 2},
        QVariantMap{{"session_id", "s"}},
        QVariantMap{{"guid", "abc"}, {"session_id", "s"}},
        QVariantMap{{"guid", 0}, {"session_id", "s"}},
        QVariantMap{{"guid", -4}, {"session_id", "s"}},
        QVariantMap{{"guid", 10001}},
        QVariantMap{{"guid", 10001}, {"session_id", "s"}, {"seller_info", "broken"}},
    };
    for (const QVariant& data : refused) {
        // Starts each row signed out, so that a row wrongly accepted doesn't fail the ones after
        // it as well.
        RVAccountManager::exitAccount();
        EXPECT_FALSE(RVAccountManager::setupAccountInfo(data)) << qPrintable(data.toString());
        EXPECT_EQ(RVAccountManager::currentAccount(), nullptr);
        // This lookup also finds accounts that have signed out, so null means that no row was
        // written at all.
        EXPECT_EQ(RVAccountDBHelper::selectLastLoginAccount(), nullptr);
        EXPECT_FALSE(RVAccountManager::configLoginAccount());
    }
    // The refusal is logged without the session id.
    struct Lines : Logger {
        QStringList lines;
        void logMessage(const LogMessage& message) override { lines << message.text; }
    };
    auto lines = std::make_shared<Lines>();
    Log::addLogger(lines);
    // Refused for want of a guid, while the session id is there to be leaked.
    RVAccountManager::setupAccountInfo(QVariantMap{{"nickname", "x"}, {"session_id", "secret-session"}});
    // Log lines may still be on their way to the logger, so they are flushed before being counted.
    // The logger is then taken out, before the sign-in below can add to it.
    Log::flush();
    Log::removeAllLoggers();
    // Stops the test here if nothing was logged, as first() needs an element.
    ASSERT_EQ(lines->lines.size(), 1);
    EXPECT_TRUE(lines->lines.first().startsWith("登录成功解析用户信息错误！="));
    EXPECT_FALSE(lines->lines.first().contains("secret-session"));

    // JSON text of a good record is accepted.
    EXPECT_TRUE(
        RVAccountManager::setupAccountInfo(QStringLiteral("{\"guid\":\"10003\",\"session_id\":\"s3\"}")));
    // The guid came as the string "10003": digits in text count as a usable identity, unlike "abc"
    // above.
    EXPECT_EQ(RVAccountManager::currentUid(), 10003);
}

TEST_F(AccountManager, LoginAsAThenBLeavesOneSignedInRowWhichTheNextStartRestores) {
    // Holds the clock still, so that the login time can be compared exactly.
    VirtualTimeScope time;
    RVAccountManager::exitAccount();
    ASSERT_TRUE(RVAccountManager::setupAccountInfo(loginData(10001, "sa")));
    EXPECT_EQ(RVSignedInUser::uid(), 10001);
    EXPECT_EQ(RVAccountManager::currentAccount()->loginTime, Clock::nowMs() / 1000);
    RVAccountManager::exitAccount();
    EXPECT_EQ(RVSignedInUser::uid(), 0);
    // Gives the second account a later login time than the first.
    Clock::advance(60);
    ASSERT_TRUE(RVAccountManager::setupAccountInfo(loginData(10002, "sb")));
    EXPECT_EQ(CrashReporter::userIdentifier(), "10002");

    // Drops only what is held in memory. The row stays signed in, and configLoginAccount() has to
    // bring the account back from it.
    RVAccountManager::sharedAccountManager().clearAccountInfo(); // a new process
    ASSERT_TRUE(RVAccountManager::configLoginAccount());
    EXPECT_EQ(RVAccountManager::currentUid(), 10002);
    EXPECT_EQ(RVAccountManager::currentAccount()->sessionId, "sb");
    EXPECT_EQ(RVAccountDBHelper::selectLoginAccount()->uid, 10002);

    RVAccountManager::exitAccount();
    RVAccountManager::exitAccount(); // closing twice is harmless
    // Signing out clears the signed-in mark but keeps the row: the last login can still be looked
    // up, yet the next start has nothing to restore.
    EXPECT_EQ(RVAccountDBHelper::selectLoginAccount(), nullptr);
    EXPECT_EQ(RVAccountDBHelper::selectLastLoginAccount()->uid, 10002);
    EXPECT_FALSE(RVAccountManager::configLoginAccount());
}

// Every close of an account ends the user session, and a sign-in while another account is
// current closes that one first; the services hear it while the ending user's store is open.
TEST_F(AccountManager, EveryCloseAndEverySwitchEndTheSessionWhileTheUsersStoreIsOpen) {
    struct Witness : UserSessionService {
        // One entry per session end: the uid at that moment, with " closed" added if the user's
        // database was already gone. A bare "10001" thus shows that both the identity and the
        // store were still in place.
        QStringList seen;
        void userSessionDidEnd() override {
            const bool open = RVDatabaseManager::userDatabaseForTransactionUse() != nullptr;
            seen << QStringLiteral("%1%2").arg(RVSignedInUser::uid()).arg(open ? "" : " closed");
        }
    } witness;
    RVAccountManager::exitAccount();
    // Added after the sign-out above, so that only the ends caused by this test are recorded.
    UserSession::addService(&witness);
    ASSERT_TRUE(RVAccountManager::setupAccountInfo(loginData(10001, "sa")));
    EXPECT_TRUE(witness.seen.isEmpty());
    ASSERT_TRUE(RVAccountManager::setupAccountInfo(loginData(10002, "sb"))); // no logout in between
    // The old account's session ended once, and under its own uid, so it was closed before the new
    // identity was set.
    EXPECT_EQ(witness.seen, QStringList{"10001"});
    EXPECT_EQ(RVAccountDBHelper::selectLoginAccount()->uid, 10002);
    RVAccountManager::exitAccount();
    EXPECT_EQ(witness.seen, (QStringList{"10001", "10002"}));
    // The witness is a local object and TearDown() signs out once more, so it must not stay
    // registered.
    UserSession::removeService(&witness);
}

// The signed-in account is a value: what a reader took stays as it was, whatever the manager
// does next, and a change is a new value that readers on other threads see whole or not at all.
TEST_F(AccountManager, AnAccountOnceHandedOutNeverChanges) {
    RVAccountManager::exitAccount();
    ASSERT_TRUE(RVAccountManager::setupAccountInfo(loginData(10001, "sa")));
    // Taken before the changes and kept to the end, where it is compared with its state at
    // sign-in.
    const auto held = RVAccountManager::currentAccount();

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    // Each published value keeps one rule: the number in the nickname is uid plus inviteUid. It
    // starts as 10001 + 0, and after the seventh change inviteUid is 7 and the nickname "用户10008".
    // A new field next to an old one breaks the sum and counts as torn.
    std::thread reader([&] {
        while (!done) {
            if (const auto seen = RVAccountManager::currentAccount();
                seen && seen->nickname != QStringLiteral("用户%1").arg(seen->uid + seen->inviteUid)) {
                ++torn;
            }
        }
    });
    for (int inviter = 1; inviter <= 100; ++inviter) {
        // Both fields change inside one call. Two calls would publish a value between them that
        // breaks the reader's rule.
        EXPECT_TRUE(RVAccountManager::updateCurrentAccount([inviter](RVAccount& account) {
            account.inviteUid = inviter;
            account.nickname = QStringLiteral("用户%1").arg(10001 + inviter);
        }));
    }
    done = true;
    // The reader uses done and torn by reference, so it must have ended before the result is
    // judged and before an assertion can leave the test.
    reader.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(RVAccountManager::currentAccount()->inviteUid, 100);
    // The changes reach the stored row too, not just the value in memory.
    EXPECT_EQ(RVAccountDBHelper::selectLoginAccount()->inviteUid, 100);

    RVAccountManager::exitAccount();
    EXPECT_EQ(RVAccountDBHelper::selectLoginAccount(), nullptr);
    // With nobody signed in there is nothing to change, and the call says so by returning false.
    EXPECT_FALSE(RVAccountManager::updateCurrentAccount([](RVAccount& account) { account.inviteUid = 1; }));
    // The copy taken at sign-in: neither the changes nor the sign-out reached it.
    EXPECT_EQ(held->uid, 10001);
    EXPECT_EQ(held->inviteUid, 0);
    EXPECT_EQ(held->nickname, QStringLiteral("用户10001"));
    EXPECT_EQ(held->isLogin, 1);
}

// Adds a server to the signed-in account. The session id is issued by the harness, and the account
// and the link client both sign in with it.
class AccountRefresh : public AccountManager {
protected:
    void SetUp() override {
        AccountManager::SetUp();
        RVUdpConfig::configApp(9, 0);
        // Set before the sign-in, so that everything after it talks to the harness.
        RVUdpConfig::setupServer(harness.baseUrl());
        session = harness.issueSession(kUid);
        RVAccountManager::exitAccount();
        ASSERT_TRUE(RVAccountManager::setupAccountInfo(loginData(kUid, session)));
        RVIMClientManager::shared().loginWithUid(kUid, session);
    }
    void TearDown() override {
        // The link goes down first, then the parsing already queued runs out, and only then does
        // the base class close the account and the database that such work may use.
        RVIMClientManager::shared().logout();
        RVMessageParserManager::shared().waitUntilIdle();
        AccountManager::TearDown();
    }
    // Refreshes and waits for the answer.
    std::optional<bool> refresh() {
        // Empty until the callback runs. An empty optional equals neither true nor false, so a
        // wait that runs out fails the checks for either answer.
        std::optional<bool> answer;
        RVAccountManager::reqCurrentUserInfoComplicationBlock([&](bool ok) { answer = ok; });
        waitFor([&] { return answer.has_value(); });
        return answer;
    }
    // The envelope as compact text, which lets a test dictate the whole reply, malformed parts
    // included.
    QString raw(const QJsonObject& envelope) {
        return QString::fromUtf8(QJsonDocument(envelope).toJson(QJsonDocument::Compact));
    }

    static constexpr int kUid = 10001;
    static constexpr qint64 kService = 90001;
    ServerHarness harness;
    QString session;
};

TEST_F(AccountRefresh, TheServiceConversationGetsOneWelcomeUnlessItsContactWasLost) {
    ASSERT_EQ(refresh(), true);
    // The refresh takes over the server's nickname but must not lose the session id, which came
    // from the sign-in.
    EXPECT_EQ(RVAccountManager::currentAccount()->sessionId, session);
    EXPECT_EQ(RVAccountManager::currentAccount()->nickname, "林晓");
    EXPECT_EQ(RVAccountDBHelper::selectLoginAccount()->nickname, "林晓");
    EXPECT_EQ(welcomeCount(kService), 1);
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(kService)->unReadCount, 1);
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(kService)->nickname, "澜序通客服");

    // The contact now exists, so a repeated refresh adds neither a welcome nor an unread count.
    ASSERT_EQ(refresh(), true);
    EXPECT_EQ(welcomeCount(kService), 1);
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(kService)->unReadCount, 1);

    // Only the contacts go; the chat and its welcome stay. The next refresh greets again, which
    // raises the unread count from 1 to 2, while the chat still holds a single message with the
    // welcome's guid.
    RVContactListDBHelper::deleteContactList();
    ASSERT_EQ(refresh(), true);
    EXPECT_EQ(welcomeCount(kService), 1);
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(kService)->unReadCount, 2);

    // A closed account keeps its real login time in its row.
    const qint64 loginTime = RVAccountDBHelper::selectLoginAccount()->loginTime;
    RVAccountManager::exitAccount();
    EXPECT_EQ(RVAccountDBHelper::selectLastLoginAccount()->loginTime, loginTime);
}

// Every launch refreshes the service contact: a name that stays keeps the stored pinyin, a new
// name gets its own from a worker (making it first builds ICU's rules, which would hold the
// first frame), stored once it is made.
TEST_F(AccountRefresh, TheServiceContactMakesItsPinyinOnlyForANewName) {
    // The stored fields are written to the contact before the refresh; pinyin and head are what it
    // must hold in the end.
    struct Row {
        const char* name;
        QString storedName;
        QString storedPinyin;
        QString storedHead;
        QString pinyin;
        QString head;
    };
    const Row rows[] = {
        {"name stays", QStringLiteral("澜序通客服"), QStringLiteral("kept"), QStringLiteral("k"),
         QStringLiteral("kept"), QStringLiteral("k")},
        {"renamed", QStringLiteral("旧客服"), QStringLiteral("jiukefu"), QStringLiteral("jkf"),
         QStringLiteral("lanxutongkefu"), QStringLiteral("lxtkf")},
    };
    ASSERT_EQ(refresh(), true);
    // The first sign-in's keys, made on a worker, are stored before the rows below change them.
    ASSERT_TRUE(waitFor([] {
        const auto contacts = RVContactListDBHelper::selectContactList();
        return contacts.size() == 1u && contacts.front()->mSearchPinYin == QStringLiteral("lanxutongkefu");
    }));
    const auto contacts = RVContactListDBHelper::selectContactList();
    ASSERT_EQ(contacts.size(), 1u);
    // The template for both rows: each one copies it and replaces just the name and its keys, so
    // the ids stay those of the real contact.
    const auto service = contacts.front();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row writes its own starting state, so neither depends on what the other left
        // behind.
        RVContactItem stored = *service;
        stored.setNickname(row.storedName);
        stored.mSearchPinYin = row.storedPinyin;
        stored.mSearchPinYinHead = row.storedHead;
        ASSERT_TRUE(RVContactListDBHelper::insertOrReplaceContact(stored));
        std::optional<bool> answer;
        RVAccountManager::reqCurrentUserInfoComplicationBlock([&](bool ok) {
            // Set before the checks below, because a failed ASSERT leaves just this lambda and the
            // wait outside would otherwise run out.
            answer = ok;
            // At once, on the thread that signed in: a new name has no keys yet.
            const auto now = RVContactListDBHelper::selectContactWithGroupId(service->groupId, kService);
            ASSERT_TRUE(now);
            // For "name stays" both values are "kept", which must still be there. For "renamed",
            // "jiukefu" differs from "lanxutongkefu", so the old keys must be gone and the new
            // ones not yet stored.
            EXPECT_EQ(now->mSearchPinYin, row.pinyin == row.storedPinyin ? row.pinyin : QString());
        });
        ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
        ASSERT_EQ(answer, true);
        // Reads the database anew on each call, which the wait below needs in order to see the
        // worker's result arrive.
        const auto latest = [&] {
            return RVContactListDBHelper::selectContactWithGroupId(service->groupId, kService);
        };
        // True at once for the name that stays; for the new name it waits for the worker.
        ASSERT_TRUE(waitFor([&] { return latest() && latest()->mSearchPinYin == row.pinyin; }));
        const auto refreshed = latest();
        EXPECT_EQ(refreshed->nickname(), QStringLiteral("澜序通客服"));
        EXPECT_EQ(refreshed->mSearchPinYin, row.pinyin);
        EXPECT_EQ(refreshed->mSearchPinYinHead, row.head);
    }
}

TEST_F(AccountRefresh, FailuresAndForeignRepliesLeaveTheAccountAsItWas) {
    // In turn: an error code, the data of another user, data without a uid, and a list where an
    // object belongs. The last three report success, so the code alone must not decide.
    const QJsonObject replies[] = {
        {{"code", 3}, {"msg", "服务繁忙"}},
        {{"code", "0"}, {"data", QJsonObject{{"guid", 10002}, {"nickname", "别人"}}}},
        {{"code", "0"}, {"data", QJsonObject{{"nickname", "没有 uid"}}}},
        {{"code", "0"}, {"data", QJsonArray{1}}},
    };
    for (const QJsonObject& reply : replies) {
        // Posted again for every row, ahead of the request that it is to answer.
        harness.post("fail", {{"cmd", RVAccountManager::kUserInfoInterface}, {"raw", raw(reply)}});
        EXPECT_EQ(refresh(), false) << qPrintable(raw(reply));
        // Still the name given at sign-in, so nothing of the reply was merged, not even from the
        // rows that carry a nickname.
        EXPECT_EQ(RVAccountManager::currentAccount()->nickname, "用户10001");
        EXPECT_EQ(RVAccountManager::currentAccount()->sessionId, session);
    }
    // None of the replies got as far as creating the service contact.
    EXPECT_EQ(RVContactListDBHelper::selectContactWithGroupId(kService, kService), nullptr);

    // Signed out: answered at once, nothing asked.
    RVAccountManager::exitAccount();
    std::optional<bool> answer;
    RVAccountManager::reqCurrentUserInfoComplicationBlock([&](bool ok) { answer = ok; });
    // Checked without a wait: the callback must have run inside the call, or the answer would
    // still be empty.
    EXPECT_EQ(answer, false);
}
