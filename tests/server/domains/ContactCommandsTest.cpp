#include "AccountJson.h"
#include "CommandRegistry.h"
#include "PlatformServer.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <map>

using namespace testing_support;

namespace {

const QString kCustomerSync = QStringLiteral("customer.getCustomerSellerList");
constexpr qint64 kSyncingUser = 10002;     // 周一鸣, whose contacts are synced
constexpr qint64 kMover = 10003;           // 陈思远, who moves to another seller
constexpr qint64 kOwnService = 90001;      // the seller's customer service
constexpr qint64 kSellersCustomer = 20001; // a customer of the user's seller
constexpr qint64 kGoneCustomer = 20002;    // one the seller deletes
constexpr qint64 kOtherCustomer = 20500;   // a customer of another seller
constexpr qint64 kMoversSeller = 2;

class ContactCommands : public ::testing::Test {
protected:
    DataStore& store() { return harness.server().context().store; }

    // Every row of a contact sync from the time, all its pages, by uid; a uid listed twice fails.
    std::map<qint64, QJsonObject> sync(const QString& time) {
        std::map<qint64, QJsonObject> rows;
        const CommandRegistry::Command* command = harness.server().commands().find(kCustomerSync);
        EXPECT_NE(command, nullptr);
        for (int page = 0; page < 100; ++page) {
            const Envelope reply = command->handler(CommandRequest{
                kSyncingUser,
                {{"rowCount", "50"}, {"current", QString::number(page)}, {"seller_id", "1"}, {"time", time}},
                harness.server().context()});
            EXPECT_EQ(reply.code.toInt(), 0);
            const QJsonArray list = reply.data.toObject().value("list").toArray();
            for (const QJsonValue& row : list) {
                const qint64 uid = row.toObject().value("customer_uid").toInteger();
                EXPECT_FALSE(rows.contains(uid)) << uid << " listed twice";
                rows[uid] = row.toObject();
            }
            if (list.size() < 50) {
                break;
            }
        }
        return rows;
    }
    // A chat message from the party to the user, as the control route stores it.
    void receiveFrom(qint64 party) {
        const QJsonObject answer =
            harness.post(QStringLiteral("push"),
                         {{"uid", kSyncingUser}, {"from", party}, {"type", "0"}, {"content", "你好"}});
        ASSERT_TRUE(answer.contains("msgid")) << QJsonDocument(answer).toJson().toStdString();
    }

    TempHome home;
    ServerHarness harness;
};

} // namespace

// A user's row carries its phone, the customer service's phone is the account's service phone, a
// customer has none until the control route gives it one; the incremental sync brings that.
TEST_F(ContactCommands, PartnersCarryTheirPhones) {
    const auto rows = sync("0");
    ASSERT_TRUE(rows.contains(kMover));
    EXPECT_EQ(rows.at(kMover).value("phone").toString(), "13800000003");
    EXPECT_EQ(rows.at(kMover).value("c_name").toString(), "陈思远");
    ASSERT_TRUE(rows.contains(kSellersCustomer));
    EXPECT_EQ(rows.at(kSellersCustomer).value("phone").toString(), "");
    EXPECT_EQ(accountJson(harness.server().context(), kSyncingUser)
                  .value("seller_info")
                  .toObject()
                  .value("service_phone")
                  .toString(),
              "4008200000");

    const QJsonObject changed = harness.post(
        QStringLiteral("contact"), {{"customer_uid", kSellersCustomer}, {"phone", "021-6123 4567"}});
    const auto later = sync(QStringLiteral("1"));
    ASSERT_TRUE(later.contains(kSellersCustomer));
    EXPECT_EQ(later.at(kSellersCustomer).value("phone").toString(), "021-6123 4567");
    EXPECT_EQ(changed.value("time").toString(),
              later.at(kSellersCustomer).value("updated").toVariant().toString());
}

// A full sync names everyone the user holds a chat with: a partner who moved to another seller and
// a customer of another seller too, each once; not the user's own customer service (the account
// names it) nor a customer the seller deleted. An incremental sync does not list them again.
TEST_F(ContactCommands, AFullSyncNamesEveryChatPartnerOnce) {
    QJsonArray customers = store().table(QStringLiteral("customers"));
    customers.append(QJsonObject{{"customer_uid", kOtherCustomer},
                                 {"cs_id", kOtherCustomer},
                                 {"c_name", "别家客户"},
                                 {"avatarUrl", ""},
                                 {"phone", "13900000500"},
                                 {"branchId", 9},
                                 {"seller_id", kMoversSeller},
                                 {"updated", 1},
                                 {"isDelete", 0}});
    store().setTable(QStringLiteral("customers"), customers);
    for (const qint64 party : {kMover, kOwnService, kSellersCustomer, kGoneCustomer, kOtherCustomer}) {
        receiveFrom(party);
    }
    EXPECT_EQ(sync("0").at(kMover).value("seller_id").toInteger(), 1) << "listed once, as a fellow user";

    harness.post(QStringLiteral("user"), {{"uid", kMover}, {"seller_id", kMoversSeller}});
    harness.post(QStringLiteral("contact"), {{"customer_uid", kGoneCustomer}, {"delete", true}});
    const auto rows = sync("0");
    ASSERT_TRUE(rows.contains(kMover)) << "the partner who moved is unnamed";
    EXPECT_EQ(rows.at(kMover).value("c_name").toString(), "陈思远");
    EXPECT_EQ(rows.at(kMover).value("cs_id").toInteger(), kMover);
    EXPECT_EQ(rows.at(kMover).value("phone").toString(), "13800000003");
    ASSERT_TRUE(rows.contains(kOtherCustomer));
    EXPECT_EQ(rows.at(kOtherCustomer).value("c_name").toString(), "别家客户");
    EXPECT_EQ(rows.at(kOtherCustomer).value("cs_id").toInteger(), kOtherCustomer);
    EXPECT_EQ(rows.at(kOtherCustomer).value("branchId").toInteger(), 1) << "under the seller's first group";
    EXPECT_FALSE(rows.contains(kOwnService));
    EXPECT_FALSE(rows.contains(kGoneCustomer));
    EXPECT_FALSE(rows.contains(kSyncingUser));

    const auto later = sync(QStringLiteral("2"));
    EXPECT_FALSE(later.contains(kMover));
    EXPECT_FALSE(later.contains(kOtherCustomer));
}
