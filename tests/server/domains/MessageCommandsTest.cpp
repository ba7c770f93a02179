#include "CommandRegistry.h"
#include "PlatformServer.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "TestSupport.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

const QString kText = QStringLiteral(R"({"type":"0","content":"你好"})");
const QString kSharedGuid = QStringLiteral("0123456789abcdef0123456789abcdef");
constexpr qint64 kVictim = 10001;
constexpr qint64 kOther = 10002;
constexpr qint64 kService = 90001;

// Two visitors send the customer service a message under the same pro_msg_id.
class MessageOwnership : public ::testing::Test {
protected:
    void SetUp() override {
        victimMsgid = send(kVictim).value("msgid").toString();
        otherMsgid = send(kOther).value("msgid").toString();
        ASSERT_FALSE(victimMsgid.isEmpty());
        ASSERT_FALSE(otherMsgid.isEmpty());
        ASSERT_NE(victimMsgid, otherMsgid);
    }

    Envelope call(const QString& cmd, qint64 uid, const QJsonObject& params) {
        const CommandRegistry::Command* command = harness.server().commands().find(cmd);
        EXPECT_NE(command, nullptr) << cmd.toStdString();
        return command->handler(CommandRequest{uid, params, harness.server().context()});
    }
    QJsonObject send(qint64 uid) {
        const Envelope reply = call(QStringLiteral("customer.visitor.msg.send"), uid,
                                    {{"content", kText}, {"pro_msg_id", kSharedGuid}});
        EXPECT_EQ(reply.code.toInt(), 0);
        return reply.data.toObject();
    }
    // The owner's stored copy of the message.
    QJsonObject copy(qint64 owner, const QString& msgid) {
        for (const auto& entry : harness.server().context().store.pushes(owner)) {
            if (entry.toObject().value("msgid").toString() == msgid) {
                return entry.toObject();
            }
        }
        return {};
    }

    TempHome home;
    ServerHarness harness;
    QString victimMsgid;
    QString otherMsgid;
};

} // namespace

TEST_F(MessageOwnership, ARecallRewritesOnlyTheCallersOwnMessage) {
    const QJsonObject victimBefore = copy(kVictim, victimMsgid);
    const QJsonObject deliveredBefore = copy(kService, victimMsgid);

    EXPECT_EQ(call(QStringLiteral("msg.member.msg.recall"), kOther, {{"msgid", otherMsgid}}).code.toInt(), 0);

    EXPECT_EQ(copy(kOther, otherMsgid).value("content").toString(), QStringLiteral(R"({"type":120})"));
    EXPECT_EQ(copy(kService, otherMsgid).value("content").toString(), QStringLiteral(R"({"type":120})"));
    EXPECT_EQ(copy(kVictim, victimMsgid), victimBefore);
    EXPECT_EQ(copy(kService, victimMsgid), deliveredBefore);
}

TEST_F(MessageOwnership, NobodyRecallsAMessageTheyDidNotSend) {
    for (const qint64 caller : {kOther, kService}) {
        const Envelope reply =
            call(QStringLiteral("msg.member.msg.recall"), caller, {{"msgid", victimMsgid}});
        EXPECT_NE(reply.code.toInt(), 0) << caller;
    }
    EXPECT_EQ(copy(kVictim, victimMsgid).value("content").toString(),
              copy(kService, victimMsgid).value("content").toString());
    EXPECT_NE(copy(kVictim, victimMsgid).value("content").toString(), QStringLiteral(R"({"type":120})"));
}

TEST_F(MessageOwnership, AReadGivesAReceiptOnlyToTheSenderOfTheMessageRead) {
    EXPECT_EQ(call(QStringLiteral("msg.member.msg.read"), kService, {{"msgid", otherMsgid}}).code.toInt(), 0);

    EXPECT_EQ(copy(kService, otherMsgid).value("read_state").toInt(), 1);
    EXPECT_EQ(copy(kOther, otherMsgid).value("read_state").toInt(), 1);
    EXPECT_EQ(copy(kVictim, victimMsgid).value("read_state").toInt(), 0);
    EXPECT_EQ(copy(kService, victimMsgid).value("read_state").toInt(), 0);
}

TEST_F(MessageOwnership, ReadingAnotherUsersMessageIdMarksNothing) {
    // The other visitor names the victim's msgid: it holds no copy of it, so nothing changes.
    EXPECT_EQ(call(QStringLiteral("msg.member.msg.read"), kOther, {{"msgid", victimMsgid}}).code.toInt(), 0);
    EXPECT_EQ(copy(kVictim, victimMsgid).value("read_state").toInt(), 0);
    EXPECT_EQ(copy(kService, victimMsgid).value("read_state").toInt(), 0);
}

// A client whose store was filled by a server whose data is gone asks from a version past all
// this server gave out: it is sent everything from the start, with "clear" set; a position the
// server did give out is answered as ever.
TEST(MessageSync, APositionPastEveryVersionOfTheUserStartsOverWithClear) {
    TempHome home;
    ServerHarness harness;
    for (const char* text : {"一", "二"}) {
        harness.post("push", {{"uid", kVictim}, {"from", kService}, {"type", 0}, {"content", text}});
    }
    const qint64 last = harness.server().context().store.lastVersion(kVictim);
    const QJsonValue first =
        harness.server().context().store.pushes(kVictim).at(0).toObject().value("version");
    const CommandRegistry::Command* sync = harness.server().commands().find("msg.member.msg.sync");
    ASSERT_NE(sync, nullptr);
    const auto page = [&](qint64 maxVersion) {
        return sync
            ->handler(CommandRequest{kVictim,
                                     {{"max_ver", QString::number(maxVersion)}, {"code", "2,5"}},
                                     harness.server().context()})
            .data.toObject();
    };
    for (const qint64 beyond : {last + 1, last + 36}) {
        const QJsonObject data = page(beyond);
        EXPECT_EQ(data.value("clear").toInt(), 1) << beyond;
        ASSERT_EQ(data.value("list").toArray().size(), 2) << beyond;
        EXPECT_EQ(data.value("list").toArray().at(0).toObject().value("version"), first);
    }
    const QJsonObject within = page(last - 1);
    EXPECT_EQ(within.value("clear").toInt(), 0);
    ASSERT_EQ(within.value("list").toArray().size(), 1);
    EXPECT_EQ(within.value("list").toArray().at(0).toObject().value("version").toInteger(), last);
    EXPECT_EQ(page(last).value("clear").toInt(), 0);
    EXPECT_TRUE(page(last).value("list").toArray().isEmpty());
}
