#include "DisplayLink.h"

#include "Clock.h"

#include <algorithm>

DisplayLink::DisplayLink(std::function<void()> tick, int framesPerSecond)
    : m_tick(std::move(tick)), m_framesPerSecond(std::max(1, framesPerSecond)) {}

DisplayLink::~DisplayLink() {
    Clock::cancel(m_task);
}

void DisplayLink::setPaused(bool paused) {
    if (paused == m_paused || !isValid()) {
        m_paused = paused;
        return;
    }
    m_paused = paused;
    Clock::cancel(m_task);
    m_task = 0;
    if (!paused) {
        m_startSeconds = Clock::nowSeconds();
        m_ticks = 0;
        schedule();
    }
}

void DisplayLink::invalidate() {
    Clock::cancel(m_task);
    m_task = 0;
    m_tick = nullptr;
    m_paused = true;
}

void DisplayLink::schedule() {
    // Each due time comes from the tick count, so whole-millisecond rounding never adds up.
    const double due = m_startSeconds + double(m_ticks + 1) / m_framesPerSecond;
    m_task = Clock::schedule(
        std::max(0.0, due - Clock::nowSeconds()),
        [this] {
            m_task = 0;
            ++m_ticks;
            schedule();
            // The tick may pause or invalidate the link; the next one is then cancelled.
            auto tick = m_tick;
            if (tick) {
                tick();
            }
        },
        this);
}
