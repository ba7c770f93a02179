#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>

// A timer that does not keep its target alive. The target holds the returned object; freeing
// or replacing it stops the timer at once, and a firing after the target has gone does
// nothing. Runs through the Clock, so tests drive it with virtual time.
class RVSafeTimer {
public:
    using Action = std::function<void(const QVariant& userInfo)>;

    [[nodiscard]] static std::unique_ptr<RVSafeTimer>
    rv_scheduledTimerWithTimeInterval(double interval, QObject* target, Action selector,
                                      const QVariant& userInfo, bool repeats);
    ~RVSafeTimer();
    RVSafeTimer(const RVSafeTimer&) = delete;
    RVSafeTimer& operator=(const RVSafeTimer&) = delete;

    [[nodiscard]] bool isValid() const { return m_taskId != 0; }
    void invalidate();

private:
    RVSafeTimer() = default;
    void schedule();
    void fire();

    double m_interval = 0;
    QPointer<QObject> m_target;
    Action m_action;
    QVariant m_userInfo;
    bool m_repeats = false;
    quint64 m_taskId = 0;
};
