/*
 * Compares the time of the event loop's last beat with the limit, from a second thread. A timer on
 * the watched thread stores the beats, and doing() stores one too, so each named step starts with
 * the full limit.
 */
#include "MainLoopWatch.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace testing_support {

namespace {

constexpr int kBeatMs = 20;

} // namespace

MainLoopWatch::MainLoopWatch(int limitMs) : m_limitMs(limitMs), m_lastBeatMs(nowMs()) {
    m_beat.setInterval(kBeatMs);
    QObject::connect(&m_beat, &QTimer::timeout, &m_beat, [this] { m_lastBeatMs = nowMs(); });
    m_beat.start();
    // Started last, when the beat and the timer it depends on are in place.
    m_watcher = std::thread([this] { watch(); });
}

MainLoopWatch::~MainLoopWatch() {
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_wake.notify_all();
    m_watcher.join();
}

void MainLoopWatch::doing(const QString& what) {
    m_lastBeatMs = nowMs();
    std::lock_guard lock(m_mutex);
    m_doing = what;
}

qint64 MainLoopWatch::nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void MainLoopWatch::watch() {
    std::unique_lock lock(m_mutex);
    // Looks every 100 ms and wakes at once when stopped. With a limit of 5000 ms, a hang is told
    // at about 5100 ms at the latest.
    while (!m_wake.wait_for(lock, std::chrono::milliseconds(kBeatMs * 5), [this] { return m_stopped; })) {
        const qint64 away = nowMs() - m_lastBeatMs;
        if (away > m_limitMs) {
            std::fprintf(
                stderr, "FAILED: the main thread has not come back to its event loop for %lld ms, while %s\n",
                static_cast<long long>(away), qPrintable(m_doing));
            std::fflush(stderr);
            // Ends without destructors or exit handlers, which could wait for the stuck thread;
            // hence the flush before it.
            std::_Exit(1);
        }
    }
}

} // namespace testing_support
