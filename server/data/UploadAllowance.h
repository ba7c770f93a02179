#pragma once

#include "RecentEvents.h"

#include <QString>

#include <map>

// What each signed-in user may upload: a total of bytes kept on the server and a number of
// uploads a minute. An upload holds its declared size of the user's quota while it arrives and
// keeps what it stored; the rest goes back when it ends. Times are the server clock's seconds.
class UploadAllowance {
public:
    struct Limits {
        qint64 storedBytes = 1024LL * 1024 * 1024;
        int uploadsPerMinute = 30;
    };
    enum class Verdict { Granted, OverQuota, TooOften };

    // Counts a new upload of at most `bytes` and holds them, unless it is refused.
    Verdict begin(qint64 uid, qint64 bytes, double now);
    // The upload that held `held` ends having stored `kept` of them (0 when it failed).
    void end(qint64 uid, qint64 held, qint64 kept);
    // What a refused upload is answered with; empty for a granted one.
    [[nodiscard]] static QString refusalText(Verdict verdict);
    // Kept and held bytes of the user.
    [[nodiscard]] qint64 usedBytes(qint64 uid) const;

    void setLimits(const Limits& limits) { m_limits = limits; }
    [[nodiscard]] const Limits& limits() const { return m_limits; }

private:
    struct Account {
        qint64 usedBytes = 0;
        RecentEvents uploads;
    };
    Limits m_limits;
    std::map<qint64, Account> m_accounts;
};
