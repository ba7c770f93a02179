/*
 * Runs the client's contact sync against a local HTTP server and checks both ends: the requests
 * the server recorded and the rows the client stored. The fixture signs in one user, points the
 * network layer at the server and opens that user's database; a test then starts a sync and waits
 * for the branch delegate or the done notification. Gaps between pages pass on a virtual clock, so
 * a test must advance it or the next page is not requested. The sync manager, parser state and
 * identity source are shared by the whole process, which is why teardown resets them. The last two
 * tests skip the sync and check request signing and session errors directly.
 */
#include "ApiRoutes.h"
#include "CentreTestSupport.h"
#include "Clock.h"
#include "NotificationCenter.h"
#include "RVChatListDBHelper.h"
#include "RVContactListDBHelper.h"
#include "RVDatabaseManager.h"
#include "RVMessageParserManager.h"
#include "RVNetwork.h"
#include "RVNetworkAgent.h"
#include "RVNetworkIdentity.h"
#include "RVNetworkNotifications.h"
#include "RVPinyin.h"
#include "RVSyncDataManager.h"
#include "RVSyncTimeDBHelper.h"
#include "ServerHarness.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <QJsonArray>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// The signed-in user. The server ties the issued session to this uid, and the sync must not store
// it as a contact.
constexpr int kUid = 10001;
// These two command names both filter the recorded requests and tell the server which command to
// fail or delay.
const QString kBranches = QStringLiteral("customer.getSellerCustomerGroupList");
const QString kCustomers = QStringLiteral("customer.getCustomerSellerList");
// The seller's 120 demo customers and its four users besides the one signed in.
constexpr size_t kContacts = 124;

// Keeps each answer as text, so one comparison checks both how many came and what they were. The
// answer reports the branch request, yet it arrives only when the contact phase is over: a failing
// first page still gives "yes", and while that page is held nothing is recorded.
class BranchRecorder : public RVSyncDataBranchCallbackDelegate {
public:
    void syncBranchCallbackSuccess(bool success) override {
        answers << (success ? QStringLiteral("yes") : QStringLiteral("no"));
    }
    QStringList answers;
};

class ContactSyncEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        session = harness.issueSession(kUid);
        RVNetwork::setupServer(harness.baseUrl());
        // The lambda reads the session member on each call, so a test that assigns a new session
        // needs no second install. It also captures the fixture, so it must be uninstalled before
        // the fixture goes away.
        RVNetworkIdentity::installSource([this] {
            return RVNetworkIdentity{kUid, session, QStringLiteral("1")};
        });
        RVDatabaseManager::openUserDatabaseForUid(kUid);
        RVSyncDataManager::shared().setBranchDelegate(&branches);
        // A counter rather than a flag, because several tests run more than one sync and have to
        // tell the endings apart.
        NotificationCenter::defaultCenter().addObserver(RVContactOfUserSyncDoneNoti, &observer,
                                                        [this](const Notification&) { ++syncDone; });
    }
    void TearDown() override {
        // The sync is stopped first, while the database, delegate and identity it works with are
        // still in place. The delegate and the identity source point into this fixture and must
        // not outlive it.
        RVSyncDataManager::shared().clearSyncContactData();
        RVSyncDataManager::shared().setBranchDelegate(nullptr);
        RVMessageParserManager::shared().updateParserState(0);
        RVDatabaseManager::closeUserTableDatabase();
        RVNetworkIdentity::installSource(nullptr);
        RVNetwork::setupServer(QUrl());
    }

    // Asks the server afresh on each call. The list covers every sync of the test so far, so tests
    // with several syncs compare against an earlier count.
    QJsonArray sent(const QString& cmd) {
        return harness.get(QStringLiteral("requests?cmd=") + cmd).value(QStringLiteral("requests")).toArray();
    }
    // The index counts from 0 in the order the requests arrived. An index past the end gives an
    // empty object, so a comparison with a non-empty value fails instead of crashing.
    QJsonObject sentParams(const QString& cmd, int index) {
        return sent(cmd).at(index).toObject().value(QStringLiteral("params")).toObject();
    }
    // Runs a whole sync, moving virtual time across the gaps between pages.
    void syncToTheEnd() {
        const int before = syncDone;
        RVSyncDataManager::shared().beginSyncContactData();
        // Each poll adds 0.1 s, so five polls cross one gap of 0.5 s. A failed ASSERT leaves only
        // this helper, not the calling test, so callers that depend on the end check syncDone
        // themselves.
        ASSERT_TRUE(waitFor([&] {
            Clock::advance(0.1);
            return syncDone > before;
        }));
    }
    // The group and the contact are separate arguments because a row can belong to one partner's
    // group while naming another contact, as the customer service row does.
    void addChatRow(qint64 groupId, qint64 contactId, const QString& name) {
        RVChatListItem row;
        row.groupId = groupId;
        row.contactId = contactId;
        row.nickname = name;
        ASSERT_TRUE(RVChatListDBHelper::insertOrUpdateChatListItem(row));
    }

    // Members are built in this order and destroyed in reverse, so home and virtualTime are ready
    // before harness starts and outlast it.
    TempHome home;
    VirtualTimeScope virtualTime;
    ServerHarness harness;
    QString session;
    BranchRecorder branches;
    QObject observer;
    int syncDone = 0;
    int namesChanged = 0;
};

} // namespace

