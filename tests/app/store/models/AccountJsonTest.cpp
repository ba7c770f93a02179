/*
 * Decodes accounts with RVAccount::fromJson() from JSON text and from a map, without any store.
 * One test gives the nested statistics and seller objects in full, the other leaves them out or
 * malformed, which must not prevent the account from being built.
 */
#include "RVAccount.h"

#include <gtest/gtest.h>

TEST(AccountJsonTest, UserInfoMapsNestedStatisticsAndSeller) {
    const auto account = RVAccount::fromJson(QStringLiteral(
        R"({"guid":123,"invitee_guid":"0","session_id":"s-1","user_type":"2","nickname":"小明",
            "statistics":{"amount":"12.50","total_order":7},
            "seller_info":{"seller_id":"88","service_id":"90001","service_name":"客服","is_lumra":"1"}})"));
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->uid, 123);
    EXPECT_EQ(account->accountType, 2u);
    EXPECT_EQ(account->sessionId, "s-1");
    EXPECT_EQ(account->amount, "12.50");
    // A number in the JSON becomes text here, while the amount keeps its trailing zero because it
    // was text already.
    EXPECT_EQ(account->totalOrder, "7");
    // A member missing from the JSON leaves the field null.
    EXPECT_TRUE(account->totalAmount.isNull());
    ASSERT_NE(account->sellerInfo, nullptr);
    EXPECT_EQ(account->sellerInfo->serviceUid, "90001");
    EXPECT_TRUE(account->sellerInfo->isOpenLumra);
    // The login fields are not among the members given and stay 0.
    EXPECT_EQ(account->loginTime, 0);
    EXPECT_EQ(account->isLogin, 0);
}

TEST(AccountJsonTest, MissingStatisticsAndSellerStayEmpty) {
    // The statistics are a text where an object is expected; they are treated as absent and the
    // rest is still read.
    const auto account = RVAccount::fromJson(QVariantMap{{"guid", "5"}, {"statistics", "oops"}});
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->uid, 5);
    EXPECT_TRUE(account->amount.isNull());
    EXPECT_TRUE(account->spreadPeopelEffective.isNull());
    EXPECT_EQ(account->sellerInfo, nullptr);
    // An array is no account, so the result is null and not an empty item.
    EXPECT_EQ(RVAccount::fromJson(QStringLiteral("[]")), nullptr);
}
