#include "SignupCodes.h"

#include <QRandomGenerator>

QString SignupCodes::issue(qint64 uid, const QString& phone, const QString& jobId, double now) {
    const QString code = QString::number(QRandomGenerator::system()->bounded(100000, 1000000));
    m_codes[Key{uid, phone, jobId}] = Issued{code, now, 0, ++m_issued};
    dropOldestBeyondLimit(uid);
    return code;
}

bool SignupCodes::take(qint64 uid, const QString& phone, const QString& jobId, const QString& code,
                       double now) {
    const auto found = m_codes.find(Key{uid, phone, jobId});
    if (found == m_codes.end()) {
        return false;
    }
    if (now - found->second.sentAt > kLifetime) {
        m_codes.erase(found);
        return false;
    }
    if (code.isEmpty() || found->second.code != code) {
        if (++found->second.wrongTries >= kMaxAttempts) {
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
