#pragma once

#include "Clock.h"

#include <QPointer>

#include <functional>
#include <memory>

// An answer's time on the Clock: once started, `expired` runs on the owner's thread after the
// delay unless stop() (or the clock's destruction) comes first. A burst of answers that end in
// time leaves nothing waiting on the main thread.
class AnswerClock {
public:
    explicit AnswerClock(QObject* owner) : m_owner(owner) {}
    ~AnswerClock() { stop(); }
    AnswerClock(const AnswerClock&) = delete;
    AnswerClock& operator=(const AnswerClock&) = delete;

    // Later calls do nothing, even after stop(): an answer's time starts once.
    void start(double seconds, std::function<void()> expired);
    void stop();
    [[nodiscard]] bool started() const { return m_started; }

private:
    QPointer<QObject> m_owner;
    bool m_started = false;
    Clock::TaskId m_task = 0; // 0 while not running
    // Held while the time runs; an end already on its way to the owner's thread finds it gone.
    std::shared_ptr<std::function<void()>> m_expired;
};