// The first sync of a seller: the branch list, then contacts 50 a page, 0.5 s apart.
TEST_F(ContactSyncEndToEnd, FirstSyncFetchesBranchesThenPagesHalfASecondApart) {
    // The outdated name shows later whether storing the contacts also renames the chat row that
    // already exists.
    addChatRow(20001, 20001, QStringLiteral("旧名字"));
    // A selected branch that the server no longer has leaves the first new branch selected.
    RVContactListBranchItem gone;
    gone.branchId = 99;
    gone.isSelected = true;
    ASSERT_TRUE(RVContactListDBHelper::insertBranch(gone));
    RVSyncDataManager::shared().beginSyncContactData();
    // The test has not advanced the clock yet: the first page follows the branch list without a
    // gap.
    ASSERT_TRUE(waitFor([&] { return RVSyncDataManager::shared().pageCount() == 1; }));
    // The parameters travel as strings, so toString() is the right accessor here; on a JSON number
    // it would return an empty string.
    const QJsonObject branchParams = sentParams(kBranches, 0);
    EXPECT_EQ(branchParams.value(QStringLiteral("rowCount")).toString(), QStringLiteral("500"));
    EXPECT_EQ(branchParams.value(QStringLiteral("current")).toString(), QStringLiteral("1"));
    const auto stored = RVContactListDBHelper::selectContactBranchs();
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored.front()->branchName, QStringLiteral("新客户"));
    EXPECT_TRUE(stored.front()->isSelected);

    // Each round stops at 0.49 s, where no new request may exist, then adds the last 0.01 s and
    // expects exactly one more. Round 1 goes from one request to two, round 2 from two to three.
    for (int page = 1; page <= 2; ++page) {
        ASSERT_EQ(sent(kCustomers).size(), page);
        Clock::advance(0.49);
        processEvents(5);
        EXPECT_EQ(sent(kCustomers).size(), page) << "the next page waits half a second";
        Clock::advance(0.01);
        ASSERT_TRUE(waitFor([&] { return sent(kCustomers).size() == page + 1; }));
        if (page == 1) {
            // The next gap can be measured only once page two has been read. Without this wait,
            // the next round could advance the clock before the following request is scheduled.
            ASSERT_TRUE(waitFor([&] { return RVSyncDataManager::shared().pageCount() == 2; }));
        }
    }
    ASSERT_TRUE(waitFor([&] { return syncDone == 1; }));
    // 124 contacts at 50 a page need three requests. Pages count from 0, unlike the branch list,
    // which asks for page 1, and all three carry time 0 because no sync time is stored yet.
    for (int page = 0; page < 3; ++page) {
        const QJsonObject params = sentParams(kCustomers, page);
        EXPECT_EQ(params.value(QStringLiteral("current")).toString(), QString::number(page));
        EXPECT_EQ(params.value(QStringLiteral("rowCount")).toString(), QStringLiteral("50"));
        EXPECT_EQ(params.value(QStringLiteral("time")).toString(), QStringLiteral("0"));
        EXPECT_EQ(params.value(QStringLiteral("seller_id")).toString(), QStringLiteral("1"));
        EXPECT_EQ(params.value(QStringLiteral("session_token")).toString(), session);
    }
    EXPECT_FALSE(RVSyncDataManager::shared().isSyncContacts());
    EXPECT_EQ(branches.answers, QStringList{QStringLiteral("yes")});

    const auto contacts = RVContactListDBHelper::selectContactList();
    EXPECT_EQ(contacts.size(), kContacts);
    const auto fellow = RVContactListDBHelper::selectContactWithGroupId(10002, 10002);
    ASSERT_TRUE(fellow);
    EXPECT_EQ(fellow->nickname(), QStringLiteral("周一鸣"));
    EXPECT_FALSE(RVContactListDBHelper::selectContactWithGroupId(kUid, kUid))
        << "the user is no contact of itself";
    const auto first = RVContactListDBHelper::selectContactWithGroupId(20001, 20001);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->nickname(), QStringLiteral("王伟"));
    EXPECT_EQ(first->mSearchPinYin, RVPinyin::fullPinyin(QStringLiteral("王伟")));
    // The expected pinyin comes from the same converter, so two empty strings would also match;
    // this check rules that out.
    EXPECT_FALSE(first->mSearchPinYin.isEmpty());
    EXPECT_EQ(first->mSearchPinYinHead, RVPinyin::initials(QStringLiteral("王伟")));
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(20001)->nickname, QStringLiteral("王伟"));
    const auto time = RVSyncTimeDBHelper::selectWithMethod(RVSyncDataManager::kSellerCustomerListType);
    ASSERT_TRUE(time);
    EXPECT_EQ(time->time, QStringLiteral("1"));
}

