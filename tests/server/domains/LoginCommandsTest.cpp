// Login codes over the link, asked as any program on the machine may ask them: however often
// new codes are asked, a phone's code can be guessed at only a few times, and who guesses wrong
// is bounded without locking the phone's owner out.
#include "LinkClient.h"
#include "ServerHarness.h"

#include "Clock.h"
#include "CommandRegistry.h"
#include "GrowthSweep.h"
#include "LoginState.h"
#include "PhoneCodeLimits.h"
#include "PlatformServer.h"
#include "ServerContext.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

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

TEST_F(LoginCodes, WrongTriesEndTheCodeTriedAndNeverLockTheOwnerOut) {
    const QString phone = "13800000004";
    // Each guess a number not the code itself (which the demo server hands back).
    const auto wrongFor = [](const QJsonObject& sent, int n) {
        const int code = sent.value("data").toObject().value("code").toInt();
        return QString::number(1000 + (code - 1000 + 1 + n) % 9000);
    };
    const auto ask = [&](LinkClient& link) {
        return link.request("tamrino.login.getVerificationCode",
                            {{"phone", phone}, {"type", "0"}, {"oauth", "0"}});
    };
    const auto tryCode = [&](LinkClient& link, const QString& code) {
        return link.request("tamrino.login.mobileLogin", {{"phone", phone}, {"verification_code", code}});
    };
    // A stranger asks the phone's code and guesses at it, twice a minute apart (on a new link
    // each time: one not signed in is closed within the minute).
    for (int round = 0; round < 2; ++round) {
        LinkClient stranger(harness.server().linkUrl());
        const QJsonObject sent = ask(stranger);
        ASSERT_EQ(sent.value("code").toInt(-1), 0) << round;
        for (int i = 0; i < LoginState::kMaxAttempts; ++i) {
            EXPECT_EQ(tryCode(stranger, wrongFor(sent, i)).value("msg").toString(), "验证码错误") << i;
        }
        const QString code = QString::number(sent.value("data").toObject().value("code").toInt());
        EXPECT_EQ(tryCode(stranger, code).value("msg").toString(), "验证码已失效，请重新获取")
            << "the code guessed at is over: a new one must be asked";
        Clock::advance(LoginState::kResendSeconds);
    }
    // The owner, from the same address, asks a code and signs in with it.
    EXPECT_EQ(usualClientRound(harness, 10004, phone), "");
}

// Every local program comes from one address: a bound by address holds only for made-up phones.
TEST_F(LoginCodes, WrongTriesAreBoundedPerConnectionAndOnMadeUpPhonesPerAddress) {
    // Connections of one address, each guessing at codes of made-up phones until it is refused.
    static_assert(LoginState::kMaxWrongPerConnection % LoginState::kMaxAttempts == 0);
    static_assert(LoginState::kMaxWrongPerAddress % LoginState::kMaxWrongPerConnection == 0);
    constexpr int kPhonesEach = LoginState::kMaxWrongPerConnection / LoginState::kMaxAttempts;
    int wrong = 0;
    int phones = 0;
    for (int n = 0; n < LoginState::kMaxWrongPerAddress / LoginState::kMaxWrongPerConnection; ++n) {
        LinkClient guesser(harness.server().linkUrl());
        QString phone;
        for (int p = 0; p < kPhonesEach; ++p) {
            phone = QStringLiteral("139%1").arg(++phones, 8, 10, QLatin1Char('0'));
            ASSERT_EQ(guesser.request("tamrino.login.getVerificationCode", {{"phone", phone}, {"type", "0"}})
                          .value("code")
                          .toInt(-1),
                      0);
            for (int i = 0; i < LoginState::kMaxAttempts; ++i) {
                const QJsonObject answer = guesser.request("tamrino.login.mobileLogin",
                                                           {{"phone", phone}, {"verification_code", "0000"}});
                wrong += answer.value("msg").toString() == "验证码错误" ? 1 : 0;
            }
        }
        EXPECT_EQ(
            guesser.request("tamrino.login.mobileLogin", {{"phone", phone}, {"verification_code", "0000"}})
                .value("msg")
                .toString(),
            LoginState::tooManyWrongText())
            << "connection " << n;
    }
    EXPECT_EQ(wrong, LoginState::kMaxWrongPerAddress);
    // The address is spent for made-up phones a while: a new connection's try at one is refused
    // unchecked, right or not.
    LinkClient fresh(harness.server().linkUrl());
    const QString madeUp = QStringLiteral("139%1").arg(++phones, 8, 10, QLatin1Char('0'));
    const QJsonObject sent =
        fresh.request("tamrino.login.getVerificationCode", {{"phone", madeUp}, {"type", "0"}});
    ASSERT_EQ(sent.value("code").toInt(-1), 0);
    const QString code = QString::number(sent.value("data").toObject().value("code").toInt());
    EXPECT_EQ(fresh.request("tamrino.login.mobileLogin", {{"phone", madeUp}, {"verification_code", code}})
                  .value("msg")
                  .toString(),
              LoginState::tooManyWrongText());
    // The owner of a phone with an account, from the same address, signs in at once.
    EXPECT_EQ(usualClientRound(harness, 10005, "13800000005"), "");
}

