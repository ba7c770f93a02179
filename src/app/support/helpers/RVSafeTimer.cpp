#include "RVSafeTimer.h"

#include "Clock.h"

std::unique_ptr<RVSafeTimer> RVSafeTimer::rv_scheduledTimerWithTimeInterval(double interval, QObject* target,
                                                                            Action selector,
                                                                            const QVariant& userInfo,
                                                                            bool repeats) {
    std::unique_ptr<RVSafeTimer> timer(new RVSafeTimer());
    timer->m_interval = interval;
    timer->m_target = target;
    timer->m_action = std::move(selector);
    timer->m_userInfo = userInfo;
    timer->m_repeats = repeats;
    timer->schedule();
    return timer;
}

RVSafeTimer::~RVSafeTimer() {
    invalidate();
}

void RVSafeTimer::invalidate() {
    if (m_taskId != 0) {
        Clock::cancel(m_taskId);
        m_taskId = 0;
    }
}

void RVSafeTimer::schedule() {
    // The task is owned by the target, so it goes with the target even if this object lingers.
    m_taskId = Clock::schedule(
        m_interval, [this] { fire(); }, m_target.data());
}

void RVSafeTimer::fire() {
    m_taskId = 0;
    if (!m_target) {
        return;
    }
    if (m_repeats) {
        schedule();
    }
    // The action may free this timer; run it from copies.
    const Action action = m_action;
    const QVariant userInfo = m_userInfo;
    if (action) {
        action(userInfo);
    }
}