// Contacts that could not be stored keep the time where it was, so the next sync asks for the
// same changes again instead of skipping them for good.
TEST_F(ContactSyncEndToEnd, TheSyncTimeMovesOnOnlyWithTheContactsStored) {
    ASSERT_TRUE(centre_test::failWritesOf(QStringLiteral("ContactListTable"), QStringLiteral("1")));
    RVSyncDataManager::shared().beginSyncContactData();
    // The done notification does not come when storing fails, so the wait is for the branch
    // answer, which arrives at the end of the contact phase either way.
    ASSERT_TRUE(waitFor([&] {
        Clock::advance(0.1);
        return !branches.answers.isEmpty();
    }));
    EXPECT_EQ(branches.answers, QStringList{QStringLiteral("yes")});
    EXPECT_EQ(syncDone, 0);
    EXPECT_FALSE(RVSyncDataManager::shared().isSyncContacts());
    // No row at all is expected, not a row with time 0, since no earlier sync succeeded.
    EXPECT_EQ(RVSyncTimeDBHelper::selectWithMethod(RVSyncDataManager::kSellerCustomerListType), nullptr);
    EXPECT_TRUE(RVContactListDBHelper::selectContactList().empty());

    centre_test::allowWritesOf(QStringLiteral("ContactListTable"));
    // The number of requests so far is also the index of the next one, so sentParams(kCustomers,
    // asked) below is the first page of the second sync.
    const int asked = int(sent(kCustomers).size());
    syncToTheEnd();
    EXPECT_EQ(sentParams(kCustomers, asked).value(QStringLiteral("time")).toString(), QStringLiteral("0"));
    EXPECT_EQ(RVSyncTimeDBHelper::selectWithMethod(RVSyncDataManager::kSellerCustomerListType)->time,
              QStringLiteral("1"));
    EXPECT_FALSE(RVContactListDBHelper::selectContactList().empty());
}

