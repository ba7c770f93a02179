#pragma once

#include "PhoneCodeLimits.h"
#include "RecentEvents.h"

#include <QString>

#include <map>
#include <optional>

// Verification codes sent to phones and one-tap tokens handed to the carrier SDK, with their
// lifetimes. Times are the server clock's seconds.
class LoginState {
public:
    struct CodeResult {
        QString code;  // the code issued; empty when refused
        QString error; // why it was refused
    };
    // A new four-digit code for the phone, within what PhoneCodeLimits allows a phone. Phones
    // without an account are names any caller may make up, each keeping a tally for a day: they
    // share kMaxCodesPerMinute a minute among them, which bounds what they leave held. A phone
    // with an account is never held back by what others ask.
    CodeResult issueCode(const QString& phone, double now, bool hasAccount);
    // Whether the code is the phone's current one; a right code is used up. A code is dropped
    // after kMaxAttempts wrong tries, and a phone's codes after PhoneCodeLimits::kMaxWrongPerDay
    // wrong tries in a day across them (Locked, until the day has passed), so four digits cannot
    // be walked through by asking new codes.
    enum class Check { Ok, Wrong, Missing, Locked };
    Check checkCode(const QString& phone, const QString& code, double now);
    [[nodiscard]] QString currentCode(const QString& phone) const;

    // A one-use token for the phone the carrier vouches for.
    QString issueToken(const QString& phone, double now);
    // The token's phone, once; nothing for a token unknown, used or expired.
    std::optional<QString> redeemToken(const QString& token, double now);

    // The codes, tokens and phone tallies it holds; what is over goes as the tables grow.
    [[nodiscard]] std::size_t entriesHeld() const {
        return m_codes.size() + m_tokens.size() + m_phones.phonesHeld();
    }

    static constexpr double kResendSeconds = PhoneCodeLimits::kResendSeconds;
    static constexpr double kCodeLifetime = 300;
    static constexpr double kTokenLifetime = 120;
    static constexpr int kMaxAttempts = 5;
    static constexpr int kMaxCodesPerMinute = 30;

private:
    struct SentCode {
        QString code;
        double sentAt = 0;
        int wrongTries = 0;
    };
    struct Token {
        QString phone;
        double issuedAt = 0;
    };
    PhoneCodeLimits m_phones;
    RecentEvents m_issuedUnknown; // the codes issued to phones without an account
    std::map<QString, SentCode> m_codes;
    std::map<QString, Token> m_tokens;
    GrowthSweep m_codeSweep;
    GrowthSweep m_tokenSweep;
};
