// The jobs interfaces over the demo jobs: pages, one job with the caller's sign-up, the SMS
// code for another phone, and the sign-up's checks.
#include "LinkClient.h"
#include "ServerHarness.h"
#include "TestSupport.h"

#include "Clock.h"
#include "CommandRegistry.h"
#include "PlatformServer.h"
#include "ServerContext.h"
#include "SignupCodes.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

constexpr qint64 kUid = 10001; // phone 13800000001; signed up for job 1002 in the demo seed

// Calls the handlers directly as a chosen user, kUid by default, under virtual time, so that waits
// of a minute or a day cost nothing.
class JobCommands : public ::testing::Test {
protected:
    // An unregistered command is recorded as a failure and answered with code -1, so the test runs
    // on; the refusals checked by code below expect 1, which keeps the two apart.
    Envelope call(const QString& cmd, const QJsonObject& params, qint64 uid = kUid) {
        const auto* command = harness.server().commands().find(cmd);
        EXPECT_NE(command, nullptr) << cmd.toStdString();
        return command ? command->handler(CommandRequest{uid, params, harness.server().context()})
                       : Envelope::error(-1, QString());
    }
    // Each successful call uses up part of the phone's, the user's and the job's allowance and
    // starts the phone's resend wait, so a test has to advance the clock before asking again for
    // the same phone.
    QString smsCode(const QString& jobId, const QString& phone, qint64 uid = kUid) {
        const Envelope reply = call("tamrino.job.sendSignupSms", {{"job_id", jobId}, {"phone", phone}}, uid);
        EXPECT_EQ(reply.code.toInt(), 0) << reply.msg.toStdString();
        return reply.data.toObject().value("code").toString();
    }
    // With no code given the "code" key is left out altogether. The test is for a null string, so
    // an empty but non-null one would still be sent.
    QJsonObject signupParams(const QString& jobId, const QString& phone, const QString& code = {}) {
        QJsonObject params{{"job_id", jobId}, {"phone", phone}, {"name", "张伟"}, {"job_age", "2"}};
        if (!code.isNull()) {
            params.insert("code", code);
        }
        return params;
    }

    // Declared before the harness, so virtual time is in force before the server is built and
    // until after it is destroyed.
    VirtualTimeScope time;
    ServerHarness harness;
};

TEST_F(JobCommands, TheListPagesByTheGivenLimit) {
    struct Case {
        const char* page;
        const char* limit;
        int rows;
        const char* firstJob;
    };
    // The demo has 45 jobs with ids from 1001 in order: page 3 of 20 skips 40 rows and starts at
    // 1041, page 2 of 7 skips 7 and starts at 1008. The two huge pages test the offset: (2^59 - 1)
    // * 20 is about 1.15e19, past the 9.22e18 a signed 64-bit number can hold, and must give an
    // empty page rather than wrap around to real rows.
    const Case cases[] = {{"1", "20", 20, "1001"},
                          {"2", "20", 20, "1021"},
                          {"3", "20", 5, "1041"},
                          {"4", "20", 0, nullptr},
                          {"2", "7", 7, "1008"},
                          {"576460752303423488", "20", 0, nullptr},
                          {"9223372036854775807", "50", 0, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + "/" + c.limit);
        const Envelope reply = call("tamrino.job.list", {{"page", c.page}, {"limit", c.limit}});
        ASSERT_EQ(reply.code.toInt(), 0);
        const QJsonArray list = reply.data.toObject().value("list").toArray();
        ASSERT_EQ(list.size(), c.rows);
        // A null firstJob marks the cases whose page is empty and has no first row to look at.
        if (c.firstJob) {
            const QJsonObject job = list.first().toObject();
            EXPECT_EQ(job.value("job_id").toString(), c.firstJob);
            for (const char* key : {"title", "min_salary", "max_salary", "need_num", "job_addr",
                                    "job_time_describe", "job_type_name"}) {
                EXPECT_FALSE(job.value(key).toString().isEmpty()) << key;
            }
        }
    }
    // Open and closed jobs are both listed.
    const QJsonArray all = call("tamrino.job.list", {{"page", "1"}, {"limit", "50"}}).data["list"].toArray();
    int closed = 0;
    for (const QJsonValue& job : all) {
        closed += job["status"].toInt() == 1 ? 0 : 1;
    }
    // Together with the next check this needs at least one job of each kind in the demo data.
    EXPECT_GT(closed, 0);
    EXPECT_LT(closed, all.size());
    // Pages count from 1, both numbers are required, and the limit has a ceiling: 50 is accepted
    // above and 1000 is refused here.
    for (const QJsonObject& bad :
         {QJsonObject{{"page", "0"}, {"limit", "20"}}, QJsonObject{{"page", "1"}},
          QJsonObject{{"page", "x"}, {"limit", "20"}}, QJsonObject{{"page", "1"}, {"limit", "1000"}}}) {
        EXPECT_EQ(call("tamrino.job.list", bad).code.toInt(), 1);
    }
}