// A later sync asks from the stored time and applies what changed, deletions first.
TEST_F(ContactSyncEndToEnd, LaterSyncAppliesRenamesAndDeletions) {
    syncToTheEnd();
    ASSERT_EQ(syncDone, 1);
    // This chat row belongs to the contact about to be deleted and must disappear with it.
    addChatRow(20003, 20003, QStringLiteral("张娜"));
    // Each posted change moves the server's time on by one: it was 1 after the first sync, so the
    // rename and the deletion bring it to 3.
    harness.post(QStringLiteral("contact"), {{QStringLiteral("customer_uid"), 20002},
                                             {QStringLiteral("c_name"), QStringLiteral("李强强")}});
    harness.post(QStringLiteral("contact"),
                 {{QStringLiteral("customer_uid"), 20003}, {QStringLiteral("delete"), true}});
    // The user's selected branch survives the refresh.
    auto chosen = RVContactListDBHelper::selectBranchWithBranchId(3);
    chosen->isSelected = true;
    RVContactListDBHelper::updateBranchSelected(*chosen);

    syncToTheEnd();
    ASSERT_EQ(syncDone, 2);
    const QJsonObject params = sentParams(kCustomers, int(sent(kCustomers).size()) - 1);
    EXPECT_EQ(params.value(QStringLiteral("time")).toString(), QStringLiteral("1"));
    // The rename updates a row in place and only the deletion lowers the count, from 124 to 123.
    EXPECT_EQ(RVContactListDBHelper::selectContactList().size(), kContacts - 1);
    EXPECT_FALSE(RVContactListDBHelper::selectContactWithGroupId(20003, 20003));
    EXPECT_FALSE(RVChatListDBHelper::selectChatListItemWithContactId(20003));
    EXPECT_EQ(RVContactListDBHelper::selectContactWithGroupId(20002, 20002)->nickname(),
              QStringLiteral("李强强"));
    EXPECT_EQ(RVSyncTimeDBHelper::selectWithMethod(1)->time, QStringLiteral("3"));
    for (const auto& branch : RVContactListDBHelper::selectContactBranchs()) {
        // Comparing the two conditions checks both directions: branch 3 is still selected and no
        // other branch is.
        EXPECT_EQ(branch->isSelected, branch->branchId == 3) << branch->branchId;
    }

    // Nothing changed since: an empty last page still ends the sync and keeps its time.
    syncToTheEnd();
    ASSERT_EQ(syncDone, 3);
    EXPECT_EQ(
        sentParams(kCustomers, int(sent(kCustomers).size()) - 1).value(QStringLiteral("time")).toString(),
        QStringLiteral("3"));
    EXPECT_EQ(RVSyncTimeDBHelper::selectWithMethod(1)->time, QStringLiteral("3"));
    EXPECT_EQ(RVContactListDBHelper::selectContactList().size(), kContacts - 1);
}

// Reading a page makes its contacts' pinyin, whose first use builds ICU's rules: a worker does it,
// so a sync answered while the client starts leaves its main thread free. A page still being
// read when the contact phase starts again is dropped, not added to the new phase's contacts.
TEST_F(ContactSyncEndToEnd, PagesAreReadOnAWorkerAndAPageOfAnEndedPhaseIsDropped) {
    auto& sync = RVSyncDataManager::shared();
    {
        // While this object lives, worker jobs do not run; the closing brace lets them go on. The
        // first page's answer therefore stays unread for the whole block.
        HeldWorkers held;
        sync.beginSyncContactData();
        ASSERT_TRUE(waitFor([&] {
            // The server having the request is not enough. The client must also have no request
            // left open, so that a page count of 0 means the page waits for a worker and not for
            // the network.
            return sent(kCustomers).size() == 1 && RVNetworkAgent::sharedAgent().recordedRequestCount() == 0;
        }));
        processEvents();
        EXPECT_EQ(sync.pageCount(), 0) << "the first page's answer is read on the main thread";
        EXPECT_TRUE(sync.syncContactList().empty());
        // Starts the contact phase again while the first page is still unread, which makes that
        // page part of an ended phase.
        sync.reqForContactListDataWithIsCustomer(false);
        ASSERT_TRUE(waitFor([&] { return sent(kCustomers).size() == 2; }));
    }
    ASSERT_TRUE(waitFor([&] {
        Clock::advance(0.1);
        return syncDone == 1;
    }));
    // One request of the dropped phase plus the three pages of the new one.
    EXPECT_EQ(sent(kCustomers).size(), 4);
    EXPECT_EQ(RVContactListDBHelper::selectContactList().size(), kContacts);
    const auto stored = RVContactListDBHelper::selectContactWithGroupId(20001, 20001);
    ASSERT_TRUE(stored);
    // Spelled out here, so the converter is checked against fixed text and not against itself.
    EXPECT_EQ(stored->mSearchPinYin, QStringLiteral("wangwei"));
    EXPECT_EQ(stored->mSearchPinYinHead, QStringLiteral("ww"));
    EXPECT_EQ(RVSyncTimeDBHelper::selectWithMethod(RVSyncDataManager::kSellerCustomerListType)->time,
              QStringLiteral("1"));
}

