#include "LinkTurns.h"

#include "MaskCheckingSocket.h"

#include <algorithm>
#include <utility>

void LinkTurns::want(MaskCheckingSocket* socket) {
    if (socket == m_current || std::find(m_waiting.begin(), m_waiting.end(), socket) != m_waiting.end()) {
        return;
    }
    qint64& spent = m_spent[socket];
    spent = std::max(spent, m_floor);
    m_waiting.push_back(socket);
    grantLater();
}

void LinkTurns::forget(MaskCheckingSocket* socket) {
    m_spent.erase(socket);
    m_waiting.erase(std::remove(m_waiting.begin(), m_waiting.end(), socket), m_waiting.end());
    if (m_current == socket) {
        m_current = nullptr;
        grantLater();
    }
}

bool LinkTurns::mayRead(const MaskCheckingSocket* socket) {
    if (socket != m_current) {
        return false;
    }
    if (!m_turn.isValid()) {
        m_turn.start();
    }
    m_used = m_turn.nsecsElapsed();
    return m_used < kTurnNanoseconds;
}

void LinkTurns::grantLater() {
    if (m_grantQueued || m_current || m_waiting.empty()) {
        return;
    }
    m_grantQueued = true;
    QMetaObject::invokeMethod(this, &LinkTurns::grantNext, Qt::QueuedConnection);
}

void LinkTurns::grantNext() {
    m_grantQueued = false;
    if (m_current || m_waiting.empty()) {
        return;
    }
    const auto next = std::min_element(m_waiting.begin(), m_waiting.end(),
                                       [this](auto* a, auto* b) { return m_spent[a] < m_spent[b]; });
    m_current = *next;
    m_waiting.erase(next);
    m_floor = m_spent[m_current];
    m_turn.invalidate();
    m_used = 0;
    // The WebSocket reads on a later turn of the loop (its readyRead is queued); the turn ends
    // right after that.
    m_current->beginTurn();
    QMetaObject::invokeMethod(this, &LinkTurns::endTurn, Qt::QueuedConnection);
}

void LinkTurns::endTurn() {
    MaskCheckingSocket* socket = std::exchange(m_current, nullptr);
    if (socket) {
        m_spent[socket] += std::max<qint64>(m_used, 1);
        if (socket->endTurn()) {
            want(socket);
        }
    }
    grantLater();
}
