#pragma once

#include "TestSupport.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace testing_support {

// Holds worker threads until the test opens it, so a test sees what is running at once. A worker
// held past the patience goes on, so that a test that fails ends instead of hanging.
class WorkerGate {
public:
    void open() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // False when the patience ran out before the gate opened.
    bool pass(int timeoutMs = kPatienceMs) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

} // namespace testing_support