TEST_F(JobCommands, TheDetailCarriesTheCallersOwnSignUpAndTheYearsChoices) {
    const QJsonObject mine = call("tamrino.job.detail", {{"job_id", "1002"}}).data.toObject();
    EXPECT_TRUE(mine.value("me_has_signup").toBool());
    EXPECT_EQ(mine.value("my_phone").toString(), "13800000001");
    // Compares the whole object, so a field added to me_signup fails this test.
    EXPECT_EQ(mine.value("me_signup").toObject(), QJsonObject({{"name", "林晓"}, {"job_age", "2"}}));
    EXPECT_EQ(mine.value("guide_ages").toArray().size(), 4);

    // The same job seen by a user who has not signed up: the sign-up and phone of kUid must not
    // show.
    const QJsonObject other = call("tamrino.job.detail", {{"job_id", "1002"}}, 10002).data.toObject();
    EXPECT_FALSE(other.value("me_has_signup").toBool());
    EXPECT_TRUE(other.value("my_phone").toString().isEmpty());

    const Envelope missing = call("tamrino.job.detail", {{"job_id", "9999"}});
    EXPECT_EQ(missing.code.toInt(), 1);
    EXPECT_EQ(missing.msg, "兼职不存在或已下架");
}

TEST_F(JobCommands, AnotherPhoneSignsUpOnlyWithTheCodeIssuedForIt) {
    // The phone is not the caller's own, so a code is required; leaving it out gets the same
    // answer as a wrong one.
    EXPECT_EQ(call("tamrino.job.signup", signupParams("1001", "13912345678")).msg, "验证码错误");
    const QString code = smsCode("1001", "13912345678");
    ASSERT_EQ(code.size(), 6);
    EXPECT_EQ(call("tamrino.job.signup", signupParams("1001", "13912345678", "000000")).msg, "验证码错误");
    // Another user, or another phone, cannot use the code.
    EXPECT_EQ(call("tamrino.job.signup", signupParams("1001", "13912345678", code), 10002).msg, "验证码错误");
    // Differs from the right phone in its last digit only.
    EXPECT_EQ(call("tamrino.job.signup", signupParams("1001", "13912345679", code)).msg, "验证码错误");

    // The refusals above must leave the code usable, which holds while they are fewer than
    // kMaxAttempts.
    const Envelope done = call("tamrino.job.signup", signupParams("1001", "13912345678", code));
    EXPECT_EQ(done.code.toInt(), 0) << done.msg.toStdString();
    const QJsonObject detail = call("tamrino.job.detail", {{"job_id", "1001"}}).data.toObject();
    EXPECT_TRUE(detail.value("me_has_signup").toBool());
    // The detail now shows the phone given in the form, not the account's own 13800000001.
    EXPECT_EQ(detail.value("my_phone").toString(), "13912345678");
    // Sending the same form again reports the existing sign-up, not a wrong code.
    EXPECT_EQ(call("tamrino.job.signup", signupParams("1001", "13912345678", code)).msg, "您已报名过该兼职");
}

