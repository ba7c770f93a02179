/*
 * Repeats a callback by chaining one-shot clock tasks: each run passes the seconds since the start
 * and books the next only if the step wants more. A nonzero m_task means a run is pending.
 */
#include "FrameTicker.h"

#include "Clock.h"

#include <algorithm>
#include <cmath>

FrameTicker::FrameTicker(const QObject* owner) : m_owner(owner) {}

FrameTicker::~FrameTicker() {
    stop();
}

void FrameTicker::start(Step step) {
    stop();
    m_step = std::move(step);
    m_startedAt = Clock::nowSeconds();
    scheduleNext();
}

void FrameTicker::stop() {
    if (m_task != 0) {
        Clock::cancel(m_task);
        m_task = 0;
    }
    m_step = nullptr;
}

void FrameTicker::scheduleNext() {
    m_task = Clock::schedule(
        kFrameInterval,
        [this] {
            m_task = 0;
            // The step may stop or restart this ticker, so it runs from a copy.
            Step step = m_step;
            if (!step) {
                return;
            }
            const bool more = step(Clock::nowSeconds() - m_startedAt);
            // A nonzero m_task here means the step restarted the ticker, so no second chain is
            // booked; an empty m_step means it stopped it.
            if (more && m_task == 0 && m_step) {
                scheduleNext();
            } else if (!more && m_task == 0) {
                m_step = nullptr;
            }
        },
        m_owner);
}

namespace easing {

double easeOut(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return 1.0 - std::pow(1.0 - t, 3.0);
}

double easeInOut(double t) {
    t = std::clamp(t, 0.0, 1.0);
    // The halves mirror each other: 0.25 gives 0.0625 and 0.75 gives 0.9375.
    return t < 0.5 ? 4.0 * t * t * t : 1.0 - std::pow(-2.0 * t + 2.0, 3.0) / 2.0;
}

} // namespace easing
