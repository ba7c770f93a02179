#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <map>
#include <vector>

class MaskCheckingSocket;

// The WebSocket peers' turns at the event thread. Each peer's frames are read and answered only
// in its turn, one peer at a time and each turn on a later pass of the event loop than the one
// before, so every other connection is served in between; a turn ends after kTurnNanoseconds
// (the frame under way is finished). The peer whose turns have cost least so far goes next,
// counting the time its requests took to answer, not the bytes they came in: peers whose
// requests are dear wait their share, and a peer that comes back from being quiet goes first.
class LinkTurns : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kTurnNanoseconds = 2'000'000;

    using QObject::QObject;

    // The peer has frames to hand out: it is given a turn once the peers that cost less have had theirs.
    void want(MaskCheckingSocket* socket);
    void forget(MaskCheckingSocket* socket);
    // Whether the peer may hand out frames now: it holds the turn and the turn has time left.
    // The turn's time counts from this first question to the last one asked, which follows the
    // answer to the last frame read.
    [[nodiscard]] bool mayRead(const MaskCheckingSocket* socket);

private:
    void grantLater();
    void grantNext();
    void endTurn();

    // What each peer's turns have cost, in nanoseconds on one scale: a peer that waits again
    // starts no lower than the turn given last, so quiet time is not saved up.
    std::map<MaskCheckingSocket*, qint64> m_spent;
    std::vector<MaskCheckingSocket*> m_waiting;
    MaskCheckingSocket* m_current = nullptr;
    qint64 m_floor = 0;
    QElapsedTimer m_turn; // started by the turn's first question
    qint64 m_used = 0;    // of the turn, at its last question
    bool m_grantQueued = false;
};
