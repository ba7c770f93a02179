#pragma once

#include <QtGlobal>

#include <functional>
#include <map>
#include <mutex>
#include <set>

// The devices (st_dev) where a reading of the photo folders met a call that gave nothing for its
// stall time: a network mount that stopped answering. Later readings leave them out without
// asking them anything, so that a new picture elsewhere shows at once however many there are.
// Each is asked again apart from the readings, by a call like the one that stalled, each time
// as long after the last ask as that call may wait, until it answers (with anything, an error
// included); it is then forgotten and the listener hears, so the folders are read again. The
// asking runs on a thread of its own and its delays on the Clock. Any thread.
class StalledDevices {
public:
    // Makes the call that stalled again, bounded as before; answers whether it got an answer.
    using Probe = std::function<bool()>;

    static StalledDevices& shared();

    // Leaves the device out until the probe answers. A device already left out keeps its probe.
    void leaveOut(quint64 device, double stallSeconds, Probe probe);
    // The devices left out now.
    [[nodiscard]] std::set<quint64> leftOut();
    [[nodiscard]] int count() const;
    // Runs on the main thread each time a device left out answers again.
    void setAnswered(std::function<void()> answered);

private:
    StalledDevices() = default;

    struct Device {
        double stallSeconds = 0;
        Probe probe;
        bool asking = false; // the probe runs now
        quint64 epoch = 0;   // the Clock's when the next ask was scheduled
    };

    void scheduleLocked(quint64 device, Device& entry);
    void ask(quint64 device);
    void heard(quint64 device, bool answered);

    mutable std::mutex m_mutex; // guards the members below
    std::map<quint64, Device> m_devices;
    std::function<void()> m_answered;
};
