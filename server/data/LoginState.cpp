/*
 * Holds phone codes, one-use tokens and known devices in memory, with the caller passing in the
 * time. A code request passes the phone's limits first, then the shared limit for phones without
 * an account, and only then joins the phone's live codes. A check goes through the wrong-try
 * limits, drops expired codes, and compares the asker with its own code or a stranger with any
 * live one. Expired entries go when they are touched, or in a sweep after an insert.
 */
#include "LoginState.h"

#include "ServerText.h"

#include <QRandomGenerator>

#include <algorithm>

LoginState::CodeResult LoginState::issueCode(const QString& phone, double now, bool hasAccount,
                                             const Caller& caller, const QString& ownDevice) {
    const QString tally = ownDevice.isEmpty() ? phone : phone + QLatin1Char('/') + ownDevice;
    // Asked before anything is recorded, so a refused request changes neither the live codes nor
    // the shared minute count.
    if (QString why = m_phones.refusal(tally, now); !why.isEmpty()) {
        return {QString(), why};
    }
    if (!hasAccount) {
        if (m_issuedUnknown.countAfter(now - 60) >= kMaxCodesPerMinute) {
            return {QString(), PhoneCodeLimits::tooOftenText()};
        }
        m_issuedUnknown.add(now);
    }
    // The upper bound is exclusive: codes run from 1000 to 9999 and never need a leading zero.
    const QString code = QString::number(QRandomGenerator::system()->bounded(1000, 10000));
    PhoneCodes& codes = m_codes[phone];
    if (!codes.keepLive(now)) {
        codes = PhoneCodes{}; // the strangers' tries were at codes that are over
    }
    // A connection holds one live code per phone: asking again replaces its earlier one and starts
    // its wrong tries at 0. Callers with an empty connection replace each other's.
    std::erase_if(codes.live, [&caller](const SentCode& sent) { return sent.asker == caller.connection; });
    codes.live.push_back(SentCode{code, now, caller.connection, 0});
    // The sweep may erase other phones' entries but not this one, whose code was sent just now.
    m_codeSweep.afterInsert(m_codes, [now](PhoneCodes& held) { return !held.keepLive(now); });
    m_phones.noteSent(tally, now);
    return {code, QString()};
}

void LoginState::noteSignedIn(qint64 uid, const QString& device) {
    if (device.isEmpty()) {
        return;
    }
    std::deque<QString>& devices = m_devices[uid];
    // Removing the device first moves a repeated sign-in to the newest end without a duplicate, so
    // the front is the one longest unused.
    std::erase(devices, device);
    devices.push_back(device);
    if (devices.size() > kKnownDevicesPerUser) {
        devices.pop_front();
    }
}

bool LoginState::signedInBefore(qint64 uid, const QString& device) const {
    const auto found = m_devices.find(uid);
    return !device.isEmpty() && found != m_devices.end() &&
           std::find(found->second.begin(), found->second.end(), device) != found->second.end();
}

QString LoginState::tooManyWrongText() {
    return str("验证码错误次数过多，请稍后再试");
}

bool LoginState::PhoneCodes::keepLive(double now) {
    // A code exactly kCodeLifetime old still counts as live.
    std::erase_if(live, [now](const SentCode& sent) { return now - sent.sentAt > kCodeLifetime; });
    return !live.empty();
}

LoginState::Check LoginState::checkCode(const QString& phone, const QString& code, double now,
                                        const Caller& caller, bool hasAccount) {
    const bool connectionSpent =
        !caller.connection.isEmpty() &&
        PhoneCodeLimits::reached(m_wrongByConnection, caller.connection, now, kMaxWrongPerConnection, 0);
    // With an account the address tally is skipped, so wrong tries from a shared address cannot
    // block that phone. find() adds no entry for an address not yet tallied.
    const auto byAddress = hasAccount ? m_wrongByAddress.end() : m_wrongByAddress.find(caller.address);
    if (connectionSpent ||
        (byAddress != m_wrongByAddress.end() &&
         byAddress->second.countAfter(now - kAddressWindowSeconds) >= kMaxWrongPerAddress)) {
        return Check::TooOften;
    }
    const auto found = m_codes.find(phone);
    if (found == m_codes.end() || !found->second.keepLive(now)) {
        if (found != m_codes.end()) {
            m_codes.erase(found);
        }
        return Check::Missing;
    }
    PhoneCodes& codes = found->second;
    const auto own = std::find_if(codes.live.begin(), codes.live.end(), [&caller](const SentCode& sent) {
        return sent.asker == caller.connection;
    });
    // Only strangers are stopped here; a connection with its own live code goes on to the
    // comparison.
    if (own == codes.live.end() && codes.strangersWrong >= kMaxAttempts) {
        return Check::TooOften;
    }
    // An asker is compared with its own code alone, so another connection's live code counts as
    // wrong for it.
    const bool right = own != codes.live.end()
                           ? own->code == code
                           : std::any_of(codes.live.begin(), codes.live.end(),
                                         [&code](const SentCode& sent) { return sent.code == code; });
    if (right) {
        m_codes.erase(found);
        return Check::Ok;
    }
    // Only a failed comparison is tallied; tries answered Missing or TooOften add nothing.
    noteWrong(caller, now, hasAccount);
    if (own == codes.live.end()) {
        ++codes.strangersWrong;
    } else if (++own->wrongTries >= kMaxAttempts) {
        // The fifth wrong try still answers Wrong but drops the code. The connection's next try
        // then counts as a stranger's if other codes are live, and is Missing otherwise.
        codes.live.erase(own);
        if (codes.live.empty()) {
            m_codes.erase(found);
        }
    }
    return Check::Wrong;
}

void LoginState::noteWrong(const Caller& caller, double now, bool hasAccount) {
    if (!caller.connection.isEmpty()) {
        m_wrongByConnection[caller.connection].add(now);
        PhoneCodeLimits::sweep(m_wrongByConnection, m_connectionSweep, now);
    }
    if (!hasAccount) {
        m_wrongByAddress[caller.address].add(now);
        PhoneCodeLimits::sweep(m_wrongByAddress, m_addressSweep, now);
    }
}

QString LoginState::currentCode(const QString& phone) const {
    // Gives the newest code held, as codes are appended in order of issue; its age is not checked.
    const auto found = m_codes.find(phone);
    return found == m_codes.end() || found->second.live.empty() ? QString() : found->second.live.back().code;
}

QString LoginState::issueToken(const QString& phone, double now) {
    QString token;
    for (int i = 0; i < 4; ++i) {
        // Each 32-bit number is padded to 8 hex digits, so a token always has 32 characters.
        token += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    }
    m_tokens[token] = Token{phone, now};
    m_tokenSweep.afterInsert(m_tokens,
                             [now](const Token& issued) { return now - issued.issuedAt > kTokenLifetime; });
    return token;
}

std::optional<QString> LoginState::redeemToken(const QString& token, double now) {
    const auto found = m_tokens.find(token);
    if (found == m_tokens.end()) {
        return std::nullopt;
    }
    const Token issued = found->second;
    // Erased before the age test, so an expired token is used up as well. The copy above is needed
    // because erasing ends the map's entry.
    m_tokens.erase(found);
    if (now - issued.issuedAt > kTokenLifetime) {
        return std::nullopt;
    }
    return issued.phone;
}
