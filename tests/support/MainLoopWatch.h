#pragma once

#include <QString>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace testing_support {

// Ends the test program, saying what the main thread was doing, once the main thread has stayed
// away from its event loop for longer than the limit (real time): a screen that loops for ever
// would otherwise hold the test until CTest's time-out, with no word of where it hung. The event
// loop's coming back is seen by a timer of its own; while a test waits for a condition it runs
// the loop, so only real work that never returns trips the watch.
class MainLoopWatch {
public:
    explicit MainLoopWatch(int limitMs);
    ~MainLoopWatch();
    MainLoopWatch(const MainLoopWatch&) = delete;
    MainLoopWatch& operator=(const MainLoopWatch&) = delete;

    // What the main thread does from now on, said if it does not come back.
    void doing(const QString& what);

private:
    void watch();
    [[nodiscard]] static qint64 nowMs();

    const int m_limitMs;
    QTimer m_beat;
    std::atomic<qint64> m_lastBeatMs;
    std::mutex m_mutex; // guards m_doing and m_stopped
    std::condition_variable m_wake;
    QString m_doing;
    bool m_stopped = false;
    std::thread m_watcher;
};

} // namespace testing_support
