#pragma once

#include "RecentEvents.h"

#include <QString>

#include <map>
#include <tuple>

// The SMS codes issued for signing up for a job with another phone, one per user, phone and job.
// A code lives kLifetime seconds and is dropped after kMaxAttempts wrong tries, as a login code
// is, so six digits cannot be walked through. Issuing is bounded too: a phone gets a code at most
// once every kResendSeconds and kMaxPerPhonePerDay a day, a job hands out kMaxPerJobPerDay a day,
// and a phone with kMaxWrongPerPhonePerDay wrong tries in a day, across its codes, takes no code
// until the day has passed. Each user keeps at most kMaxPerUser codes; the oldest goes first.
// Times are the server clock's seconds.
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

    static constexpr double kLifetime = 300;
    static constexpr int kMaxAttempts = 5;
    static constexpr int kMaxPerUser = 20;
    static constexpr double kResendSeconds = 60;
    static constexpr double kDaySeconds = 24 * 60 * 60;
    static constexpr int kMaxPerPhonePerDay = 10;
    static constexpr int kMaxPerJobPerDay = 100;
    static constexpr int kMaxWrongPerPhonePerDay = 10;

private:
    using Key = std::tuple<qint64, QString, QString>;
    struct Issued {
        QString code;
        double sentAt = 0;
        int wrongTries = 0;
        quint64 order = 0; // issue order, which tells the oldest
    };
    [[nodiscard]] QString refusal(const QString& phone, const QString& jobId, double now);
    [[nodiscard]] bool lockedOut(const QString& phone, double now);
    // Whether the key's log holds perDay events of the last day, or one less than gap ago.
    [[nodiscard]] static bool reached(std::map<QString, RecentEvents>& log, const QString& key, double now,
                                      int perDay, double gap);
    void dropCodesOf(const QString& phone);
    void dropOldestBeyondLimit(qint64 uid);

    std::map<Key, Issued> m_codes;
    std::map<QString, RecentEvents> m_sentToPhone;
    std::map<QString, RecentEvents> m_sentForJob;
    std::map<QString, RecentEvents> m_wrongByPhone;
    quint64 m_issued = 0;
};
