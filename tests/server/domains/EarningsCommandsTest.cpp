// Earnings, promotion, income and expenditure, withdrawal and the collection account.
#include "ServerHarness.h"

#include "Clock.h"
#include "CommandRegistry.h"
#include "DecimalText.h"
#include "PlatformServer.h"
#include "ServerContext.h"
#include "TestSupport.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <array>
#include <map>

using namespace testing_support;

namespace {

// Checks the money side of an account by running command handlers directly against the harness
// server's data. The summary figures in the user info reply are recomputed from the order, member
// and balance movement lists, for each user in the store. Other tests cover paging and filters,
// goods lookups, binding a collection account and withdrawing. A withdrawal needs a bound account,
// so bind comes before the amounts are tried, and statistics is read again after a change to see
// its effect.
class EarningsCommands : public ::testing::Test {
protected:
    static constexpr qint64 kUid = 10001;

    Envelope call(const QString& cmd, const QJsonObject& params = {}, qint64 uid = kUid) {
        const auto* command = harness.server().commands().find(cmd);
        // This check does not end the test; a missing command yields an error reply with code -1,
        // so the caller's own checks fail too.
        EXPECT_NE(command, nullptr) << cmd.toStdString();
        return command ? command->handler(CommandRequest{uid, params, harness.server().context()})
                       : Envelope::error(-1, QString());
    }
    QJsonObject statistics() {
        return call("tamrino.Member.user.getUserInfo").data.toObject().value("statistics").toObject();
    }
    // ASSERT_EQ needs a function returning void, and on failure it leaves only this helper; the
    // calling test carries on.
    void bind() {
        ASSERT_EQ(call("tamrino.Member.user.setUserCollectionAccount",
                       {{"real_name", "林晓"}, {"collection_account", "linxiao@example.com"}, {"type", "2"}})
                      .code.toInt(),
                  0);
    }

