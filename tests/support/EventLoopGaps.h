#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

// The longest wait between two turns of this thread's event loop while this lives, seen by a timer
// that ticks every 2 ms: how long the thread was held, by whatever ran on it.
class EventLoopGaps {
public:
    EventLoopGaps() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_clock.start();
        m_timer.start();
    }
    [[nodiscard]] double longestMs() const {
        return double(std::max(m_longest, m_clock.nsecsElapsed() - m_last)) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};
