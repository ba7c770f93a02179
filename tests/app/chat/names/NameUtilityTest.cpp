/*
 * Checks which name is shown for a contact record and for a bare id. The fixture logs an account
 * in under a temporary home and closes the common database before and after, so the lookups by id
 * work on what the test has put in. Names of a record are read straight from the object in memory.
 * For ids, contacts and a chat list row are stored first, and then one table of ids is run through
 * the in-person and the in-group lookup.
 */
#include "WQNameUtility.h"

#include "RVAccountManager.h"
#include "RVChatListDBHelper.h"
#include "RVContactListDBHelper.h"
#include "RVDatabaseManager.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

class NameUtility : public ::testing::Test {
protected:
    void SetUp() override {
        // A database still open from earlier would belong to another home, so it is closed before
        // the account is set up.
        RVDatabaseManager::sharedManager().closeCommonDB();
        ASSERT_TRUE(RVAccountManager::setupAccountInfo(
            QVariantMap{{"guid", 10001},
                        {"session_id", "s"},
                        {"nickname", "我自己"},
                        {"seller_info", QVariantMap{{"seller_id", 7}, {"service_id", "90001"}}}}));
    }
    void TearDown() override {
        RVAccountManager::exitAccount();
        RVDatabaseManager::sharedManager().closeCommonDB();
    }
    // As a member it is made before SetUp and destroyed after TearDown, so the database is closed
    // before the home goes away.
    testing_support::TempHome m_home;
};

} // namespace

TEST_F(NameUtility, RecordsShowTheirNicknameAsItIsEvenWhenEmpty) {
    RVContactItem contact;
    contact.phone = QStringLiteral("13800000002");
    // The phone number is set and still not used in place of the missing nickname.
    EXPECT_EQ(WQNameUtility::selectNameShow(&contact), QString());
    contact.setNickname(QStringLiteral("张三"));
    for (const QString& name :
         {WQNameUtility::selectNameShow(&contact), WQNameUtility::selectCompanyListNameShow(&contact),
          WQNameUtility::selectNameShowInDiscussWithModel(&contact)}) {
        EXPECT_EQ(name, QStringLiteral("张三"));
    }
    // The cast says which kind of record the null pointer stands for; a null record gives an empty
    // name.
    EXPECT_EQ(WQNameUtility::selectNameShow(static_cast<const RVContactItem*>(nullptr)), QString());
}

TEST_F(NameUtility, IdsAreNamedFromTheAccountTheContactThenTheChatListRow) {
    RVContactItem contact;
    contact.contactId = 90001;
    // The lookup goes by groupId, 10002 here. The chat list row below has the same contactId but
    // groupId 10003, so that id finds no contact and takes its name from the row.
    contact.groupId = 10002;
    contact.setNickname(QStringLiteral("李四"));
    ASSERT_TRUE(RVContactListDBHelper::insertOrReplaceContact(contact));
    RVChatListItem row;
    row.groupId = 10003;
    row.contactId = 90001;
    row.nickname = QStringLiteral("王五");
    ASSERT_TRUE(RVChatListDBHelper::insertOrUpdateChatListItem(row));

    RVContactItem member;
    member.contactId = 20005;
    // The 3 is the group passed to the in-group lookup below. It is why 20005 has a name there and
    // none in person.
    member.groupId = 3;
    member.setNickname(QStringLiteral("群友"));
    ASSERT_TRUE(RVContactListDBHelper::insertOrReplaceContact(member));

    // In a group the member's own record names them first, and a member known nowhere is
    // still named, by the id, so a quote header never starts with an empty name.
    struct Case {
        qint64 uid;
        QString inPerson;
        QString inGroup;
    };
    // 55555 is stored nowhere and becomes its own number in the group, while 0 stays empty in
    // both.
    for (const Case& c :
         {Case{10001, "我自己", "我自己"}, Case{10002, "李四", "李四"}, Case{10003, "王五", "王五"},
          Case{20005, "", "群友"}, Case{55555, "", "55555"}, Case{0, "", ""}}) {
        SCOPED_TRACE(c.uid);
        EXPECT_EQ(WQNameUtility::selectNameShowInPerson(c.uid), c.inPerson);
        EXPECT_EQ(WQNameUtility::selectNameShowInDiscuss(c.uid, 3), c.inGroup);
    }
    EXPECT_EQ(WQNameUtility::selectDiscussionName(10003), QStringLiteral("王五"));
}