    // Members are built in this order and destroyed in reverse, so the virtual time is in place
    // before the server starts and outlasts it.
    VirtualTimeScope time;
    ServerHarness harness;
};

// The mine page's figures and the lists behind them tell one story for every user of the data:
// the orders make the order figures, each promoted member carries its own orders, and the balance
// movements are the whole history of the balance.
TEST_F(EarningsCommands, EveryUsersFiguresAgreeWithItsLists) {
    // Collects a whole list page by page. A page with fewer than 100 rows counts as the last, so a
    // list of exactly 100 rows takes a second, empty page to finish. params is taken by value,
    // which leaves the caller's object without the paging keys.
    const auto whole = [&](const char* cmd, const char* key, qint64 uid, QJsonObject params) {
        QJsonArray rows;
        params.insert("limit", "100");
        for (int page = 1;; ++page) {
            params.insert("page", QString::number(page));
            const QJsonArray got = call(cmd, params, uid).data.toObject().value(key).toArray();
            for (const QJsonValue& row : got) {
                rows.append(row);
            }
            if (got.size() < 100) {
                return rows;
            }
        }
    };
    // Sums are compared as whole cents, which avoids rounding: "12.50" counts as 1250. Text that
    // gives no amount becomes -1.
    const auto cents = [](const QJsonValue& value) {
        return DecimalText::toCents(value.toString()).value_or(-1);
    };
    for (const QJsonValue& user : harness.server().context().store.table("users")) {
        const qint64 uid = user["uid"].toInteger();
        SCOPED_TRACE(uid);
        const QJsonObject figures =
            call("tamrino.Member.user.getUserInfo", {}, uid).data.toObject().value("statistics").toObject();
        const QJsonArray orders = whole("tamrino.member.user.orders", "list", uid, {{"state", "0"}});
        const QJsonArray members = whole("tamrino.member.user.memberSpread", "list", uid, {{"state", "0"}});
        const QJsonArray movements = whole("tamrino.member.user.incomeExpend", "rows", uid, {});

        // Status 5 is paid out, 1 not settled, 2 and 3 settled and not paid out, 4 lapsed.
        std::array<qint64, 6> byStatus{};
        std::map<QString, std::array<qint64, 3>> byMember; // orders, bonus, lapsed bonus
        for (const QJsonValue& order : orders) {
            const int status = order["status"].toInt();
            // The status indexes byStatus below, which has slots 0 to 5 with slot 0 unused, so a
            // value outside 1 to 5 has to stop the test here.
            ASSERT_TRUE(status >= 1 && status <= 5) << order["order_id"].toString().toStdString();
            const qint64 amount = cents(order["amount"]);
            byStatus[size_t(status)] += amount;
            // The first order of a member creates a zeroed entry, so the size of the map is the
            // number of different buyers.
            auto& member = byMember[order["member_info"]["member_id"].toString()];
            member[0] += 1;
            // A lapsed order still raises the order count, but its amount goes to slot 2 and stays
            // out of the bonus in slot 1.
            member[status == 4 ? 2 : 1] += amount;
        }
        EXPECT_EQ(figures["total_order"].toString().toLongLong(), orders.size());
        // This has to come before the member loop, which erases entries from byMember.
        EXPECT_EQ(figures["total_order_person"].toString().toLongLong(), qint64(byMember.size()));
        EXPECT_EQ(cents(figures["amount_arrive"]), byStatus[5]);
        EXPECT_EQ(cents(figures["amount_not_settle"]), byStatus[1]);
        EXPECT_EQ(cents(figures["amount_not_give"]), byStatus[2] + byStatus[3]);
        EXPECT_EQ(cents(figures["amount_not_arrive"]), byStatus[1] + byStatus[2] + byStatus[3]);
        // Every status but 4 is in the total; lapsed amounts are left out although their orders
        // count in total_order.
        EXPECT_EQ(cents(figures["total_amount"]), byStatus[1] + byStatus[2] + byStatus[3] + byStatus[5]);

        int ordering = 0;
        for (const QJsonValue& member : members) {
            const QString id = member["member_id"].toString();
            // A member without orders compares against zeros. count and at are used because []
            // would add an entry to the map.
            const auto own = byMember.count(id) ? byMember.at(id) : std::array<qint64, 3>{};
            EXPECT_EQ(member["total_order"].toInt(), own[0]) << id.toStdString();
            EXPECT_EQ(cents(member["total_amount"]), own[1]) << id.toStdString();
            EXPECT_EQ(cents(member["amount_invalid"]), own[2]) << id.toStdString();
            // What remains after the loop are buyers missing from the member list. A member with
            // orders who is listed twice would meet zeros the second time and fail.
            byMember.erase(id);
            // A member counts as effective with a single order, even a lapsed one, since own[0]
            // counts those too.
            ordering += own[0] > 0 ? 1 : 0;
        }
        EXPECT_TRUE(byMember.empty()) << "a buyer who is no promoted member";
        EXPECT_EQ(figures["spread_peopel_total"].toString().toLongLong(), members.size());
        EXPECT_EQ(figures["spread_peopel_effective"].toString().toLongLong(), ordering);

        // Oldest first, from nothing: each row's balance follows from the one before.
        qint64 balance = 0;
        qint64 credited = 0;
        qint64 withdrawn = 0;
        // The list comes newest first, so the walk starts at its end. The index is signed, which
        // lets it drop below zero and end the loop.
        for (qsizetype i = movements.size() - 1; i >= 0; --i) {
            const QJsonValue row = movements[i];
            const qint64 money = cents(row["money"]);
            // Type 1 adds to the balance and any other type takes from it.
            balance += row["type"].toInt() == 1 ? money : -money;
            EXPECT_EQ(cents(row["amount"]), balance) << row["income_id"].toString().toStdString();
            const int kind = row["op_type"].toInt();
            credited += kind == 1 ? money : 0;
            // Kind 11 cancels withdrawn money: 8.50 under kind 2 and 8.50 under kind 11 leave a
            // sum of zero.
            withdrawn += kind == 2 ? money : kind == 11 ? -money : 0;
        }
        EXPECT_EQ(cents(figures["amount"]), balance);
        EXPECT_EQ(credited, byStatus[5]) << "every bonus paid out went into the balance";
        EXPECT_EQ(cents(figures["amount_withdraw"]), withdrawn);
    }
}

// An income row shares its goods: every order names a SKU the shop has, under its own name.
TEST_F(EarningsCommands, EveryOrderNamesGoodsTheShopHas) {
    // Orders are read straight from the store, so those of all users are covered, not just those
    // of kUid.
    for (const QJsonValue& order : harness.server().context().store.table("orders")) {
        SCOPED_TRACE(order["order_id"].toString().toStdString());
        const QString sku = order["sku_id"].toString();
        const Envelope detail = call("tamrino.goods.detail", {{"sku_id", sku}});
        ASSERT_EQ(detail.code.toInt(), 0) << sku.toStdString() << ": " << detail.msg.toStdString();
        const QJsonObject named = detail.data.toObject().value("goods_sku_detail").toObject();
        EXPECT_EQ(named["goods_id"].toString(), order["goods_id"].toString());
        EXPECT_EQ(named["sku_name"].toString(), order["sku_name"].toString());
        EXPECT_EQ(call("tamrino.goods.share", {{"sku_id", sku}}).code.toInt(), 0);
    }
}

TEST_F(EarningsCommands, OrdersPageByStateAndMember) {
    struct Case {
        const char* state;
        const char* page;
        const char* member;
        int rows;
    };
    // With 20 rows a page, 20, 20 and 9 make 49 orders, and page 4 is empty yet still succeeds.
    // Member 20011 has 20 and 5, so 25.
    for (const Case& c : {Case{"0", "1", "", 20}, Case{"0", "3", "", 9}, Case{"0", "4", "", 0},
                          Case{"3", "1", "", 3}, Case{"0", "1", "20011", 20}, Case{"0", "2", "20011", 5}}) {
        SCOPED_TRACE(QStringLiteral("%1/%2/%3").arg(c.state, c.page, c.member).toStdString());
        QJsonObject params{{"state", c.state}, {"limit", "20"}, {"page", c.page}};
        // An empty member leaves the parameter out altogether instead of sending an empty one.
        if (*c.member) {
            params.insert("member_id", c.member);
        }
        const Envelope reply = call("tamrino.member.user.orders", params);
        ASSERT_EQ(reply.code.toInt(), 0);
        const QJsonArray list = reply.data.toObject().value("list").toArray();
        EXPECT_EQ(list.size(), c.rows);
        for (const QJsonValue& order : list) {
            EXPECT_FALSE(order.toObject().contains("uid"));
            // The filter's number is not the status number: state 3 selects orders of status 4.
            // QByteArray compares the text, where two char pointers would compare addresses.
            if (QByteArray(c.state) == "3") {
                EXPECT_EQ(order["status"].toInt(), 4);
            }
            if (*c.member) {
                EXPECT_EQ(order["member_info"]["member_id"].toString(), c.member);
            }
        }
    }
    // Another user has no orders.
    EXPECT_TRUE(call("tamrino.member.user.orders", {{"state", "0"}, {"limit", "20"}, {"page", "1"}}, 10003)
                    .data.toObject()
                    .value("list")
                    .toArray()
                    .isEmpty());
}

TEST_F(EarningsCommands, PromotionTabsSplitMembersByOrders) {
    // Returns the rows themselves, so a caller can check their number or look into them.
    const auto count = [&](const char* state) {
        return call("tamrino.member.user.memberSpread", {{"state", state}, {"limit", "20"}, {"page", "1"}})
            .data.toObject()
            .value("list")
            .toArray();
    };
    EXPECT_EQ(count("0").size(), 12);
    for (const QJsonValue& member : count("1")) {
        EXPECT_GT(member["total_order"].toInt(), 0);
    }
    const QJsonArray none = count("2");
    ASSERT_EQ(none.size(), 3);
    EXPECT_EQ(none[0]["total_order"].toInt(), 0);
    const QJsonArray movements = call("tamrino.member.user.incomeExpend", {{"limit", "20"}, {"page", "2"}})
                                     .data.toObject()
                                     .value("rows")
                                     .toArray();
    // Page 2 at 20 rows a page holds the remainder, so there are 26 movements.
    EXPECT_EQ(movements.size(), 6);
}

TEST_F(EarningsCommands, WithdrawalChecksTheAmountAndLowersTheBalance) {
    // 5 is above the minimum and within the balance of 12.50, so the missing account is the only
    // ground for refusal.
    EXPECT_EQ(call("tamrino.Member.user.setUserWithdrawal", {{"amount", "5"}}).msg, "请先绑定收款账户");
    bind();
    const QJsonObject account = call("tamrino.Member.user.getUserInfo").data.toObject();
    EXPECT_EQ(account["collection_type"].toInt(), 2);
    EXPECT_EQ(account["real_name"].toString(), "林晓");
    EXPECT_EQ(account["collection_account"].toString(), "linxiao@example.com");

    struct Case {
        const char* amount;
        const char* message; // empty: accepted
    };
    // Format, minimum and balance each have their own message. 0.99 is a cent below the minimum
    // and 12.51 a cent above the balance.
    for (const Case& c : {Case{"", "提现金额格式不正确"}, Case{"abc", "提现金额格式不正确"},
                          Case{"1.005", "提现金额格式不正确"}, Case{"-5", "提现金额格式不正确"},
                          Case{"0.99", "最低提现金额1元"}, Case{"12.51", "提现金额超过可提现余额"},
                          Case{"100", "提现金额超过可提现余额"}}) {
        SCOPED_TRACE(c.amount);
        const Envelope refused = call("tamrino.Member.user.setUserWithdrawal", {{"amount", c.amount}});
        EXPECT_NE(refused.code.toInt(), 0);
        EXPECT_EQ(refused.msg, QString::fromUtf8(c.message));
    }
    // None of the refused amounts may have touched the balance.
    EXPECT_EQ(statistics()["amount"].toString(), "12.50");

    const Envelope done = call("tamrino.Member.user.setUserWithdrawal", {{"amount", "8.50"}});
    ASSERT_EQ(done.code.toInt(), 0) << done.msg.toStdString();
    EXPECT_EQ(statistics()["amount"].toString(), "4.00");
    // The withdrawn total includes earlier withdrawals: 98.55 less the 8.50 just taken is 90.05.
    EXPECT_EQ(statistics()["amount_withdraw"].toString(), "98.55");
    // The newest movement comes first, so this row is the withdrawal just made; its amount is the
    // balance left after it.
    const QJsonObject first = call("tamrino.member.user.incomeExpend", {{"limit", "20"}, {"page", "1"}})
                                  .data.toObject()
                                  .value("rows")
                                  .toArray()
                                  .first()
                                  .toObject();
    EXPECT_EQ(first["money"].toString(), "8.50");
    EXPECT_EQ(first["amount"].toString(), "4.00");
    EXPECT_EQ(first["type"].toInt(), 2);
    // The exact rest is accepted; a cent more is not.
    EXPECT_EQ(call("tamrino.Member.user.setUserWithdrawal", {{"amount", "4.01"}}).msg,
              "提现金额超过可提现余额");
    // An amount without decimals is valid, and taking the full balance down to zero is allowed.
    EXPECT_EQ(call("tamrino.Member.user.setUserWithdrawal", {{"amount", "4"}}).code.toInt(), 0);
    EXPECT_EQ(statistics()["amount"].toString(), "0.00");
}

TEST_F(EarningsCommands, BindingNeedsNameAndAccount) {
    // Each case spoils one field and keeps the others good: an empty name, a blank account, type
    // 1, a line break, a text direction override inside the name, a name of 21 characters and an
    // account of 900,000.
    for (const QJsonObject& params :
         {QJsonObject{{"real_name", ""}, {"collection_account", "a@b.c"}, {"type", "2"}},
          QJsonObject{{"real_name", "林晓"}, {"collection_account", "  "}, {"type", "2"}},
          QJsonObject{{"real_name", "林晓"}, {"collection_account", "a@b.c"}, {"type", "1"}},
          QJsonObject{{"real_name", "林晓"}, {"collection_account", "x\r\ny"}, {"type", "2"}},
          QJsonObject{{"real_name", "林\u202E晓"}, {"collection_account", "a@b.c"}, {"type", "2"}},
          QJsonObject{
              {"real_name", QString(21, QChar(0x6797))}, {"collection_account", "a@b.c"}, {"type", "2"}},
          QJsonObject{{"real_name", "林晓"},
                      {"collection_account", QString(900'000, QLatin1Char('a'))},
                      {"type", "2"}}}) {
        EXPECT_NE(call("tamrino.Member.user.setUserCollectionAccount", params).code.toInt(), 0);
    }
    // Type 0 means that nothing is bound, so no refused call stored part of its data.
    EXPECT_EQ(call("tamrino.Member.user.getUserInfo").data.toObject()["collection_type"].toInt(), 0);
}

TEST_F(EarningsCommands, HugePageNumbersGiveEmptyPages) {
    // These fit a signed 64-bit integer, the second being its maximum, but multiplied by the limit
    // of 100 they overflow it.
    for (const char* page : {"576460752303423488", "9223372036854775807", "4611686018427387904"}) {
        for (const char* cmd : {"tamrino.member.user.orders", "tamrino.member.user.incomeExpend",
                                "tamrino.member.user.memberSpread"}) {
            const Envelope reply = call(cmd, {{"page", page}, {"limit", "100"}});
            const QJsonObject data = reply.data.toObject();
            // A missing key also reads as an empty array, so the reply must first be shown to
            // carry one of the two lists.
            ASSERT_TRUE(data.contains("list") || data.contains("rows")) << cmd;
            EXPECT_TRUE(data.value("list").toArray().isEmpty() && data.value("rows").toArray().isEmpty())
                << cmd << " page " << page;
        }
    }
}

} // namespace
