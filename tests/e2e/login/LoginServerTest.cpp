// The platform server's sign-in interfaces and the carrier's token service.
#include "ServerHarness.h"

#include "Clock.h"
#include "CommandRegistry.h"
#include "LoginState.h"
#include "PlatformServer.h"
#include "ServerContext.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Runs the sign-in command handlers directly in the test process and checks the codes, messages
// and data they answer with; the carrier token alone is fetched with an HTTP request. A code or
// token goes from the request that issues it into the login call that uses it up. Resend limits
// and token expiry are reached by moving the virtual clock. GoogleTest builds a new fixture for
// each test, so each starts with its own harness.
class LoginServer : public ::testing::Test {
protected:
    // An unknown command fails the check and gives an error envelope with code -1 and an empty
    // message, so the test goes on without calling through a null pointer.
    Envelope call(const QString& cmd, const QJsonObject& params) {
        const auto* command = harness.server().commands().find(cmd);
        EXPECT_NE(command, nullptr) << cmd.toStdString();
        EXPECT_FALSE(command && command->needsUser) << "sign-in interfaces are called signed out";
        return command ? command->handler(CommandRequest{0, params, harness.server().context()})
                       : Envelope::error(-1, QString());
    }
    Envelope requestCode(const QString& phone) {
        return call("tamrino.login.getVerificationCode", {{"phone", phone}, {"type", "0"}, {"oauth", "0"}});
    }
    Envelope login(const QString& phone, const QString& code) {
        return call("tamrino.login.mobileLogin", {{"phone", phone}, {"verification_code", code}});
    }
    // An answer without a loginToken gives an empty string, which the refusal of an empty phone
    // number relies on.
    QString tokenFor(const QString& phone) {
        const auto answer =
            harness.http("POST", "/carrier/token",
                         QJsonDocument(QJsonObject{{"appKey", "key"}, {"phone", phone}}).toJson());
        return answer.json().value("loginToken").toString();
    }

    // Declared before the harness, so virtual time is in force before the server is built and
    // lasts until after it is destroyed.
    VirtualTimeScope time;
    ServerHarness harness;
};

} // namespace

TEST_F(LoginServer, ASentCodeSignsTheUserInOnceWithASessionTheServerKnows) {
    const Envelope sent = requestCode("13800000002");
    ASSERT_EQ(sent.code.toInt(), 0);
    // The answer carries the code as a number and the login takes text. A code below 1000 would
    // lose its leading zero here, 0123 becoming "123", and fail the size check.
    const QString code = QString::number(sent.data.toObject().value("code").toInt());
    EXPECT_EQ(code.size(), 4);

    const Envelope signedIn = login("13800000002", code);
    ASSERT_EQ(signedIn.code.toInt(), 0) << signedIn.msg.toStdString();
    const QJsonObject account = signedIn.data.toObject();
    EXPECT_EQ(account.value("guid").toInteger(), 10002);
    EXPECT_EQ(account.value("phone").toString(), "13800000002");
    EXPECT_EQ(harness.server().context().sessions.userOf(account.value("session_id").toString()), 10002);
    EXPECT_FALSE(account.value("seller_info").toObject().isEmpty());

    EXPECT_EQ(login("13800000002", code).msg, "验证码已失效，请重新获取"); // used up
}

TEST_F(LoginServer, CodeRequestsAndLoginsAreRefusedWithTheirReasons) {
    EXPECT_EQ(requestCode("1380000000").msg, "请输入正确的手机号");
    // Eleven characters, so length alone does not make a number valid.
    EXPECT_EQ(requestCode("2380000000a").msg, "请输入正确的手机号");
    ASSERT_EQ(requestCode("13800000001").code.toInt(), 0);
    EXPECT_TRUE(requestCode("13800000001").msg.contains("频繁"));
    // Exactly the resend wait: a new request has to be accepted at the limit itself, not a second
    // later.
    Clock::advance(LoginState::kResendSeconds);
    EXPECT_EQ(requestCode("13800000001").code.toInt(), 0);

    EXPECT_EQ(login("13800000009", "1234").msg, "验证码已失效，请重新获取");
    ASSERT_EQ(requestCode("13800000009").code.toInt(), 0);
    // An unregistered number still gets a code; the refusal comes at login, once the code is
    // right.
    const QString code = harness.server().context().login.currentCode("13800000009");
    EXPECT_EQ(login("13800000009", code).msg, "该手机号尚未注册");
}

TEST_F(LoginServer, FiveWrongCodesDropTheCodeSoItCannotBeGuessed) {
    ASSERT_EQ(requestCode("13800000003").code.toInt(), 0);
    const QString code = harness.server().context().login.currentCode("13800000003");
    // Has to differ from the real code, so 1001 stands in when that code happens to be 1000.
    const QString wrong = code == "1000" ? "1001" : "1000";
    for (int attempt = 0; attempt < LoginState::kMaxAttempts; ++attempt) {
        EXPECT_EQ(login("13800000003", wrong).msg, "验证码错误");
    }
    // Even the last allowed wrong attempt is answered as a wrong code; after it the right one
    // counts as expired.
    EXPECT_EQ(login("13800000003", code).msg, "验证码已失效，请重新获取");
}

TEST_F(LoginServer, ACarrierTokenSignsInItsNumberOnceAndExpires) {
    const QString token = tokenFor("13800000004");
    ASSERT_FALSE(token.isEmpty());
    const Envelope signedIn = call("tamrino.login.jiguangLogin", {{"loginToken", token}});
    ASSERT_EQ(signedIn.code.toInt(), 0);
    EXPECT_EQ(signedIn.data.toObject().value("guid").toInteger(), 10004);
    EXPECT_EQ(call("tamrino.login.jiguangLogin", {{"loginToken", token}}).msg, "一键登录凭证无效");

    // The first token is used up, so expiry needs a fresh one. Used, expired and empty tokens
    // share one message.
    const QString late = tokenFor("13800000004");
    Clock::advance(LoginState::kTokenLifetime + 1);
    EXPECT_EQ(call("tamrino.login.jiguangLogin", {{"loginToken", late}}).msg, "一键登录凭证无效");
    EXPECT_EQ(call("tamrino.login.jiguangLogin", {{"loginToken", ""}}).msg, "一键登录凭证无效");
    EXPECT_TRUE(tokenFor("").isEmpty());
}
