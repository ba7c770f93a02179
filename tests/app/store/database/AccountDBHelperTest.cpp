#include "RVAccountDBHelper.h"
#include "StoreTestFixture.h"

namespace {

RVAccount storedAccount() {
    RVAccount account;
    account.uid = 123;
    account.sessionId = QStringLiteral("session-1");
    account.nickname = QStringLiteral("老王");
    account.loginTime = 1700000000;
    account.isLogin = 1;
    return account;
}

} // namespace

using AccountDBHelperTest = StoreTest;

TEST_F(AccountDBHelperTest, SellerInformationSurvivesTheRowOrStaysAbsent) {
    RVAccount withoutSeller = storedAccount();
    ASSERT_TRUE(RVAccountDBHelper::insertOrReplaceAccount(withoutSeller));
    EXPECT_EQ(RVAccountDBHelper::selectLoginAccount()->sellerInfo, nullptr);

    auto seller = std::make_shared<RVAccountSellerItem>();
    seller->sellerId = QStringLiteral("88");
    seller->serviceName = QStringLiteral("客服小美");
    seller->serviceUid = QStringLiteral("90001");
    seller->isOpenLumra = true;
    RVAccount withSeller = storedAccount();
    withSeller.sellerInfo = seller;
    ASSERT_TRUE(RVAccountDBHelper::insertOrReplaceAccount(withSeller));

    const auto read = RVAccountDBHelper::selectLoginAccount();
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->sellerInfo, nullptr);
    EXPECT_EQ(read->sellerInfo->sellerId, "88");
    EXPECT_EQ(read->sellerInfo->serviceName, "客服小美");
    EXPECT_EQ(read->sellerInfo->serviceUid, "90001");
    EXPECT_TRUE(read->sellerInfo->isOpenLumra);
    EXPECT_TRUE(read->sellerInfo->brandName.isNull());
}

TEST_F(AccountDBHelperTest, UpdateWritesProfileButKeepsSessionAndSignInMark) {
    ASSERT_TRUE(RVAccountDBHelper::insertOrReplaceAccount(storedAccount()));

    RVAccount changed = storedAccount();
    changed.nickname = QStringLiteral("新名字");
    changed.avatarUrl = QStringLiteral("http://img/a.png");
    changed.sessionId = QStringLiteral("other-session");
    changed.loginTime = 5;
    changed.isLogin = 0;
    ASSERT_TRUE(RVAccountDBHelper::updateAccountInfo(changed));

    const auto read = RVAccountDBHelper::selectLoginAccount();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->nickname, "新名字");
    EXPECT_EQ(read->avatarUrl, "http://img/a.png");
    EXPECT_EQ(read->sessionId, "session-1");
    EXPECT_EQ(read->loginTime, 1700000000);
    EXPECT_EQ(read->isLogin, 1);
}

TEST_F(AccountDBHelperTest, UpdateOfAnUnknownUidCreatesNothing) {
    RVAccount stranger = storedAccount();
    stranger.uid = 999;
    EXPECT_TRUE(RVAccountDBHelper::updateAccountInfo(stranger));
    EXPECT_EQ(RVAccountDBHelper::selectLoginAccount(), nullptr);
    EXPECT_EQ(RVAccountDBHelper::selectLastLoginAccount(), nullptr);
}

TEST_F(AccountDBHelperTest, LastLoginIsTheNewestLoginTime) {
    RVAccount older = storedAccount();
    older.isLogin = 0;
    RVAccount newer = storedAccount();
    newer.uid = 124;
    newer.isLogin = 0;
    newer.loginTime = older.loginTime + 10;
    ASSERT_TRUE(RVAccountDBHelper::insertOrReplaceAccount(older));
    ASSERT_TRUE(RVAccountDBHelper::insertOrReplaceAccount(newer));
    EXPECT_EQ(RVAccountDBHelper::selectLoginAccount(), nullptr);
    EXPECT_EQ(RVAccountDBHelper::selectLastLoginAccount()->uid, 124);
}