// While messages sync, the rows keep their names and a flag says so; once the messages are live,
// the rows the sync made before the contacts came (standing for the customer service) are named
// for their partners, and the flag is cleared.
TEST_F(ContactSyncEndToEnd, WhileMessagesSyncChatRowsKeepTheirNamesUntilTheSyncEnds) {
    // The row sits in partner 20001's group but carries 90001 as its contact, as a row made before
    // the contacts arrived.
    addChatRow(20001, 90001, QStringLiteral("澜序通客服"));
    // State 2 means messages are still syncing; state 1, set further down, means they are live.
    RVMessageParserManager::shared().updateParserState(2);
    syncToTheEnd();
    ASSERT_EQ(syncDone, 1);
    EXPECT_EQ(RVChatListDBHelper::selectChatListItemWithContactId(20001)->nickname,
              QStringLiteral("澜序通客服"));
    const QString flag = RVSyncDataManager::freshContactInfoKey(kUid);
    EXPECT_TRUE(UserDefaults::standard().boolForKey(flag));

    // Registered only after the contact sync, so the counter sees just the renaming that the
    // switch to live messages sets off.
    NotificationCenter::defaultCenter().addObserver(RVContactOfUserInfoDidChangedNoti, &observer,
                                                    [this](const Notification&) { ++namesChanged; });
    RVMessageParserManager::shared().updateParserState(1);
    ASSERT_TRUE(waitFor([&] { return namesChanged > 0; }));
    const auto row = RVChatListDBHelper::selectChatListItemWithContactId(20001);
    EXPECT_EQ(row->nickname, QStringLiteral("王伟"));
    // The repair replaces the contact id as well as the name: 90001 becomes 20001.
    EXPECT_EQ(row->contactId, 20001);
    EXPECT_FALSE(UserDefaults::standard().boolForKey(flag));
}

// Fails each of the two requests in turn. A failed branch list answers "no" and no page is
// requested; a failed first page leaves the branch answer at "yes" after a single page request. In
// both cases no contact and no sync time is stored, and the done notification stays away.
TEST_F(ContactSyncEndToEnd, AFailedRequestStoresNothing) {
    struct Row {
        QString failing;
        QStringList answers;
        int contactRequests;
    };
    const Row rows[] = {
        {kBranches, {QStringLiteral("no")}, 0},
        {kCustomers, {QStringLiteral("yes")}, 1},
    };
    for (const auto& row : rows) {
        const int before = int(sent(kCustomers).size());
        // The recorder adds up across rows, and the wait below ends on the first answer, so a
        // leftover answer would end it at once.
        branches.answers.clear();
        // Only one request fails, so the failure is used up within its own row and does not reach
        // the next one.
        harness.post(QStringLiteral("fail"), {{QStringLiteral("cmd"), row.failing},
                                              {QStringLiteral("code"), 1},
                                              {QStringLiteral("msg"), QStringLiteral("系统繁忙")},
                                              {QStringLiteral("times"), 1}});
        RVSyncDataManager::shared().beginSyncContactData();
        ASSERT_TRUE(waitFor([&] { return !branches.answers.isEmpty(); }));
        EXPECT_EQ(branches.answers, row.answers);
        EXPECT_EQ(int(sent(kCustomers).size()) - before, row.contactRequests);
        EXPECT_FALSE(RVSyncDataManager::shared().isSyncContacts());
        EXPECT_TRUE(RVContactListDBHelper::selectContactList().empty());
        EXPECT_FALSE(RVSyncTimeDBHelper::selectWithMethod(1));
        EXPECT_EQ(syncDone, 0);
    }
}

