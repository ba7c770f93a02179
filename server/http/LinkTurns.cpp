#include "LinkTurns.h"

#include "MaskCheckingSocket.h"

#include <algorithm>

void LinkTurns::want(MaskCheckingSocket* socket) {
    const auto inRound = [socket](const Turn& turn) { return turn.socket == socket; };
    if (std::any_of(m_round.begin(), m_round.end(), inRound) ||
        std::find(m_waiting.begin(), m_waiting.end(), socket) != m_waiting.end()) {
        return;
    }
    qint64& spent = m_spent[socket];
    spent = std::max(spent, m_floor);
    m_waiting.push_back(socket);
    roundLater();
}

void LinkTurns::join(MaskCheckingSocket* socket) {
    m_peers.insert(socket);
}

qint64 LinkTurns::heldBytes() const {
    qint64 held = 0;
    for (const MaskCheckingSocket* socket : m_peers) {
        held += socket->heldBytes();
    }
    return held;
}

void LinkTurns::forget(MaskCheckingSocket* socket) {
    m_peers.erase(socket);
    m_spent.erase(socket);
    m_waiting.erase(std::remove(m_waiting.begin(), m_waiting.end(), socket), m_waiting.end());
    for (Turn& turn : m_round) {
        if (turn.socket == socket) {
            turn.socket = nullptr;
        }
    }
}

bool LinkTurns::mayRead(const MaskCheckingSocket* socket) {
    const auto turn = std::find_if(m_round.begin(), m_round.end(),
                                   [socket](const Turn& candidate) { return candidate.socket == socket; });
    if (turn == m_round.end()) {
        return false;
    }
    if (!m_roundClock.isValid()) {
        m_roundClock.start();
    }
    if (!turn->clock.isValid()) {
        if (m_roundClock.nsecsElapsed() >= kRoundNanoseconds) {
            return false; // the round is used up before this turn began: it waits for the next
        }
        // A turn that begins hands out its first frame whatever the clock says by the time it is
        // asked again (a busy machine may stop the thread in between): refused, it would have read
        // nothing and, with its peer waiting for answers, never be given another turn.
        turn->clock.start();
        return true;
    }
    turn->used = turn->clock.nsecsElapsed();
    return turn->used < kTurnNanoseconds;
}

void LinkTurns::roundLater() {
    if (m_roundQueued || !m_round.empty() || m_waiting.empty()) {
        return;
    }
    m_roundQueued = true;
    QMetaObject::invokeMethod(this, &LinkTurns::beginRound, Qt::QueuedConnection);
}

void LinkTurns::beginRound() {
    m_roundQueued = false;
    if (!m_round.empty() || m_waiting.empty()) {
        return;
    }
    // The cheapest first, counting what its next frame will cost to read; among equals, the one
    // that has waited longest.
    const auto cost = [this](MaskCheckingSocket* socket) {
        return m_spent[socket] + qint64(socket->nextFrameBytes()) * kNanosecondsPerFrameByte;
    };
    std::stable_sort(m_waiting.begin(), m_waiting.end(),
                     [&cost](auto* a, auto* b) { return cost(a) < cost(b); });
    // A frame dear to read (a turn's time or more, by its size) gets a round without cheap ones,
    // so that what the cheap turns answered goes out on the pass after their round, not after such
    // a frame has been read and answered too.
    const auto dear = [](MaskCheckingSocket* socket) {
        return qint64(socket->nextFrameBytes()) * kNanosecondsPerFrameByte >= kTurnNanoseconds;
    };
    const bool dearRound = dear(m_waiting.front());
    std::vector<MaskCheckingSocket*> later;
    m_roundClock.invalidate();
    for (MaskCheckingSocket* socket : m_waiting) {
        if (m_round.size() < kMaxTurnsPerRound && dear(socket) == dearRound) {
            m_round.push_back(Turn{socket, {}, 0});
        } else {
            later.push_back(socket);
        }
    }
    m_waiting = std::move(later);
    m_floor = m_spent[m_round.front().socket];
    // Each WebSocket reads on a later turn of the loop (its readyRead is queued), in this order;
    // the round ends right after them.
    for (const Turn& turn : m_round) {
        turn.socket->beginTurn();
    }
    QMetaObject::invokeMethod(this, &LinkTurns::endRound, Qt::QueuedConnection);
}

void LinkTurns::endRound() {
    std::vector<Turn> round = std::move(m_round);
    m_round.clear();
    for (const Turn& turn : round) {
        if (!turn.socket) {
            continue;
        }
        if (!turn.clock.isValid()) {
            // The round was used up before its turn: it goes first in the next, charged nothing.
            m_waiting.insert(m_waiting.begin(), turn.socket);
            continue;
        }
        m_spent[turn.socket] += std::max<qint64>(turn.used, 1);
        if (turn.socket->endTurn()) {
            want(turn.socket);
        }
    }
    roundLater();
}
