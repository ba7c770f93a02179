#include "StalledDevices.h"

#include "Clock.h"
#include "Dispatch.h"
#include "Log.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

// However short a call's stall time, a device is asked no more often than this.
constexpr double kLeastPauseSeconds = 1.0;

} // namespace

StalledDevices& StalledDevices::shared() {
    // Never destroyed: an ask under way may end as the program ends.
    static auto* devices = new StalledDevices;
    return *devices;
}

void StalledDevices::leaveOut(quint64 device, double stallSeconds, Probe probe) {
    {
        std::lock_guard lock(m_mutex);
        if (m_devices.count(device) != 0) {
            return;
        }
        Device& entry = m_devices[device];
        entry.stallSeconds = stallSeconds;
        entry.probe = std::move(probe);
        scheduleLocked(device, entry);
    }
    logWarning(QStringLiteral("device %1 stopped answering: the photo folders leave it out until it answers")
                   .arg(device));
}

std::set<quint64> StalledDevices::leftOut() {
    std::lock_guard lock(m_mutex);
    std::set<quint64> devices;
    const quint64 epoch = Clock::epoch();
    for (auto& [device, entry] : m_devices) {
        devices.insert(device);
        // A change of the Clock's time base dropped the task that was to ask it.
        if (!entry.asking && entry.epoch != epoch) {
            scheduleLocked(device, entry);
        }
    }
    return devices;
}

int StalledDevices::count() const {
    std::lock_guard lock(m_mutex);
    return int(m_devices.size());
}

void StalledDevices::setAnswered(std::function<void()> answered) {
    std::lock_guard lock(m_mutex);
    m_answered = std::move(answered);
}

void StalledDevices::scheduleLocked(quint64 device, Device& entry) {
    // The Clock never calls back into this class while it holds its own lock.
    entry.epoch = Clock::epoch();
    Clock::schedule(std::max(kLeastPauseSeconds, entry.stallSeconds), [this, device] { ask(device); });
}

void StalledDevices::ask(quint64 device) {
    Probe probe;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_devices.find(device);
        if (found == m_devices.end() || found->second.asking) {
            return;
        }
        found->second.asking = true;
        probe = found->second.probe;
    }
    // The call may wait its whole stall time: never on the main thread, nor on a worker of the
    // pool, which many stalled devices would take up.
    try {
        std::thread([this, device, probe = std::move(probe)] {
            bool answered = false;
            try {
                answered = probe && probe();
            } catch (...) {
                // An allocation that failed, or anything else: asked again later.
            }
            heard(device, answered);
        }).detach();
    } catch (const std::system_error&) {
        heard(device, false); // no thread to be had now: asked again later
    }
}

void StalledDevices::heard(quint64 device, bool answered) {
    std::function<void()> listener;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_devices.find(device);
        if (found == m_devices.end()) {
            return;
        }
        if (!answered) {
            found->second.asking = false;
            scheduleLocked(device, found->second);
            return;
        }
        m_devices.erase(found);
        listener = m_answered;
    }
    logInfo(QStringLiteral("device %1 answers again: the photo folders read it again").arg(device));
    if (listener) {
        dispatch::mainAsync(std::move(listener));
    }
}
