#pragma once

#include "SyntheticCamera.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace testing_support {

// Holds the look at the cameras back, as a desktop's first look takes seconds, until release()
// or until a bound passes: a screen that waited for the look itself would never come back
// otherwise, and the test then sees who let it go.
class HeldCameraLook {
public:
    HeldCameraLook() {
        SyntheticCamera::setCameraLookHeld(true);
        m_bound = std::thread([this] {
            std::unique_lock lock(m_mutex);
            if (!m_wake.wait_for(lock, std::chrono::seconds(20), [this] { return m_released; })) {
                m_releasedByBound = true;
            }
            SyntheticCamera::setCameraLookHeld(false);
        });
    }
    ~HeldCameraLook() {
        release();
        m_bound.join();
    }
    HeldCameraLook(const HeldCameraLook&) = delete;
    HeldCameraLook& operator=(const HeldCameraLook&) = delete;

    void release() {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_wake.notify_all();
        SyntheticCamera::setCameraLookHeld(false);
    }
    // True when nothing but the bound ended the hold.
    [[nodiscard]] bool releasedByBound() {
        std::lock_guard lock(m_mutex);
        return m_releasedByBound;
    }

private:
    std::mutex m_mutex; // guards the two flags
    std::condition_variable m_wake;
    bool m_released = false;
    bool m_releasedByBound = false;
    std::thread m_bound;
};

} // namespace testing_support
