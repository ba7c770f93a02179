#include "LoginState.h"

#include "ServerText.h"

#include <QRandomGenerator>

LoginState::CodeResult LoginState::issueCode(const QString& phone, double now, bool hasAccount) {
    if (QString why = m_phones.refusal(phone, now); !why.isEmpty()) {
        return {QString(), why};
    }
    if (!hasAccount) {
        if (m_issuedUnknown.countAfter(now - 60) >= kMaxCodesPerMinute) {
            return {QString(), PhoneCodeLimits::tooOftenText()};
        }
        m_issuedUnknown.add(now);
    }
    const QString code = QString::number(QRandomGenerator::system()->bounded(1000, 10000));
    m_codes[phone] = SentCode{code, now, 0};
    m_codeSweep.afterInsert(m_codes,
                            [now](const SentCode& sent) { return now - sent.sentAt > kCodeLifetime; });
    m_phones.noteSent(phone, now);
    return {code, QString()};
}

QString LoginState::tooManyWrongText() {
    return str("验证码错误次数过多，请稍后再试");
}

LoginState::Check LoginState::checkCode(const QString& phone, const QString& code, double now,
                                        const Caller& caller) {
    const bool connectionSpent =
        !caller.connection.isEmpty() &&
        PhoneCodeLimits::reached(m_wrongByConnection, caller.connection, now, kMaxWrongPerConnection, 0);
    const auto byAddress = m_wrongByAddress.find(caller.address);
    if (connectionSpent ||
        (byAddress != m_wrongByAddress.end() &&
         byAddress->second.countAfter(now - kAddressWindowSeconds) >= kMaxWrongPerAddress)) {
        return Check::TooOften;
    }
    const auto found = m_codes.find(phone);
    if (found == m_codes.end() || now - found->second.sentAt > kCodeLifetime) {
        return Check::Missing;
    }
    if (found->second.code != code) {
        noteWrong(caller, now);
        if (++found->second.wrongTries >= kMaxAttempts) {
            m_codes.erase(found);
        }
        return Check::Wrong;
    }
    m_codes.erase(found);
    return Check::Ok;
}

void LoginState::noteWrong(const Caller& caller, double now) {
    if (!caller.connection.isEmpty()) {
        m_wrongByConnection[caller.connection].add(now);
        PhoneCodeLimits::sweep(m_wrongByConnection, m_connectionSweep, now);
    }
    m_wrongByAddress[caller.address].add(now);
    PhoneCodeLimits::sweep(m_wrongByAddress, m_addressSweep, now);
}

QString LoginState::currentCode(const QString& phone) const {
    const auto found = m_codes.find(phone);
    return found == m_codes.end() ? QString() : found->second.code;
}

QString LoginState::issueToken(const QString& phone, double now) {
    QString token;
    for (int i = 0; i < 4; ++i) {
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
    m_tokens.erase(found);
    if (now - issued.issuedAt > kTokenLifetime) {
        return std::nullopt;
    }
    return issued.phone;
}
