#pragma once

#include "GrowthSweep.h"
#include "RecentEvents.h"

#include <QString>

#include <map>

// How often one phone may be sent a code and how often codes may be guessed at: a code at most
// once every kResendSeconds and kMaxSentPerDay times a day; for the wrong tries it is told of
// (noteWrong, under a key naming who guesses at which phone), after kMaxWrongPerDay in a day that
// key is locked out until the day has passed. The tallies outlive the codes, so dropping a
// guessed-at code and asking a new one starts nothing over. Times are the server clock's seconds.
class PhoneCodeLimits {
public:
    static constexpr double kResendSeconds = 60;
    static constexpr double kDaySeconds = 24 * 60 * 60;
    static constexpr int kMaxSentPerDay = 10;
    static constexpr int kMaxWrongPerDay = 10;

    // The answers clients know: "频繁" makes the login screen act as if the code had been sent.
    static QString tooOftenText();
    static QString lockedOutText();

    // Why the phone may not be sent a code now; empty when it may.
    [[nodiscard]] QString refusal(const QString& phone, double now);
    void noteSent(const QString& phone, double now);
    // Counts a wrong try under the key; true when the key is closed for the day from now on.
    bool noteWrong(const QString& key, double now);
    [[nodiscard]] bool lockedOut(const QString& key, double now);
    // The phones it keeps tallies for; those with nothing in the last day go as the tables grow.
    [[nodiscard]] std::size_t phonesHeld() const { return m_sent.size() + m_wrong.size(); }

    // Whether the key's log holds perDay events of the last day, or one less than gap ago.
    [[nodiscard]] static bool reached(std::map<QString, RecentEvents>& log, const QString& key, double now,
                                      int perDay, double gap);
    // After an event added to `log`: drops the keys with none in the day before `now`, in time.
    static void sweep(std::map<QString, RecentEvents>& log, GrowthSweep& sweep, double now);

private:
    std::map<QString, RecentEvents> m_sent;
    std::map<QString, RecentEvents> m_wrong;
    GrowthSweep m_sentSweep;
    GrowthSweep m_wrongSweep;
};