TEST_F(JobCommands, ACodeIsDroppedAfterFiveWrongTriesAndWhenItIsOld) {
    const QString phone = "13912345678";
    QString code = smsCode("1001", phone);
    for (int i = 0; i < SignupCodes::kMaxAttempts; ++i) {
        // Always six digits and never the code itself for these small i: 123456 gives 223457 at i
        // = 0, and 999999 gives 200000, as 1000000 % 900000 is 100000.
        const QString wrong = QString::number((code.toInt() + 1 + i) % 900000 + 100000);
        EXPECT_EQ(call("tamrino.job.signup", signupParams("1001", phone, wrong)).msg, "验证码错误");
    }
    EXPECT_EQ(call("tamrino.job.signup", signupParams("1001", phone, code)).msg, "验证码错误")
        << "the right code no longer works once guessing has begun in earnest";

    // The phone can get its next code only after the resend wait. The new code starts with its own
    // tries, but the day's wrong tries remain, so kMaxWrongPerPhonePerDay has to be above
    // kMaxAttempts.
    Clock::advance(SignupCodes::kResendSeconds);
    code = smsCode("1001", phone);
    // One second past the lifetime is refused and, below, one second short of it is accepted; the
    // exact moment of expiry is left open.
    Clock::advance(SignupCodes::kLifetime + 1);
    EXPECT_EQ(call("tamrino.job.signup", signupParams("1001", phone, code)).msg, "验证码错误");

    // Needs no separate wait, because the lifetime that has just passed is longer than the resend
    // wait.
    code = smsCode("1001", phone);
    Clock::advance(SignupCodes::kLifetime - 1);
    EXPECT_EQ(call("tamrino.job.signup", signupParams("1001", phone, code)).code.toInt(), 0);
}