// A reset (a logout) while a request is on its way: its answer arrives later and does nothing,
// even once the session it carried has ended, and a new sync runs cleanly afterwards.
TEST_F(ContactSyncEndToEnd, AResetLeavesTheRequestInFlightUnheard) {
    struct Row {
        const char* name;
        QString held;         // the interface whose answer is late
        int customersAtReset; // page requests already sent when the reset comes
    };
    const Row rows[] = {
        {"branch list", kBranches, 0},
        {"first page", kCustomers, 1},
    };
    int forcedLogouts = 0;
    QObject context;
    NotificationCenter::defaultCenter().addObserver(RVUserDidExistForReqErrorNotification, &context,
                                                    [&](const Notification&) { ++forcedLogouts; });
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const int branchesBefore = int(sent(kBranches).size());
        const int customersBefore = int(sent(kCustomers).size());
        // The server holds the answer for real time, not the test clock.
        harness.post(QStringLiteral("delay"),
                     {{QStringLiteral("cmd"), row.held}, {QStringLiteral("seconds"), 0.4}});
        RVSyncDataManager::shared().beginSyncContactData();
        // The reset must land while the request is open, so the test waits until the server has
        // seen it. The count grows by one from the value taken before this row, for whichever
        // command is held.
        ASSERT_TRUE(waitFor([&] {
            return int(sent(row.held).size()) ==
                   (row.held == kBranches ? branchesBefore : customersBefore) + 1;
        }));
        RVSyncDataManager::shared().clearSyncContactData();
        EXPECT_FALSE(RVSyncDataManager::shared().isSyncContacts());
        // Ends the session after the request has reached the server, so the late answer comes back
        // to a session that no longer exists.
        harness.post(QStringLiteral("kick"), {{QStringLiteral("uid"), kUid}});
        // Two clocks have to pass. The ten steps add 1 s of virtual time, twice the gap between
        // pages, so a surviving timer would send its request. The condition that never holds makes
        // waitFor use up its timeout, which gives the delayed answer real time to arrive.
        for (int step = 0; step < 10; ++step) {
            Clock::advance(0.1);
            waitFor([] { return false; }, 100);
        }
        // The delay stays in force until it is changed, so it is set back to 0 before the next
        // sync.
        harness.post(QStringLiteral("delay"),
                     {{QStringLiteral("cmd"), row.held}, {QStringLiteral("seconds"), 0}});
        EXPECT_EQ(int(sent(kCustomers).size()) - customersBefore, row.customersAtReset);
        EXPECT_EQ(forcedLogouts, 0);
        EXPECT_TRUE(branches.answers.isEmpty());
        EXPECT_EQ(syncDone, 0);
        EXPECT_TRUE(RVContactListDBHelper::selectContactList().empty());
        EXPECT_FALSE(RVSyncTimeDBHelper::selectWithMethod(1));
        // When the first page is the one held, the branch list was already answered before the
        // reset, so empty branches are expected only in the other case.
        if (row.held == kBranches) {
            EXPECT_TRUE(RVContactListDBHelper::selectContactBranchs().empty());
        }
        // The old session was ended above. The identity source reads this member, so the next sync
        // signs in with the new one.
        session = harness.issueSession(kUid);
    }
    // The next sign-in's sync goes through.
    syncToTheEnd();
    EXPECT_EQ(syncDone, 1);
    EXPECT_EQ(RVContactListDBHelper::selectContactList().size(), kContacts);
    EXPECT_EQ(forcedLogouts, 0);
}

