#include "MotionManager.h"

#include "Clock.h"

#include <mutex>

namespace {

std::mutex g_mutex; // guards the simulated device
bool g_available = true;
MotionManager::Acceleration g_acceleration;

} // namespace

MotionManager::~MotionManager() {
    stopAccelerometerUpdates();
}

void MotionManager::startAccelerometerUpdates(Handler handler) {
    stopAccelerometerUpdates();
    if (!available()) {
        return;
    }
    m_handler = std::move(handler);
    schedule();
}

void MotionManager::stopAccelerometerUpdates() {
    Clock::cancel(m_task);
    m_task = 0;
    m_handler = nullptr;
}

void MotionManager::schedule() {
    m_task = Clock::schedule(
        m_interval,
        [this] {
            schedule();
            if (auto handler = m_handler) {
                handler(acceleration());
            }
        },
        this);
}

void MotionManager::setAvailable(bool available) {
    std::lock_guard lock(g_mutex);
    g_available = available;
}

bool MotionManager::available() {
    std::lock_guard lock(g_mutex);
    return g_available;
}

void MotionManager::setAcceleration(const Acceleration& acceleration) {
    std::lock_guard lock(g_mutex);
    g_acceleration = acceleration;
}

MotionManager::Acceleration MotionManager::acceleration() {
    std::lock_guard lock(g_mutex);
    return g_acceleration;
}

void MotionManager::reset() {
    std::lock_guard lock(g_mutex);
    g_available = true;
    g_acceleration = {};
}
