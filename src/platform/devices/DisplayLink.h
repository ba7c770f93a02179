#pragma once

#include <QObject>

#include <functional>

// The screen's refresh as a timer: ticks at a steady rate on the main thread, driven by the
// foundation's Clock (so tests advance it by hand). Made paused or running; invalidate() ends it
// for good. Main thread only.
class DisplayLink : public QObject {
public:
    explicit DisplayLink(std::function<void()> tick, int framesPerSecond = 60);
    ~DisplayLink() override;

    void setPaused(bool paused);
    [[nodiscard]] bool isPaused() const { return m_paused; }
    void invalidate();
    [[nodiscard]] bool isValid() const { return static_cast<bool>(m_tick); }
    [[nodiscard]] int framesPerSecond() const { return m_framesPerSecond; }

private:
    void schedule();

    std::function<void()> m_tick;
    int m_framesPerSecond;
    bool m_paused = true;
    quint64 m_task = 0;
    double m_startSeconds = 0;
    qint64 m_ticks = 0;
};