TEST_F(JobCommands, EachUserKeepsABoundedNumberOfCodes) {
    QString newest;
    // Asks for three times as many codes as a user may hold, each for a new phone, so the bound
    // has to be kept by dropping codes, since smsCode expects every request to succeed.
    for (int i = 0; i < 3 * SignupCodes::kMaxPerUser; ++i) {
        if (i > 0 && i % SignupCodes::kMaxPhonesPerUserJobPerDay == 0) {
            Clock::advance(SignupCodes::kDaySeconds); // past the phones a user may ask for a job in a day
        }
        // Pads the number to eight digits, so i = 7 gives 13900000007.
        newest = smsCode("1001", QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')));
    }
    EXPECT_EQ(harness.server().context().signupCodes.countFor(kUid), SignupCodes::kMaxPerUser);
    // Builds the phone of the loop's last round again. Its code must still work, so the newest
    // code is not the one dropped.
    const QString lastPhone =
        QStringLiteral("139%1").arg(3 * SignupCodes::kMaxPerUser - 1, 8, 10, QLatin1Char('0'));
    EXPECT_EQ(call("tamrino.job.signup", signupParams("1001", lastPhone, newest)).code.toInt(), 0);
}

TEST_F(JobCommands, APhoneGetsACodeAtMostOnceAMinuteAndTenADay) {
    const QString phone = "13912345678";
    const auto ask = [&](const QString& jobId) {
        return call("tamrino.job.sendSignupSms", {{"job_id", jobId}, {"phone", phone}});
    };
    EXPECT_EQ(ask("1001").code.toInt(), 0);
    // The wait belongs to the phone, not to the job: asking for job 1003 is refused just like
    // asking again for 1001.
    for (const char* job : {"1001", "1003"}) {
        const Envelope again = ask(job);
        EXPECT_NE(again.code.toInt(), 0) << job;
        EXPECT_TRUE(again.msg.contains("频繁")) << again.msg.toStdString();
    }
    EXPECT_FALSE(smsCode("1001", "13912345679").isEmpty()) << "another phone is not held back";

    // Who waits a minute gets a code, up to ten a day.
    for (int sent = 1; sent < SignupCodes::kMaxPerPhonePerDay; ++sent) {
        Clock::advance(SignupCodes::kResendSeconds - 1);
        EXPECT_NE(ask("1001").code.toInt(), 0) << sent;
        Clock::advance(1);
        EXPECT_EQ(ask("1001").code.toInt(), 0) << sent;
    }
    // The resend wait is over by now, so this refusal can only come from the day's count.
    Clock::advance(SignupCodes::kResendSeconds);
    EXPECT_TRUE(ask("1001").msg.contains("频繁"));
    Clock::advance(SignupCodes::kDaySeconds);
    const QString code = smsCode("1001", phone);
    EXPECT_EQ(call("tamrino.job.signup", signupParams("1001", phone, code)).code.toInt(), 0);
}

TEST_F(JobCommands, AJobHandsOutABoundedNumberOfCodesADay) {
    const auto phone = [](int i) { return QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')); };
    // Many users, as one user may ask for a few phones only.
    const auto user = [](int i) { return 20000 + i / SignupCodes::kMaxPhonesPerUserJobPerDay; };
    for (int i = 0; i < SignupCodes::kMaxPerJobPerDay; ++i) {
        ASSERT_FALSE(smsCode("1001", phone(i), user(i)).isEmpty()) << i;
    }
    // kUid has asked for nothing yet and the phone is new, so only the job's own count can refuse
    // this.
    const Envelope refused =
        call("tamrino.job.sendSignupSms",
             {{"job_id", "1001"}, {"phone", phone(SignupCodes::kMaxPerJobPerDay)}}, kUid);
    EXPECT_TRUE(refused.msg.contains("频繁")) << refused.msg.toStdString();
    // The same user and phone succeed at once for another job, so the refusal neither started a
    // resend wait nor used up the user's allowance.
    EXPECT_FALSE(smsCode("1003", phone(SignupCodes::kMaxPerJobPerDay)).isEmpty()) << "another job";
}

// What one signed-in user asks over its link cannot spend a job's codes of the day.
TEST(JobSignupCodes, OneUserCannotSpendAJobsDay) {
    // The temporary home and virtual time come before the harness, so both outlive the server.
    TempHome home;
    VirtualTimeScope time;
    ServerHarness harness;
    const auto ask = [](LinkClient& link, const QString& phone) {
        return link.request("tamrino.job.sendSignupSms", {{"job_id", "1001"}, {"phone", phone}});
    };
    LinkClient spender(harness.server().linkUrl());
    ASSERT_TRUE(spender.logIn(kUid, harness.issueSession(kUid)));
    int issued = 0;
    QString refusal;
    for (int i = 0; i < SignupCodes::kMaxPerJobPerDay; ++i) {
        const QJsonObject answer = ask(spender, QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')));
        // A reply without a code reads as -1, so a failed request is never counted as an issued
        // code.
        issued += answer.value("code").toInt(-1) == 0 ? 1 : 0;
        // Overwritten on each round, so the check below sees the answer to the last request, made
        // long after the user's allowance ran out.
        refusal = answer.value("msg").toString();
    }
    EXPECT_EQ(issued, SignupCodes::kMaxPhonesPerUserJobPerDay);
    EXPECT_TRUE(refusal.contains("频繁")) << refusal.toStdString();
    Clock::advance(SignupCodes::kResendSeconds);
    // This is the loop's phone for i = 0. The allowance counts different phones, so asking again
    // for a known one passes even when it is used up.
    EXPECT_EQ(ask(spender, "13900000000").value("code").toInt(-1), 0) << "a phone it has asked for today";

    // Another user signs in, gets a code for the job and signs up with it.
    LinkClient other(harness.server().linkUrl());
    ASSERT_TRUE(other.logIn(10002, harness.issueSession(10002)));
    const QJsonObject sent = ask(other, "13912345678");
    ASSERT_EQ(sent.value("code").toInt(-1), 0) << sent.value("msg").toString().toStdString();
    const QJsonObject signedUp = other.request(
        "tamrino.job.signup", {{"job_id", "1001"},
                               {"phone", "13912345678"},
                               {"name", "张伟"},
                               {"job_age", "2"},
                               {"code", sent.value("data").toObject().value("code").toString()}});
    EXPECT_EQ(signedUp.value("msg").toString(), "报名成功");
}

TEST_F(JobCommands, WrongTriesCountPerUserAndPhoneAcrossItsCodes) {
    const QString phone = "13912345678";
    // Another user has a code for the phone first: the guesser's tries do not end it.
    constexpr qint64 kOtherUser = 10002;
    const QString othersCode = smsCode("1001", phone, kOtherUser);
    ASSERT_FALSE(othersCode.isEmpty());
    Clock::advance(SignupCodes::kResendSeconds);
    // Ignores the replies, as its only purpose is to spend tries.
    const auto guessWrong = [&](const QString& jobId, const QString& code, int times) {
        for (int i = 0; i < times; ++i) {
            const QString wrong = QString::number((code.toInt() + 1 + i) % 900000 + 100000);
            call("tamrino.job.signup", signupParams(jobId, phone, wrong));
        }
    };
    // Each code takes fewer wrong tries than its own limit, but together they reach the phone's.
    int wrong = 0;
    QString code;
    // Job 1002 is left out because kUid has already signed up for it.
    for (const char* job : {"1001", "1003", "1004", "1005"}) {
        code = smsCode(job, phone);
        ASSERT_FALSE(code.isEmpty()) << job;
        // Staying one below kMaxAttempts keeps each code alive by its own limit, and the second
        // term makes the total land exactly on the day's limit. With 5 attempts and a day limit of
        // 10 the rounds would take 4, 4 and 2.
        const int tries =
            std::min(SignupCodes::kMaxAttempts - 1, SignupCodes::kMaxWrongPerPhonePerDay - wrong);
        guessWrong(job, code, tries);
        wrong += tries;
        // Leaves before the clock moves, so the last code is still fresh and its refusal below
        // cannot be put down to age.
        if (wrong == SignupCodes::kMaxWrongPerPhonePerDay) {
            break;
        }
        Clock::advance(SignupCodes::kResendSeconds);
    }
    ASSERT_EQ(wrong, SignupCodes::kMaxWrongPerPhonePerDay);
    // Job 1004 is fixed here, so the loop has to end in its third round for the code to belong to
    // it; at four tries a round that means a day limit of 9 to 12.
    EXPECT_NE(call("tamrino.job.signup", signupParams("1004", phone, code)).code.toInt(), 0)
        << "the right code no longer works once the phone has been guessed at too often";
    Clock::advance(SignupCodes::kResendSeconds);
    // The resend wait has passed, so what stops a new code is the count of wrong tries, even for
    // another job.
    EXPECT_NE(call("tamrino.job.sendSignupSms", {{"job_id", "1001"}, {"phone", phone}}).code.toInt(), 0);
    // By now four resend waits have gone by since this code was issued, so kLifetime must be
    // longer than that.
    EXPECT_EQ(call("tamrino.job.signup", signupParams("1001", phone, othersCode), kOtherUser).msg, "报名成功")
        << "the other user's code lives on";

    Clock::advance(SignupCodes::kDaySeconds);
    code = smsCode("1001", phone);
    EXPECT_EQ(call("tamrino.job.signup", signupParams("1001", phone, code)).code.toInt(), 0);
}

TEST_F(JobCommands, TheOwnPhoneNeedsNoCodeAndBadFormsAreRefused) {
    struct Case {
        const char* name;
        QJsonObject params;
        const char* message;
    };
    // These forms carry no code. Most use the caller's own phone, so each is refused for the one
    // fault it is named after and not for a missing code.
    const Case refused[] = {
        {"closed job", signupParams("1006", "13800000001"), "该兼职已结单"},
        {"unknown job", signupParams("9999", "13800000001"), "兼职不存在或已下架"},
        {"no name", QJsonObject{{"job_id", "1001"}, {"phone", "13800000001"}, {"job_age", "2"}},
         "请填写姓名"},
        {"short phone", signupParams("1001", "1380000"), "手机号格式不正确"},
        {"name of two lines",
         QJsonObject{{"job_id", "1001"}, {"phone", "13800000001"}, {"name", "张\n伟"}, {"job_age", "2"}},
         "姓名格式不正确"},
        {"name past the form's 20",
         QJsonObject{{"job_id", "1001"},
                     {"phone", "13800000001"},
                     {"name", QString(900'000, QChar(0x5F20))},
                     {"job_age", "2"}},
         "姓名格式不正确"},
        {"unknown years",
         QJsonObject{{"job_id", "1001"}, {"phone", "13800000001"}, {"name", "张伟"}, {"job_age", "9"}},
         "请选择从业年限"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        const Envelope reply = call("tamrino.job.signup", c.params);
        EXPECT_EQ(reply.code.toInt(), 1);
        EXPECT_EQ(reply.msg, QString::fromUtf8(c.message));
    }
    // Asking for a code checks the phone and the job as well, with the same messages as the
    // sign-up.
    EXPECT_EQ(call("tamrino.job.sendSignupSms", {{"job_id", "1001"}, {"phone", "139"}}).msg,
              "手机号格式不正确");
    EXPECT_EQ(call("tamrino.job.sendSignupSms", {{"job_id", "1006"}, {"phone", "13912345678"}}).msg,
              "该兼职已结单");
    // Also shows that none of the refused forms for job 1001 left a sign-up behind, as a second
    // one would be turned down.
    EXPECT_EQ(call("tamrino.job.signup", signupParams("1001", "13800000001")).code.toInt(), 0);
}

} // namespace
