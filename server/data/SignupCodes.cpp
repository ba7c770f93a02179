/*
 * Issues six-digit codes and checks them, all in memory. A request passes the refusal checks
 * before anything is recorded; then the code is stored and the phone, job and user tallies are
 * updated. Checking a code feeds wrong tries back into the phone limits, which later requests and
 * checks consult. Callers pass the time in, and every call must use the same clock in seconds.
 */
#include "SignupCodes.h"

#include <QRandomGenerator>

#include <algorithm>

SignupCodes::Result SignupCodes::issue(qint64 uid, const QString& phone, const QString& jobId, double now) {
    if (QString why = refusal(uid, phone, jobId, now); !why.isEmpty()) {
        return {QString(), why};
    }
    // The upper bound is exclusive: 100000 to 999999, so there is no leading zero to lose.
    const QString code = QString::number(QRandomGenerator::system()->bounded(100000, 1000000));
    // A new code for the same key replaces the old one and starts its wrong tries at 0; the tally
    // under guesser() is separate and carries on.
    m_codes[Key{uid, phone, jobId}] = Issued{code, now, 0, ++m_issued};
    m_phones.noteSent(phone, now);
    m_sentForJob[jobId].add(now);
    PhoneCodeLimits::sweep(m_sentForJob, m_jobSweep, now);
    // try_emplace keeps the first time, so asking again for a phone does not extend its day.
    m_phonesAsked[{uid, jobId}].try_emplace(phone, now);
    m_askedSweep.afterInsert(m_phonesAsked, [now](PhonesAsked& asked) {
        return std::all_of(asked.begin(), asked.end(),
                           [now](const auto& phone) { return now - phone.second >= kDaySeconds; });
    });
    dropOldestBeyondLimit(uid);
    return {code, QString()};
}

QString SignupCodes::guesser(qint64 uid, const QString& phone) {
    return QStringLiteral("%1:%2").arg(uid).arg(phone);
}

QString SignupCodes::refusal(qint64 uid, const QString& phone, const QString& jobId, double now) {
    if (m_phones.lockedOut(guesser(uid, phone), now)) {
        return PhoneCodeLimits::lockedOutText();
    }
    if (QString why = m_phones.refusal(phone, now); !why.isEmpty()) {
        return why;
    }
    if (PhoneCodeLimits::reached(m_sentForJob, jobId, now, kMaxPerJobPerDay, 0) ||
        !mayAskFor(uid, phone, jobId, now)) {
        // The same words as the login code's: clients know "频繁" as "too often".
        return PhoneCodeLimits::tooOftenText();
    }
    return {};
}

bool SignupCodes::mayAskFor(qint64 uid, const QString& phone, const QString& jobId, double now) {
    const auto found = m_phonesAsked.find({uid, jobId});
    if (found == m_phonesAsked.end()) {
        return true;
    }
    // Expired phones must go before the count below, or yesterday's would use up today's places.
    std::erase_if(found->second, [now](const auto& asked) { return now - asked.second >= kDaySeconds; });
    if (found->second.empty()) {
        m_phonesAsked.erase(found);
        return true;
    }
    // With five phones on record, a repeat for one of them passes and a sixth is turned down.
    return found->second.contains(phone) || int(found->second.size()) < kMaxPhonesPerUserJobPerDay;
}

void SignupCodes::dropCodesOf(qint64 uid, const QString& phone) {
    std::erase_if(m_codes, [uid, &phone](const auto& entry) {
        return std::get<0>(entry.first) == uid && std::get<1>(entry.first) == phone;
    });
}

bool SignupCodes::take(qint64 uid, const QString& phone, const QString& jobId, const QString& code,
                       double now) {
    const auto found = m_codes.find(Key{uid, phone, jobId});
    if (found == m_codes.end()) {
        return false;
    }
    // A code exactly 300 seconds old still passes. The lockout is checked before the comparison,
    // so even the right code fails during it.
    if (now - found->second.sentAt > kLifetime || m_phones.lockedOut(guesser(uid, phone), now)) {
        m_codes.erase(found);
        return false;
    }
    if (code.isEmpty() || found->second.code != code) {
        if (m_phones.noteWrong(guesser(uid, phone), now)) {
            // This also erases the entry found points to, so found must not be used afterwards;
            // hence the else below.
            dropCodesOf(uid, phone);
        } else if (++found->second.wrongTries >= kMaxAttempts) {
            m_codes.erase(found);
        }
        return false;
    }
    m_codes.erase(found);
    return true;
}

int SignupCodes::countFor(qint64 uid) const {
    // Keys sort by uid first and empty strings sort lowest, so this is the user's first code and
    // the rest follow it directly.
    const auto first = m_codes.lower_bound(Key{uid, QString(), QString()});
    int count = 0;
    for (auto it = first; it != m_codes.end() && std::get<0>(it->first) == uid; ++it) {
        ++count;
    }
    return count;
}

QString SignupCodes::newestFor(const QString& phone) const {
    const Issued* newest = nullptr;
    for (const auto& [key, issued] : m_codes) {
        // The issue order decides, since two codes may share the same time.
        if (std::get<1>(key) == phone && (!newest || issued.order > newest->order)) {
            newest = &issued;
        }
    }
    return newest ? newest->code : QString();
}

void SignupCodes::dropOldestBeyondLimit(qint64 uid) {
    while (countFor(uid) > kMaxPerUser) {
        auto oldest = m_codes.end();
        for (auto it = m_codes.lower_bound(Key{uid, QString(), QString()});
             it != m_codes.end() && std::get<0>(it->first) == uid; ++it) {
            if (oldest == m_codes.end() || it->second.order < oldest->second.order) {
                oldest = it;
            }
        }
        // oldest is a real entry here: the loop runs only while the user holds more than
        // kMaxPerUser codes.
        m_codes.erase(oldest);
    }
}
