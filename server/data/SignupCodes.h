#pragma once

#include <QString>

#include <map>
#include <tuple>

// The SMS codes issued for signing up for a job with another phone, one per user, phone and job.
// A code lives kLifetime seconds and is dropped after kMaxAttempts wrong tries, as a login code
// is, so six digits cannot be walked through. Each user keeps at most kMaxPerUser codes; the
// oldest goes first. Times are the server clock's seconds.
class SignupCodes {
public:
    QString issue(qint64 uid, const QString& phone, const QString& jobId, double now);
    // True when the code is the live one for the user, phone and job; a right code is used up.
    bool take(qint64 uid, const QString& phone, const QString& jobId, const QString& code, double now);
    [[nodiscard]] int countFor(qint64 uid) const;
    // The newest live code sent to a phone: what its SMS carried (the tests read it there).
    [[nodiscard]] QString newestFor(const QString& phone) const;

    static constexpr double kLifetime = 300;
    static constexpr int kMaxAttempts = 5;
    static constexpr int kMaxPerUser = 20;

private:
    using Key = std::tuple<qint64, QString, QString>;
    struct Issued {
        QString code;
        double sentAt = 0;
        int wrongTries = 0;
        quint64 order = 0; // issue order, which tells the oldest
    };
    void dropOldestBeyondLimit(qint64 uid);

    std::map<Key, Issued> m_codes;
    quint64 m_issued = 0;
};
