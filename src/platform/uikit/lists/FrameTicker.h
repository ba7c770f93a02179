#pragma once

#include <QtGlobal>

#include <functional>

class QObject;

// Calls a step once per frame through the foundation clock, so that virtual time in tests
// drives every animation exactly. The step gets the seconds since start() and returns false
// when it is done.
class FrameTicker {
public:
    using Step = std::function<bool(double elapsed)>;
    static constexpr double kFrameInterval = 1.0 / 60.0;

    explicit FrameTicker(const QObject* owner);
    ~FrameTicker();
    FrameTicker(const FrameTicker&) = delete;
    FrameTicker& operator=(const FrameTicker&) = delete;

    void start(Step step);
    void stop();
    [[nodiscard]] bool isRunning() const { return m_task != 0; }

private:
    void scheduleNext();

    const QObject* m_owner;
    Step m_step;
    double m_startedAt = 0;
    quint64 m_task = 0;
};

// Easing curves for kit animations, over progress 0..1.
namespace easing {
[[nodiscard]] double easeOut(double t);
[[nodiscard]] double easeInOut(double t);
} // namespace easing
