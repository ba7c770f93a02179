#pragma once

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
    // A new four-digit code for the phone, unless one was sent less than kResendSeconds ago.
    CodeResult issueCode(const QString& phone, double now);
    // Whether the code is the phone's current one; a right code is used up, and a phone's code
    // is dropped after kMaxAttempts wrong tries so four digits cannot be walked through.
    enum class Check { Ok, Wrong, Missing };
    Check checkCode(const QString& phone, const QString& code, double now);
    [[nodiscard]] QString currentCode(const QString& phone) const;

    // A one-use token for the phone the carrier vouches for.
    QString issueToken(const QString& phone, double now);
    // The token's phone, once; nothing for a token unknown, used or expired.
    std::optional<QString> redeemToken(const QString& token, double now);

    static constexpr double kResendSeconds = 60;
    static constexpr double kCodeLifetime = 300;
    static constexpr double kTokenLifetime = 120;
    static constexpr int kMaxAttempts = 5;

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
    std::map<QString, SentCode> m_codes;
    std::map<QString, Token> m_tokens;
};
