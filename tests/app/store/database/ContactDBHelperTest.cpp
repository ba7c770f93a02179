#include "RVContactListDBHelper.h"
#include "StoreTestFixture.h"

namespace {

std::shared_ptr<RVContactItem> contact(qint64 contactId, qint64 groupId, const QString& nickname) {
    auto item = std::make_shared<RVContactItem>();
    item->contactId = contactId;
    item->groupId = groupId;
    item->setNickname(nickname);
    return item;
}

std::shared_ptr<RVContactListBranchItem> branch(int branchId, int sort, const QString& name = {}) {
    auto item = std::make_shared<RVContactListBranchItem>();
    item->branchId = branchId;
    item->sort = sort;
    item->branchName = name;
    return item;
}

QStringList nicknames(const RVContactRows& contacts) {
    QStringList names;
    for (const auto& item : contacts) {
        names << item->nickname();
    }
    names.sort();
    return names;
}

} // namespace

using ContactDBHelperTest = StoreTest;

TEST_F(ContactDBHelperTest, OneRowPerPartnerAndConversation) {
    ASSERT_TRUE(RVContactListDBHelper::insertOrReplaceContact(*contact(1, 10, "first")));
    ASSERT_TRUE(RVContactListDBHelper::insertOrReplaceContact(*contact(1, 10, "replaced")));
    ASSERT_TRUE(RVContactListDBHelper::insertOrReplaceContact(*contact(1, 11, "second chat")));
    ASSERT_TRUE(RVContactListDBHelper::insertOrReplaceContact(*contact(2, 12, "other")));

    EXPECT_EQ(RVContactListDBHelper::selectContactList().size(), 3u);
    EXPECT_EQ(RVContactListDBHelper::selectContactWithGroupId(10, 1)->nickname(), "replaced");
    EXPECT_EQ(RVContactListDBHelper::selectContactWithGroupId(10, 2), nullptr);

    ASSERT_TRUE(RVContactListDBHelper::deleteContactListWithList({contact(1, 999, "")}));
    EXPECT_EQ(nicknames(RVContactListDBHelper::selectContactList()), QStringList{"other"});
}

TEST_F(ContactDBHelperTest, SearchKeysAreFullPinyinAndInitials) {
    struct Case {
        QString nickname;
        QString full;
        QString initials;
    };
    const Case cases[] = {
        {QStringLiteral("张三"), "zhangsan", "zs"},
        {QStringLiteral("吕布"), "lvbu", "lb"},
        {QStringLiteral("Tom张"), "tomzhang", ""},
        {QStringLiteral("王小2"), "wangxiao2", "wx"},
        {QString(), "", ""},
        {QStringLiteral(""), "", ""},
    };
    for (const auto& test : cases) {
        const auto item = contact(1, 1, test.nickname);
        EXPECT_EQ(item->mSearchPinYin, test.full) << test.nickname.toStdString();
        EXPECT_EQ(item->mSearchPinYinHead, test.initials) << test.nickname.toStdString();
        EXPECT_FALSE(item->mSearchPinYin.isNull());
    }
}

TEST_F(ContactDBHelperTest, ContactsAreFoundByChineseTextFullPinyinAndInitials) {
    ASSERT_TRUE(RVContactListDBHelper::insertContactList({contact(1, 10, QStringLiteral("张三丰")),
                                                          contact(2, 20, QStringLiteral("李四")),
                                                          contact(3, 30, QStringLiteral("张小凡"))}));
    const std::pair<QString, QStringList> cases[] = {
        {QStringLiteral("张"), {"张三丰", "张小凡"}},
        {QStringLiteral("zhang"), {"张三丰", "张小凡"}},
        {QStringLiteral("ZSF"), {"张三丰"}},
        {QStringLiteral("lis"), {"李四"}},
        {QStringLiteral("sanfeng"), {"张三丰"}},
        {QStringLiteral("王"), {}},
        {QStringLiteral(" "), {}},
    };
    for (const auto& [query, expected] : cases) {
        EXPECT_EQ(nicknames(RVContactListDBHelper::searchContacts(query)), expected) << query.toStdString();
    }
}

TEST_F(ContactDBHelperTest, StoredSearchKeysReadBack) {
    ASSERT_TRUE(RVContactListDBHelper::insertOrReplaceContact(*contact(1, 10, QStringLiteral("张三"))));
    const auto read = RVContactListDBHelper::selectContactWithGroupId(10, 1);
    EXPECT_EQ(read->mSearchPinYin, "zhangsan");
    EXPECT_EQ(read->mSearchPinYinHead, "zs");
}

TEST_F(ContactDBHelperTest, BranchesOrderBySortAndSurviveABadRefresh) {
    ASSERT_TRUE(RVContactListDBHelper::insertContactBranchs({branch(1, 1), branch(3, 3), branch(2, 2)}));
    std::vector<int> order;
    for (const auto& item : RVContactListDBHelper::selectContactBranchs()) {
        order.push_back(item->sort);
    }
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));

    std::vector<size_t> skipped;
    EXPECT_TRUE(RVContactListDBHelper::insertContactBranchs(
        {branch(7, 1, "a"), branch(7, 2, "b"), branch(8, 0)}, &skipped));
    EXPECT_EQ(skipped, std::vector<size_t>{1});
    const auto branches = RVContactListDBHelper::selectContactBranchs();
    ASSERT_EQ(branches.size(), 2u);
    EXPECT_EQ(RVContactListDBHelper::selectBranchWithBranchId(7)->branchName, "a");
    EXPECT_EQ(RVContactListDBHelper::selectBranchWithBranchId(1), nullptr);
}

TEST_F(ContactDBHelperTest, SelectingABranchClearsTheOthers) {
    auto first = branch(1, 1);
    first->isSelected = true;
    ASSERT_TRUE(RVContactListDBHelper::insertContactBranchs({first, branch(2, 2)}));
    auto second = branch(2, 2);
    second->isSelected = true;
    ASSERT_TRUE(RVContactListDBHelper::updateBranchSelected(*second));
    EXPECT_FALSE(RVContactListDBHelper::selectBranchWithBranchId(1)->isSelected);
    EXPECT_TRUE(RVContactListDBHelper::selectBranchWithBranchId(2)->isSelected);
}

TEST_F(ContactDBHelperTest, SyncRepliesMapToContactsAndBranches) {
    const auto fromFid = RVContactItem::fromJson(QVariantMap{
        {"fid", "9007199254740993"}, {"cs_id", 77}, {"c_name", QStringLiteral("张三")}, {"isDelete", "1"}});
    ASSERT_NE(fromFid, nullptr);
    EXPECT_EQ(fromFid->contactId, 9'007'199'254'740'993);
    EXPECT_EQ(fromFid->groupId, 77);
    EXPECT_EQ(fromFid->mSearchPinYinHead, "zs");
    EXPECT_TRUE(fromFid->isDelete);

    const auto preferred = RVContactItem::fromJson(QStringLiteral(R"({"customer_uid": 5, "fid": 6})"));
    EXPECT_EQ(preferred->contactId, 5);

    const auto group =
        RVContactListBranchItem::fromJson(QVariantMap{{"sg_id", "4"}, {"gname", "VIP"}, {"sort", 9}});
    EXPECT_EQ(group->branchId, 4);
    EXPECT_EQ(group->branchName, "VIP");
    EXPECT_EQ(group->sort, 9);
    EXPECT_EQ(RVContactItem::fromJson(QStringLiteral("[1,2]")), nullptr);
}
