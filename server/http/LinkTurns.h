#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <map>
#include <set>
#include <vector>

class MaskCheckingSocket;

// The WebSocket peers' turns at the event thread. A peer's frames are read and answered only in
// its turn. Turns come in rounds, each round on a later pass of the event loop than the one
// before, so every other connection is served in between: a round gives a turn to the waiting
// peers whose turns have cost least so far, in that order, until kRoundNanoseconds of answering
// are used; a turn ends after kTurnNanoseconds (the frame under way is finished). The cost is the
// time a peer's requests took to answer, not the bytes they came in: peers whose requests are dear
// wait their share, and one that comes back from being quiet goes first. To it is added what the
// peer's next frame will cost to read, by its size: among peers of equal cost (many that have
// just come, say), a small request goes before large frames, each of which may use a round.
class LinkTurns : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kTurnNanoseconds = 2'000'000;
    static constexpr qint64 kRoundNanoseconds = 8'000'000;
    static constexpr size_t kMaxTurnsPerRound = 64;
    // About what a request costs to read and answer per byte of its frame (the frame read, its
    // JSON parsed twice): a peer whose next frame is large waits behind cheap ones of equal cost.
    static constexpr qint64 kNanosecondsPerFrameByte = 10;

    using QObject::QObject;

    // A new peer; forget() lets it go when its socket is destroyed.
    void join(MaskCheckingSocket* socket);
    // The peer has frames to hand out: it is given a turn once the peers that cost less have had theirs.
    void want(MaskCheckingSocket* socket);
    void forget(MaskCheckingSocket* socket);
    // The peers whose sockets live, and the bytes they hold in the server (MaskCheckingSocket::heldBytes).
    [[nodiscard]] std::size_t peerCount() const { return m_peers.size(); }
    [[nodiscard]] qint64 heldBytes() const;
    // Whether the peer may hand out frames now: its turn is under way and has time left, as has
    // the round. The turn's time counts from this first question to the last one asked, which
    // follows the answer to the last frame read.
    [[nodiscard]] bool mayRead(const MaskCheckingSocket* socket);

private:
    struct Turn {
        MaskCheckingSocket* socket = nullptr;
        QElapsedTimer clock; // started by the turn's first question
        qint64 used = 0;     // at its last question
    };

    void roundLater();
    void beginRound();
    void endRound();

    // What each peer's turns have cost, in nanoseconds on one scale: a peer that waits again
    // starts no lower than the last turn given, so quiet time is not saved up.
    std::map<MaskCheckingSocket*, qint64> m_spent;
    std::set<MaskCheckingSocket*> m_peers;
    std::vector<MaskCheckingSocket*> m_waiting;
    std::vector<Turn> m_round;
    QElapsedTimer m_roundClock; // started by the round's first question
    qint64 m_floor = 0;
    bool m_roundQueued = false;
};