// A program that spends wrong tries on a phone as soon as its code is live, from connections of its
// own: the owner's code lives on, and the owner signs in with it.
TEST_F(LoginCodes, TriesFromConnectionsThatDidNotAskTheCodeNeitherEndItNorKeepTheOwnerOut) {
    const QString phone = "13800000004";
    LinkClient owner(harness.server().linkUrl());
    const QJsonObject sent =
        owner.request("tamrino.login.getVerificationCode", {{"phone", phone}, {"type", "0"}, {"oauth", "0"}});
    ASSERT_EQ(sent.value("code").toInt(-1), 0);
    const QString code = QString::number(sent.value("data").toObject().value("code").toInt());
    const QString wrongCode = QString::number(1000 + (code.toInt() - 1000 + 1) % 9000);
    const auto tryCode = [&](LinkClient& link, const QString& tried) {
        return link.request("tamrino.login.mobileLogin", {{"phone", phone}, {"verification_code", tried}})
            .value("msg")
            .toString();
    };
    LinkClient guesser(harness.server().linkUrl());
    for (int i = 0; i < LoginState::kMaxAttempts; ++i) {
        EXPECT_EQ(tryCode(guesser, wrongCode), "验证码错误") << i;
    }
    // The connections that did not ask share a few tries: past them even the right code is not checked.
    EXPECT_EQ(tryCode(guesser, code), LoginState::tooManyWrongText());
    LinkClient another(harness.server().linkUrl());
    EXPECT_EQ(tryCode(another, code), LoginState::tooManyWrongText());

    const QJsonObject signedIn =
        owner.request("tamrino.login.mobileLogin", {{"phone", phone}, {"verification_code", code}});
    EXPECT_EQ(signedIn.value("code").toInt(-1), 0) << signedIn.value("msg").toString().toStdString();
    EXPECT_EQ(tryCode(guesser, code), "验证码已失效，请重新获取") << "a right code uses up the phone's codes";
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

// One program asking a code for a new made-up phone every moment, as the demo phones ask theirs
// once a minute: each demo phone gets every code its own rule allows.
TEST_F(LoginCodes, APhoneWithAnAccountGetsItsCodeWhateverMadeUpPhonesAsk) {
    const QStringList demoPhones{"13800000001", "13800000002", "13800000003", "13800000004", "13800000005"};
    constexpr int kMadeUpPerSecond = 10;
    int madeUp = 0;
    int demoCodes = 0;
    for (int second = 0; second <= 130; ++second) {
        for (int i = 0; i < kMadeUpPerSecond; ++i, ++madeUp) {
            askCode(QStringLiteral("139%1").arg(madeUp, 8, 10, QLatin1Char('0')));
        }
        // A little after the minute's share has gone to the made-up phones.
        if (second % int(LoginState::kResendSeconds) == 5) {
            for (const QString& phone : demoPhones) {
                const QJsonObject answer = askCode(phone);
                EXPECT_EQ(answer.value("code").toInt(-1), 0)
                    << phone.toStdString() << " at " << second
                    << " s: " << answer.value("msg").toString().toStdString();
                demoCodes += answer.value("code").toInt(-1) == 0 ? 1 : 0;
            }
        }
        Clock::advance(1);
    }
    EXPECT_EQ(demoCodes, 3 * int(demoPhones.size()));
    Clock::advance(LoginState::kResendSeconds);
    EXPECT_EQ(usualClientRound(harness, 10002, "13800000002"), "");
}

// Made-up phones asked without end, on the server's clock: what the server keeps for them stays
// at the share a minute allows them, however many are named.
TEST_F(LoginCodes, TwoHundredThousandMadeUpPhonesLeaveOnlyTheirShareHeld) {
    ServerContext& context = harness.server().context();
    const CommandRegistry::Command* command = context.commands.find("tamrino.login.getVerificationCode");
    ASSERT_NE(command, nullptr);
    const auto ask = [&](const QString& phone) {
        return command->handler(
            CommandRequest{0, {{"phone", phone}, {"type", "0"}, {"oauth", "0"}}, context});
    };
    constexpr int kPhones = 200000;
    // A day of them, evenly spread: several times what a minute's share lets through.
    const double step = PhoneCodeLimits::kDaySeconds / kPhones;
    int demoRefused = 0;
    double sinceDemo = 0;
    for (int n = 0; n < kPhones; ++n) {
        ask(QStringLiteral("139%1").arg(n, 8, 10, QLatin1Char('0')));
        Clock::advance(step);
        sinceDemo += step;
        // The demo phone asks within its own rule, its day's ten spread over the day.
        if (sinceDemo >= PhoneCodeLimits::kDaySeconds / PhoneCodeLimits::kMaxSentPerDay) {
            sinceDemo = 0;
            demoRefused += ask("13800000001").code.toInt(-1) == 0 ? 0 : 1;
        }
    }
    EXPECT_EQ(demoRefused, 0);
    // A day of the minute's share of tallies, twice over between sweeps, and the codes still live.
    const std::size_t dayShare = std::size_t(LoginState::kMaxCodesPerMinute) * 24 * 60;
    EXPECT_LE(context.login.entriesHeld(), 2 * dayShare + GrowthSweep::kFirstSweep);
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

// Any program may ask a phone's codes of a day. A device that has signed in to the phone's
// account before still gets its own, one a minute as ever: on the link it signed in on, and on a
// new one whose hello names it; a link naming another device, or none, does not.
TEST_F(LoginCodes, OthersUsingUpAPhonesCodesLeaveADeviceThatSignedInBeforeItsOwn) {
    const QString phone = "13800000003";
    constexpr qint64 kOwner = 10003;
    const auto ask = [&](LinkClient& asker) {
        return asker.request("tamrino.login.getVerificationCode", {{"phone", phone}, {"type", "0"}});
    };
    const auto helloNaming = [&](const QString& device) {
        auto asker = std::make_unique<LinkClient>(harness.server().linkUrl());
        asker->send({{"t", "hello"}, {"uid", 0}, {"cookie", ""}, {"deviceid", device}});
        return asker;
    };
    LinkClient ownersLink(harness.server().linkUrl());
    ASSERT_TRUE(ownersLink.logIn(kOwner, harness.issueSession(kOwner), "owner-device"));
    for (int i = 0; i < PhoneCodeLimits::kMaxSentPerDay; ++i) {
        LinkClient other(harness.server().linkUrl());
        ASSERT_EQ(ask(other).value("code").toInt(-1), 0) << i;
        Clock::advance(PhoneCodeLimits::kResendSeconds);
    }
    ownersLink.send({{"t", "logout"}});

    const struct {
        const char* name;
        std::function<std::unique_ptr<LinkClient>()> link; // empty: the owner's own link
        bool gets;
    } cases[] = {
        {"a link naming no device", [&] { return std::make_unique<LinkClient>(harness.server().linkUrl()); },
         false},
        {"a link naming another device", [&] { return helloNaming("someone-else"); }, false},
        {"the link the owner signed in on", {}, true},
        {"a new link naming the owner's device", [&] { return helloNaming("owner-device"); }, true},
    };
    for (const auto& c : cases) {
        std::unique_ptr<LinkClient> made = c.link ? c.link() : nullptr;
        LinkClient& asker = made ? *made : ownersLink;
        const QJsonObject answer = ask(asker);
        if (c.gets) {
            EXPECT_EQ(answer.value("code").toInt(-1), 0) << c.name;
            EXPECT_EQ(ask(asker).value("msg").toString(), PhoneCodeLimits::tooOftenText())
                << c.name << ": again within the minute";
            Clock::advance(PhoneCodeLimits::kResendSeconds);
        } else {
            EXPECT_EQ(answer.value("msg").toString(), PhoneCodeLimits::tooOftenText()) << c.name;
        }
    }
}
