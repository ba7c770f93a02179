#pragma once

#include "PhoneCodeLimits.h"
#include "RecentEvents.h"

#include <QString>

#include <deque>
#include <map>
#include <optional>
#include <vector>

// Verification codes sent to phones and one-tap tokens handed to the carrier SDK, with their
// lifetimes. Times are the server clock's seconds.
class LoginState {
public:
    struct CodeResult {
        QString code;  // the code issued; empty when refused
        QString error; // why it was refused
    };
    // Who asks or tries a code: one connection, and the address it comes from; empty when not
    // known (all such callers are one).
    struct Caller {
        QString connection;
        QString address;
    };
    // A new four-digit code for the phone, within what PhoneCodeLimits allows a phone. Phones
    // without an account are names any caller may make up, each keeping a tally for a day: they
    // share kMaxCodesPerMinute a minute among them, which bounds what they leave held. A phone
    // with an account is never held back by what others ask. The code belongs to the connection
    // that asked it, beside the phone's other live codes: asking one ends none of another's.
    // ownDevice names the caller's device when it has signed in to the phone's account before
    // (signedInBefore): its codes are tallied apart from the phone's, within the same limits, so
    // that others who use up the phone's codes of a day leave the owner its own.
    CodeResult issueCode(const QString& phone, double now, bool hasAccount, const Caller& caller = {},
                         const QString& ownDevice = {});
    // Whether the code is one of the phone's live ones; a right code uses up every code of the
    // phone. Wrong tries count by who makes them, so that no one can end or block another's code:
    // - the connection that asked a code tries it: after kMaxAttempts wrong tries that code is
    //   dropped, and a new one must be asked (a phone is sent at most PhoneCodeLimits::
    //   kMaxSentPerDay codes a day, so four digits cannot be walked through);
    // - connections that asked none of the phone's live codes share kMaxAttempts wrong tries
    //   between them, after which their tries are refused unchecked (TooOften) until the phone's
    //   codes are over; the asker's code lives on;
    // - a connection makes at most kMaxWrongPerConnection wrong tries in a day, and for phones
    //   without an account (every local program shares one address) an address
    //   kMaxWrongPerAddress in kAddressWindowSeconds; past that its tries are refused unchecked.
    enum class Check { Ok, Wrong, Missing, TooOften };
    Check checkCode(const QString& phone, const QString& code, double now, const Caller& caller = {},
                    bool hasAccount = false);
    [[nodiscard]] QString currentCode(const QString& phone) const;

    // The account has been signed in to from the device (its link's login named it); the newest
    // kKnownDevicesPerUser devices of each account are kept.
    void noteSignedIn(qint64 uid, const QString& device);
    [[nodiscard]] bool signedInBefore(qint64 uid, const QString& device) const;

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
    static constexpr size_t kKnownDevicesPerUser = 8;
    static QString tooManyWrongText();

private:
    struct SentCode {
        QString code;
        double sentAt = 0;
        QString asker; // the connection that asked it
        int wrongTries = 0;
    };
    // A phone's live codes, one per connection that asked, and the wrong tries of the others.
    struct PhoneCodes {
        std::vector<SentCode> live;
        int strangersWrong = 0;
        // Drops the codes past their lifetime; false when none is left.
        bool keepLive(double now);
    };
    struct Token {
        QString phone;
        double issuedAt = 0;
    };
    void noteWrong(const Caller& caller, double now, bool hasAccount);

    PhoneCodeLimits m_phones;
    RecentEvents m_issuedUnknown; // the codes issued to phones without an account
    std::map<QString, PhoneCodes> m_codes;
    std::map<QString, Token> m_tokens;
    std::map<qint64, std::deque<QString>> m_devices; // each account's, newest last
    std::map<QString, RecentEvents> m_wrongByConnection;
    std::map<QString, RecentEvents> m_wrongByAddress;
    GrowthSweep m_connectionSweep;
    GrowthSweep m_addressSweep;
    GrowthSweep m_codeSweep;
    GrowthSweep m_tokenSweep;
};
