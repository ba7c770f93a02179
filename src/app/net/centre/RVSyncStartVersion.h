#pragma once

#include <QJsonArray>
#include <QString>

#include <optional>
#include <vector>

// Where the offline sync starts. Versions come from the server, but the start only moves
// forward by what the server's own sync pages delivered, or by a pushed version close to that:
// one absurd version in a pushed item must not put the start past every message to come.
class RVSyncStartVersion {
public:
    // How far a pushed version may run ahead of the last confirmed one and still count as a
    // start. A version counts one user's events (messages, notices, recalls) one at a time: a
    // million between two syncs is beyond any real account, while a broken or forged version
    // (2^60 and the like) is far beyond it. A pushed version out of reach only costs a sync that
    // fetches messages the client holds already.
    static constexpr qint64 kMaxPushedVersionLead = 1'000'000;

    [[nodiscard]] static QString confirmedVersionKey(qint64 uid);
    // The highest version the server's sync pages delivered to the user; 0 before the first.
    [[nodiscard]] static qint64 confirmedVersion(qint64 uid);
    // The start of a run: the start of an unfinished run when it is within reach of the
    // confirmed version, else the newest stored version within that reach. An unfinished start
    // out of reach (or unreadable) is logged and the sync starts over from the confirmed point.
    [[nodiscard]] static qint64 startVersion(qint64 uid, std::optional<qint64> unfinished);
    // A run that started at start reached the end, its pages carrying versions up to highest
    // (0: none). After a clearing page the server sent everything again, so what it sent is
    // the whole truth.
    static void confirm(qint64 uid, qint64 start, qint64 highest, bool cleared);
    // The highest readable version of the chat messages and notices of a sync page; 0 without.
    [[nodiscard]] static qint64 highestVersionIn(const QJsonArray& list);
    // The readable versions of the chat messages and notices of a sync page.
    [[nodiscard]] static std::vector<qint64> versionsIn(const QJsonArray& list);
    // How far a run that started at start and delivered these versions has brought the sync, by
    // one rule for every page: versions come one event at a time, so they are followed up from
    // what the server has shown (start, or for a cleared run the beginning of its history) in steps
    // of at most kMaxPushedVersionLead. A longer step, as a server started again takes, counts
    // only when the next version follows within that lead: a version alone far past the others
    // ends the chain. A cleared run replays the server's whole history, which the clear said
    // lies below start: nothing far past start is taken, and a clear whose first version is
    // already out of reach leaves the sync at start.
    [[nodiscard]] static qint64 reachedVersion(qint64 start, bool cleared, std::vector<qint64> versions);
    // Forgets the confirmed version: the user's store was replaced by an empty one.
    static void reset(qint64 uid);
};