// Posts hand-made forms to the API: a correctly signed one is accepted, while a changed, an
// unsigned and a wrongly owned one are each refused.
TEST_F(ContactSyncEndToEnd, TheServerRefusesAWrongSignatureAndAForeignSession) {
    // All values must be strings, because the form is built with toString(), which would turn a
    // number into an empty value.
    QJsonObject params{{QStringLiteral("cmd"), kBranches},
                       {QStringLiteral("uid"), QStringLiteral("10001")},
                       {QStringLiteral("ctype"), QStringLiteral("3")},
                       {QStringLiteral("platform"), QStringLiteral("0")},
                       {QStringLiteral("session_token"), session},
                       {QStringLiteral("rowCount"), QStringLiteral("500")},
                       {QStringLiteral("current"), QStringLiteral("1")}};
    const auto post = [&](const QJsonObject& fields) {
        QUrlQuery form;
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            // Each value is encoded before it goes in, because QUrlQuery leaves a plus sign as it
            // is and a form decoder would read that as a space.
            form.addQueryItem(it.key(), QString::fromLatin1(QUrl::toPercentEncoding(it.value().toString())));
        }
        return harness
            .http("POST", QStringLiteral("/api"), form.query(QUrl::FullyEncoded).toUtf8(),
                  {{"Content-Type", "application/x-www-form-urlencoded"}})
            .json();
    };
    params.insert(QStringLiteral("token"), RVNetwork::secretKeyWithParamer(params.toVariantMap()));
    EXPECT_EQ(post(params).value(QStringLiteral("code")).toInt(), 0);
    // The params now contain the token, yet the signature is unchanged, so the token is not part
    // of what is signed.
    EXPECT_EQ(params.value(QStringLiteral("token")).toString(), apiSignature(params));

    // Keeps the token made for a rowCount of 500, so it no longer fits the fields.
    QJsonObject tampered = params;
    tampered.insert(QStringLiteral("rowCount"), QStringLiteral("5000"));
    const QJsonObject refused = post(tampered);
    EXPECT_NE(refused.value(QStringLiteral("code")).toInt(), 0);
    EXPECT_EQ(refused.value(QStringLiteral("msg")).toString(), QStringLiteral("签名错误"));
    QJsonObject unsigned_ = params;
    unsigned_.remove(QStringLiteral("token"));
    EXPECT_EQ(post(unsigned_).value(QStringLiteral("msg")).toString(), QStringLiteral("签名错误"));

    QJsonObject foreign = params;
    foreign.insert(QStringLiteral("uid"), QStringLiteral("10002"));
    // The old token goes first and a new one is made for the changed uid. The signature is then
    // valid, and the refusal can only come from the session belonging to 10001. The 10002 expected
    // below is the server's error code, not the uid that happens to have the same digits.
    foreign.remove(QStringLiteral("token"));
    foreign.insert(QStringLiteral("token"), RVNetwork::secretKeyWithParamer(foreign.toVariantMap()));
    EXPECT_EQ(post(foreign).value(QStringLiteral("code")).toInt(), 10002);
}

// A session ended elsewhere answers 10002: the caller hears it first, then the forced logout.
TEST_F(ContactSyncEndToEnd, AnEndedSessionRaisesTheForcedLogoutAfterTheCompletion) {
    harness.post(QStringLiteral("kick"), {{QStringLiteral("uid"), kUid}});
    // Both callbacks write to one list, so their order can be compared as well as their content.
    QStringList events;
    QObject context;
    NotificationCenter::defaultCenter().addObserver(
        RVUserDidExistForReqErrorNotification, &context,
        [&](const Notification&) { events << QStringLiteral("logout"); });
    RVNetwork::reqWithMethod(kBranches, {}, true,
                             [&](bool status, int code, const QString&, const QVariant&) {
                                 // The bool prints as 1. A refusal by the server still comes with
                                 // a true status, and the error is told by the code alone.
                                 events << QStringLiteral("completion %1 %2").arg(status).arg(code);
                             });
    // Both callbacks hold references to locals of this test, so they have to run before it
    // returns.
    ASSERT_TRUE(waitFor([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (QStringList{QStringLiteral("completion 1 10002"), QStringLiteral("logout")}));
}
