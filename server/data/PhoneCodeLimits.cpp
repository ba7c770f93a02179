/*
 * Keeps two tables of event times, codes sent by phone and wrong tries by key, and answers from
 * them whether a limit is met. The noting methods append a time and then sweep the table; the
 * asking ones go through reached, which also trims the log it looks at, so even a question can
 * change a table.
 */
#include "PhoneCodeLimits.h"

#include "ServerText.h"

QString PhoneCodeLimits::tooOftenText() {
    return str("验证码获取太频繁，请稍后再试");
}

QString PhoneCodeLimits::lockedOutText() {
    return str("验证码错误次数过多，请明天再试");
}

QString PhoneCodeLimits::refusal(const QString& phone, double now) {
    if (reached(m_sent, phone, now, kMaxSentPerDay, kResendSeconds)) {
        return tooOftenText();
    }
    return {};
}

void PhoneCodeLimits::noteSent(const QString& phone, double now) {
    m_sent[phone].add(now);
    sweep(m_sent, m_sentSweep, now);
}

bool PhoneCodeLimits::noteWrong(const QString& key, double now) {
    m_wrong[key].add(now);
    sweep(m_wrong, m_wrongSweep, now);
    return lockedOut(key, now);
}

bool PhoneCodeLimits::lockedOut(const QString& key, double now) {
    return reached(m_wrong, key, now, kMaxWrongPerDay, 0);
}

void PhoneCodeLimits::sweep(std::map<QString, RecentEvents>& log, GrowthSweep& sweep, double now) {
    sweep.afterInsert(log, [now](RecentEvents& events) { return events.countAfter(now - kDaySeconds) == 0; });
}

bool PhoneCodeLimits::reached(std::map<QString, RecentEvents>& log, const QString& key, double now,
                              int perDay, double gap) {
    const auto found = log.find(key);
    if (found == log.end()) {
        return false;
    }
    // With a gap of 60, a send at 100 still refuses at 159 and lets 160 go on to the day's count.
    const auto last = found->second.last();
    if (last && now - *last < gap) {
        return true;
    }
    const int today = found->second.countAfter(now - kDaySeconds);
    // The log was just emptied of old times, so its key goes too.
    if (today == 0) {
        log.erase(found);
    }
    return today >= perDay;
}
