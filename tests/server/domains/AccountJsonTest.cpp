// The account record: the user info interface and a login reply carry the same one.
#include "ServerHarness.h"

#include "Clock.h"
#include "CommandRegistry.h"
#include "PlatformServer.h"
#include "ServerContext.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Signs users in by phone and checks that the login reply, once its session id is taken out,
// equals what the user info command returns for the same user. Commands are looked up in the
// server's registry and their handlers are run directly. signIn has to request a verification code
// first, because it then reads that code from the server's login state and sends it back. The last
// test asks for a uid with no user behind it and expects a refusal with its message.
class AccountRecord : public ::testing::Test {
protected:
    Envelope call(const QString& cmd, qint64 uid, const QJsonObject& params = {}) {
        const auto* command = harness.server().commands().find(cmd);
        EXPECT_NE(command, nullptr) << cmd.toStdString();
        // EXPECT_NE does not stop the test, so a missing command turns into an error reply with
        // code -1 instead of a null dereference.
        return command ? command->handler(CommandRequest{uid, params, harness.server().context()})
                       : Envelope::error(-1, QString());
    }
    QJsonObject signIn(const QString& phone) {
        EXPECT_EQ(
            call("tamrino.login.getVerificationCode", 0, {{"phone", phone}, {"type", "0"}}).code.toInt(), 0);
        const QString code = harness.server().context().login.currentCode(phone);
        const Envelope reply =
            call("tamrino.login.mobileLogin", 0, {{"phone", phone}, {"verification_code", code}});
        EXPECT_EQ(reply.code.toInt(), 0) << reply.msg.toStdString();
        return reply.data.toObject();
    }

    VirtualTimeScope time;
    ServerHarness harness;
};

TEST_F(AccountRecord, LoginCarriesTheUserInfoRecordWithItsSession) {
    struct Case {
        qint64 uid;
        const char* balance;
    };
    for (const auto& [uid, balance] : {Case{10001, "12.50"}, Case{10002, "30"}, Case{10005, "0.00"}}) {
        SCOPED_TRACE(uid);
        // The phone follows from the uid: 10001 signs in with 13800000001.
        QJsonObject login = signIn(QStringLiteral("1380000000%1").arg(uid - 10000));
        // take also removes the key from login; left in, it would make the comparison with record
        // fail.
        const QString session = login.take("session_id").toString();
        EXPECT_EQ(harness.server().context().sessions.userOf(session), uid);

        const Envelope info = call("tamrino.Member.user.getUserInfo", uid);
        ASSERT_EQ(info.code.toInt(), 0);
        const QJsonObject record = info.data.toObject();
        EXPECT_EQ(login, record);
        // What the client's account mapping reads.
        EXPECT_EQ(record.value("guid").toInteger(), uid);
        EXPECT_TRUE(record.value("user_type").isDouble());
        EXPECT_EQ(record.value("phone").toString(), QStringLiteral("1380000000%1").arg(uid - 10000));
        EXPECT_FALSE(record.value("nickname").toString().isEmpty());
        EXPECT_TRUE(record.contains("head_url"));
        EXPECT_TRUE(record.contains("invitee_guid"));
        const QJsonObject seller = record.value("seller_info").toObject();
        EXPECT_FALSE(seller.value("seller_id").toString().isEmpty());
        EXPECT_EQ(seller.value("service_id").toString(), "90001");
        EXPECT_EQ(record.value("statistics").toObject().value("amount").toString(), balance);
    }
}

TEST_F(AccountRecord, AnUnknownUserHasNoRecord) {
    const Envelope info = call("tamrino.Member.user.getUserInfo", 424242);
    EXPECT_EQ(info.code.toInt(), 1);
    EXPECT_EQ(info.msg, QStringLiteral("用户不存在"));
}

} // namespace
