#include "AnswerClock.h"

void AnswerClock::start(double seconds, std::function<void()> expired) {
    if (m_started || !m_owner) {
        return;
    }
    m_started = true;
    m_expired = std::make_shared<std::function<void()>>(std::move(expired));
    QObject* owner = m_owner;
    m_task = Clock::schedule(
        seconds,
        [this, owner, weak = std::weak_ptr(m_expired)] {
            // The clock runs its tasks on the main thread; the answer belongs to the owner's.
            QMetaObject::invokeMethod(owner, [this, weak] {
                if (const auto expired = weak.lock()) {
                    m_task = 0;
                    m_expired.reset();
                    (*expired)();
                }
            });
        },
        owner);
}

void AnswerClock::stop() {
    m_expired.reset();
    if (m_task != 0) {
        Clock::cancel(m_task);
        m_task = 0;
    }
}
