#pragma once

#include "PhoneCodeLimits.h"
#include "RecentEvents.h"

#include <QString>

#include <map>
#include <tuple>
#include <utility>

// The SMS codes issued for signing up for a job with another phone, one per user, phone and job.
// A code lives kLifetime seconds and is dropped after kMaxAttempts wrong tries, as a login code
// is, so six digits cannot be walked through. Wrong tries count per user and phone across all the
// user's codes for it: after kMaxWrongPerPhonePerDay in a day that user's codes for the phone are
// dropped, and it gets none and passes none for the phone until the day has passed; another
// user's codes for the phone are not touched. Issuing is bounded too: a phone as PhoneCodeLimits
// says (once every kResendSeconds, kMaxPerPhonePerDay a day), a job hands out kMaxPerJobPerDay a
// day, and one user has codes sent to at most kMaxPhonesPerUserJobPerDay phones for one job in a
// day, so that no single user can spend a job's day. Each user keeps at most kMaxPerUser codes;
// the oldest goes first. Times are the server clock's seconds.
class SignupCodes {
public:
    struct Result {
        QString code;  // empty when refused
        QString error; // why it was refused
    };
    Result issue(qint64 uid, const QString& phone, const QString& jobId, double now);
    // True when the code is the live one for the user, phone and job; a right code is used up.
    bool take(qint64 uid, const QString& phone, const QString& jobId, const QString& code, double now);
    [[nodiscard]] int countFor(qint64 uid) const;
    // The newest live code sent to a phone: what its SMS carried (the tests read it there).
    [[nodiscard]] QString newestFor(const QString& phone) const;
    // The codes and tallies it holds; what is over goes as the tables grow.
    [[nodiscard]] std::size_t entriesHeld() const {
        return m_codes.size() + m_sentForJob.size() + m_phonesAsked.size() + m_phones.phonesHeld();
    }

    static constexpr double kLifetime = 300;
    static constexpr int kMaxAttempts = 5;
    static constexpr int kMaxPerUser = 20;
    static constexpr double kResendSeconds = PhoneCodeLimits::kResendSeconds;
    static constexpr double kDaySeconds = PhoneCodeLimits::kDaySeconds;
    static constexpr int kMaxPerPhonePerDay = PhoneCodeLimits::kMaxSentPerDay;
    static constexpr int kMaxPerJobPerDay = 100;
    static constexpr int kMaxWrongPerPhonePerDay = PhoneCodeLimits::kMaxWrongPerDay;
    static constexpr int kMaxPhonesPerUserJobPerDay = 5;

private:
    using Key = std::tuple<qint64, QString, QString>;
    struct Issued {
        QString code;
        double sentAt = 0;
        int wrongTries = 0;
        quint64 order = 0; // issue order, which tells the oldest
    };
    // The phones a user asked codes for, for one job, with when each was first asked in the day.
    using PhonesAsked = std::map<QString, double>;
    [[nodiscard]] QString refusal(qint64 uid, const QString& phone, const QString& jobId, double now);
    // Whether the user may have a code sent to the phone for the job: one of the phones it has
    // asked for today, or a new one within the bound. Forgets what is older than a day.
    [[nodiscard]] bool mayAskFor(qint64 uid, const QString& phone, const QString& jobId, double now);
    void dropCodesOf(qint64 uid, const QString& phone);
    // The key of the user's wrong tries at the phone's codes.
    [[nodiscard]] static QString guesser(qint64 uid, const QString& phone);
    void dropOldestBeyondLimit(qint64 uid);

    std::map<Key, Issued> m_codes;
    PhoneCodeLimits m_phones;
    std::map<QString, RecentEvents> m_sentForJob;
    std::map<std::pair<qint64, QString>, PhonesAsked> m_phonesAsked; // by user and job
    GrowthSweep m_jobSweep;
    GrowthSweep m_askedSweep;
    quint64 m_issued = 0;
};
