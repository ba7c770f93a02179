#include "SignupCodes.h"

#include "ServerText.h"

#include <QRandomGenerator>

SignupCodes::Result SignupCodes::issue(qint64 uid, const QString& phone, const QString& jobId, double now) {
    if (QString why = refusal(phone, jobId, now); !why.isEmpty()) {
        return {QString(), why};
    }
    const QString code = QString::number(QRandomGenerator::system()->bounded(100000, 1000000));
    m_codes[Key{uid, phone, jobId}] = Issued{code, now, 0, ++m_issued};
    m_sentToPhone[phone].add(now);
    m_sentForJob[jobId].add(now);
    dropOldestBeyondLimit(uid);
    return {code, QString()};
}

QString SignupCodes::refusal(const QString& phone, const QString& jobId, double now) {
    if (lockedOut(phone, now)) {
        return str("验证码错误次数过多，请明天再试");
    }
    if (reached(m_sentToPhone, phone, now, kMaxPerPhonePerDay, kResendSeconds) ||
        reached(m_sentForJob, jobId, now, kMaxPerJobPerDay, 0)) {
        // The same words as the login code's: clients know "频繁" as "too often".
        return str("验证码获取太频繁，请稍后再试");
    }
    return {};
}

bool SignupCodes::reached(std::map<QString, RecentEvents>& log, const QString& key, double now, int perDay,
                          double gap) {
    const auto found = log.find(key);
    if (found == log.end()) {
        return false;
    }
    const auto last = found->second.last();
    if (last && now - *last < gap) {
        return true;
    }
    const int today = found->second.countAfter(now - kDaySeconds);
    if (today == 0) {
        log.erase(found);
    }
    return today >= perDay;
}

bool SignupCodes::lockedOut(const QString& phone, double now) {
    return reached(m_wrongByPhone, phone, now, kMaxWrongPerPhonePerDay, 0);
}

void SignupCodes::dropCodesOf(const QString& phone) {
    std::erase_if(m_codes, [&phone](const auto& entry) { return std::get<1>(entry.first) == phone; });
}

bool SignupCodes::take(qint64 uid, const QString& phone, const QString& jobId, const QString& code,
                       double now) {
    const auto found = m_codes.find(Key{uid, phone, jobId});
    if (found == m_codes.end()) {
        return false;
    }
    if (now - found->second.sentAt > kLifetime || lockedOut(phone, now)) {
        m_codes.erase(found);
        return false;
    }
    if (code.isEmpty() || found->second.code != code) {
        m_wrongByPhone[phone].add(now);
        if (lockedOut(phone, now)) {
            dropCodesOf(phone);
        } else if (++found->second.wrongTries >= kMaxAttempts) {
            m_codes.erase(found);
        }
        return false;
    }
    m_codes.erase(found);
    return true;
}

int SignupCodes::countFor(qint64 uid) const {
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
        m_codes.erase(oldest);
    }
}
