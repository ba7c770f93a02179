/*
 * Checks the server's send command by calling its registered handler directly, with no client or
 * link between. The fixture looks the handler up by name, passes it a sender, parameters and the
 * server's context, and returns the reply envelope. The tests then compare that reply with what
 * the data store holds for each user. A fresh home and server for each test let the counts start
 * from zero.
 */
#include "CommandRegistry.h"
#include "PlatformServer.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "TestSupport.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

const QString kSend = QStringLiteral("customer.visitor.msg.send");
const QString kText = QStringLiteral(R"({"type":"0","content":"你好"})");

class SendCommand : public ::testing::Test {
protected:
    Envelope send(qint64 uid, const QJsonObject& params) {
        const CommandRegistry::Command* command = harness.server().commands().find(kSend);
        EXPECT_NE(command, nullptr);
        return command->handler(CommandRequest{uid, params, harness.server().context()});
    }
    int storedCount(qint64 uid) { return int(harness.server().context().store.pushes(uid).size()); }

    TempHome home;
    ServerHarness harness;
};

} // namespace

TEST_F(SendCommand, BadParametersAreRefusedAndNothingIsStored) {
    // Each row breaks one rule, and its name is printed on failure. The guid of 65 characters is
    // refused, while the next test's 32 pass.
    const struct {
        const char* name;
        qint64 uid;
        QJsonObject params;
    } cases[] = {
        {"no guid", 10001, {{"content", kText}}},
        {"content not JSON", 10001, {{"content", "hello"}, {"pro_msg_id", "g1"}}},
        {"content without type", 10001, {{"content", R"({"content":"x"})"}, {"pro_msg_id", "g2"}}},
        {"guid too long", 10001, {{"content", kText}, {"pro_msg_id", QString(65, QLatin1Char('a'))}}},
        {"sender is the customer service", 90001, {{"content", kText}, {"pro_msg_id", "g3"}}},
    };
    for (const auto& c : cases) {
        const Envelope reply = send(c.uid, c.params);
        EXPECT_NE(reply.code.toInt(), 0) << c.name;
        EXPECT_TRUE(reply.msg == QStringLiteral("参数错误") ||
                    reply.msg == QStringLiteral("没有可以接收消息的客服"))
            << c.name << ": " << reply.msg.toStdString();
    }
    // Counted after the loop, so a message kept by any one of the cases shows here.
    EXPECT_EQ(storedCount(10001), 0);
    EXPECT_EQ(storedCount(90001), 0);
}

TEST_F(SendCommand, AMessageIsStoredForBothSidesAndARetryGetsTheFirstAnswer) {
    const QJsonObject params{{"content", kText}, {"pro_msg_id", "0123456789abcdef0123456789abcdef"}};
    const Envelope first = send(10001, params);
    ASSERT_EQ(first.code.toInt(), 0);
    const QJsonObject data = first.data.toObject();
    EXPECT_GT(data.value("msgid").toString().toLongLong(), 0);
    EXPECT_EQ(data.value("recordid"), data.value("msgid"));
    EXPECT_GT(data.value("time").toInteger(), 0);

    const QJsonObject delivered = harness.server().context().store.pushes(90001).at(0).toObject();
    EXPECT_EQ(delivered.value("promsgid"), "0123456789abcdef0123456789abcdef");
    // In the receiver's copy both ids are the sender's uid.
    EXPECT_EQ(delivered.value("gid").toInteger(), 10001);
    EXPECT_EQ(delivered.value("guid").toInteger(), 10001);
    // The keys come back sorted, content before type, although kText has type first: QJsonObject
    // orders its keys.
    EXPECT_EQ(delivered.value("content"), QString(R"({"content":"你好","type":"0"})"));

    // The same guid again must return the same msgid and time, and leave one copy on each side,
    // not two.
    const Envelope retry = send(10001, params);
    EXPECT_EQ(retry.data.toObject(), data);
    EXPECT_EQ(storedCount(10001), 1);
    EXPECT_EQ(storedCount(90001), 1);
}
