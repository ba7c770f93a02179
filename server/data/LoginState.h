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
    // Who tries a code: one connection, and the address it comes from; empty when not known.
    struct Caller {
        QString connection;
        QString address;
    };
    // Whether the code is the phone's current one; a right code is used up. A code is dropped
    // after kMaxAttempts wrong tries, and a new one must be asked: since a phone is sent at most
    // PhoneCodeLimits::kMaxSentPerDay codes a day, four digits cannot be walked through. Wrong
    // tries close nothing else of the phone (anyone may name it, and its owner must still be able
    // to sign in with the next code); they are bounded by who makes them instead: a connection
    // makes at most kMaxWrongPerConnection in a day, an address kMaxWrongPerAddress in
    // kAddressWindowSeconds, and past that its tries are refused unchecked (TooOften).
    enum class Check { Ok, Wrong, Missing, TooOften };
    Check checkCode(const QString& phone, const QString& code, double now, const Caller& caller = {});
    [[nodiscard]] QString currentCode(const QString& phone) const;

    // A one-use token for the phone the carrier vouches for.
    QString issueToken(const QString& phone, double now);
    // The token's phone, once; nothing for a token unknown, used or expired.
    std::optional<QString> redeemToken(const QString& token, double now);

    // The codes, tokens and phone tallies it holds; what is over goes as the tables grow.
    [[nodiscard]] std::size_t entriesHeld() const {
        return m_codes.size() + m_tokens.size() + m_phones.phonesHeld() + m_wrongByConnection.size() +
               m_wrongByAddress.size();
    }

    static constexpr double kResendSeconds = PhoneCodeLimits::kResendSeconds;
    static constexpr double kCodeLifetime = 300;
    static constexpr double kTokenLifetime = 120;
    static constexpr int kMaxAttempts = 5;
    static constexpr int kMaxCodesPerMinute = 30;
    static constexpr int kMaxWrongPerConnection = 10;
    static constexpr int kMaxWrongPerAddress = 30;
    static constexpr double kAddressWindowSeconds = 10 * 60;
    static QString tooManyWrongText();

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
    void noteWrong(const Caller& caller, double now);

    PhoneCodeLimits m_phones;
    RecentEvents m_issuedUnknown; // the codes issued to phones without an account
    std::map<QString, SentCode> m_codes;
    std::map<QString, Token> m_tokens;
    std::map<QString, RecentEvents> m_wrongByConnection;
    std::map<QString, RecentEvents> m_wrongByAddress;
    GrowthSweep m_connectionSweep;
    GrowthSweep m_addressSweep;
    GrowthSweep m_codeSweep;
    GrowthSweep m_tokenSweep;
};
