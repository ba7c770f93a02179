#include "GrowthSweep.h"
#include "LoginState.h"
#include "PhoneCodeLimits.h"
#include "SignupCodes.h"

#include <gtest/gtest.h>

namespace {

constexpr int kPhonesPerDay = 20000;
constexpr double kStep = PhoneCodeLimits::kDaySeconds / kPhonesPerDay;

QString phoneNumber(int n) {
    return QStringLiteral("13%1").arg(n, 9, 10, QLatin1Char('0'));
}

// What one day's phones may leave: their tallies, kept a day, up to twice over between sweeps, and
// the short-lived codes and tokens up to the first sweep.
constexpr std::size_t kBound = 2 * kPhonesPerDay + 4 * GrowthSweep::kFirstSweep;

} // namespace

// Any caller can name a new phone with every request, and the carrier's tokens need never be
// redeemed: three days of that leave no more than one day's worth held.
TEST(CodeTablesTest, LoginCodesAndTokensForEverNewPhonesDoNotPileUp) {
    LoginState state;
    double now = 0;
    for (int n = 0; n < 3 * kPhonesPerDay; ++n, now += kStep) {
        ASSERT_FALSE(state.issueCode(phoneNumber(n), now, false).code.isEmpty());
        state.issueToken(phoneNumber(n), now);
    }
    EXPECT_LE(state.entriesHeld(), kBound);
    // What is live is kept: the newest phone's code still passes.
    const QString newest = phoneNumber(3 * kPhonesPerDay - 1);
    EXPECT_EQ(state.checkCode(newest, state.currentCode(newest), now), LoginState::Check::Ok);
}

// A caller naming a new phone with every request, as fast as it can, leaves a tally only for the
// codes a minute allows, and phones with an account get theirs meanwhile.
TEST(CodeTablesTest, AFloodOfLoginCodesForNewPhonesKeepsOnlyTheMinutesShare) {
    LoginState state;
    constexpr int kPhones = 200000;
    constexpr double kSeconds = 15;
    int issued = 0;
    for (int n = 0; n < kPhones; ++n) {
        const auto result = state.issueCode(phoneNumber(n), n * kSeconds / kPhones, false);
        issued += result.code.isEmpty() ? 0 : 1;
    }
    EXPECT_EQ(issued, LoginState::kMaxCodesPerMinute);
    EXPECT_LE(state.entriesHeld(), std::size_t(2 * LoginState::kMaxCodesPerMinute));
    EXPECT_FALSE(state.issueCode(QStringLiteral("13800000001"), kSeconds, true).code.isEmpty());
}

TEST(CodeTablesTest, SignupCodesForEverNewPhonesAndJobsDoNotPileUp) {
    SignupCodes codes;
    double now = 0;
    for (int n = 0; n < 3 * kPhonesPerDay; ++n, now += kStep) {
        const auto issued = codes.issue(10001, phoneNumber(n), QString::number(n), now);
        ASSERT_FALSE(issued.code.isEmpty()) << issued.error.toStdString();
    }
    EXPECT_LE(codes.entriesHeld(), kBound + 2 * kPhonesPerDay);
}

// Codes by who asked them: a new code asked for the phone by another connection, and others' wrong
// tries, end none of the asker's; the asker's own wrong tries do.
TEST(CodeTablesTest, ALoginCodeEndsOnlyByTheTriesOfTheConnectionThatAskedIt) {
    const QString phone = QStringLiteral("13800000001");
    const LoginState::Caller owner{QStringLiteral("link#1"), QStringLiteral("127.0.0.1")};
    const LoginState::Caller stranger{QStringLiteral("link#2"), QStringLiteral("127.0.0.1")};
    LoginState state;
    double now = 0;
    const QString code = state.issueCode(phone, now, true, owner).code;
    ASSERT_FALSE(code.isEmpty());
    now += LoginState::kResendSeconds;
    const QString strangers = state.issueCode(phone, now, true, stranger).code;
    ASSERT_FALSE(strangers.isEmpty());
    QString wrong = QStringLiteral("1000");
    while (wrong == code || wrong == strangers) {
        wrong = QString::number(wrong.toInt() + 1);
    }
    // The stranger's tries end its own code, then count among those of connections that asked none.
    for (int i = 0; i < 2 * LoginState::kMaxAttempts; ++i) {
        EXPECT_EQ(state.checkCode(phone, wrong, now, stranger, true), LoginState::Check::Wrong) << i;
    }
    EXPECT_EQ(state.checkCode(phone, code, now, stranger, true), LoginState::Check::TooOften);
    for (int i = 0; i < LoginState::kMaxAttempts - 1; ++i) {
        EXPECT_EQ(state.checkCode(phone, wrong, now, owner, true), LoginState::Check::Wrong);
    }
    EXPECT_EQ(state.checkCode(phone, code, now, owner, true), LoginState::Check::Ok);
    EXPECT_EQ(state.checkCode(phone, code, now, owner, true), LoginState::Check::Missing) << "used up";
}
