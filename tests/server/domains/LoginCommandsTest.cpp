// Login codes over the link, asked as any program on the machine may ask them: however often
// new codes are asked, a phone's code can be guessed at only a few times a day.
#include "LinkClient.h"
#include "ServerHarness.h"

#include "Clock.h"
#include "LoginState.h"
#include "PhoneCodeLimits.h"
#include "PlatformServer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

class LoginCodes : public ::testing::Test {
protected:
    // The link, opened again when the server has closed it (past its sign-in time), as the
    // client's link opens again.
    LinkClient& link() {
        if (!m_link || !m_link->connected()) {
            m_link = std::make_unique<LinkClient>(harness.server().linkUrl());
        }
        return *m_link;
    }
    QJsonObject askCode(const QString& phone) {
        return link().request("tamrino.login.getVerificationCode",
                              {{"phone", phone}, {"type", "0"}, {"oauth", "0"}});
    }
    QJsonObject login(const QString& phone, const QString& code) {
        return link().request("tamrino.login.mobileLogin", {{"phone", phone}, {"verification_code", code}});
    }

    TempHome home;
    VirtualTimeScope time;
    ServerHarness harness;
    std::unique_ptr<LinkClient> m_link;
};

} // namespace

TEST_F(LoginCodes, AskingNewCodesDoesNotLetTheDigitsBeWalkedThrough) {
    const QString phone = "13800000001";
    // Ask a code, try five, and again: each guess a number not yet tried (never the code itself,
    // which the demo server hands back).
    int guesses = 0;
    int next = 1000;
    QString lastCode;
    for (int round = 0; round < 40; ++round) {
        const QJsonObject sent = askCode(phone);
        if (sent.value("code").toInt(-1) != 0) {
            Clock::advance(LoginState::kResendSeconds);
            continue;
        }
        const int code = sent.value("data").toObject().value("code").toInt();
        lastCode = QString::number(code);
        for (int i = 0; i < LoginState::kMaxAttempts; ++i, ++next) {
            next += next == code ? 1 : 0;
            const QJsonObject answer = login(phone, QString::number(next));
            ASSERT_NE(answer.value("code").toInt(-1), 0) << "a wrong code signed in";
            ++guesses;
        }
    }
    EXPECT_EQ(guesses, PhoneCodeLimits::kMaxWrongPerDay);

    // The phone is closed for the day, whatever code is sent; other phones are not.
    EXPECT_EQ(askCode(phone).value("msg").toString(), PhoneCodeLimits::lockedOutText());
    EXPECT_EQ(login(phone, lastCode).value("msg").toString(), PhoneCodeLimits::lockedOutText());
    EXPECT_EQ(usualClientRound(harness, 10002, "13800000002"), "");

    Clock::advance(PhoneCodeLimits::kDaySeconds);
    EXPECT_EQ(usualClientRound(harness, 10001, phone), "");
}

TEST_F(LoginCodes, APhoneGetsACodeAtMostOnceAMinuteAndTenADay) {
    const QString phone = "13800000003";
    ASSERT_EQ(askCode(phone).value("code").toInt(-1), 0);
    for (int sent = 1; sent < PhoneCodeLimits::kMaxSentPerDay; ++sent) {
        Clock::advance(LoginState::kResendSeconds - 1);
        EXPECT_TRUE(askCode(phone).value("msg").toString().contains("频繁")) << sent;
        Clock::advance(1);
        EXPECT_EQ(askCode(phone).value("code").toInt(-1), 0) << sent;
    }
    Clock::advance(LoginState::kResendSeconds);
    // "频繁" makes the login screen count down as if the code had been sent.
    EXPECT_EQ(askCode(phone).value("msg").toString(), PhoneCodeLimits::tooOftenText());
    EXPECT_EQ(askCode("13800000004").value("code").toInt(-1), 0) << "another phone is not held back";

    Clock::advance(PhoneCodeLimits::kDaySeconds);
    EXPECT_EQ(usualClientRound(harness, 10003, phone), "");
}

TEST_F(LoginCodes, CodesForMadeUpPhonesShareOneBoundAMinute) {
    int sent = 0;
    for (int n = 0; n < 2 * LoginState::kMaxCodesPerMinute; ++n) {
        const QJsonObject answer = askCode(QStringLiteral("139%1").arg(n, 8, 10, QLatin1Char('0')));
        if (answer.value("code").toInt(-1) == 0) {
            ++sent;
        } else {
            EXPECT_EQ(answer.value("msg").toString(), PhoneCodeLimits::tooOftenText()) << n;
        }
    }
    EXPECT_EQ(sent, LoginState::kMaxCodesPerMinute);

    Clock::advance(LoginState::kResendSeconds);
    EXPECT_EQ(usualClientRound(harness, 10001, "13800000001"), "") << "a minute later codes go out again";
}
