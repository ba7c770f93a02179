#pragma once

#include <functional>
#include <memory>

// Where network status changes come from. Codes: -1 unknown, 0 not reachable, 1 cellular of
// unknown generation, 2 Wi-Fi (or wired), 3 2G, 4 3G, 5 4G.
class RVReachabilityMonitor {
public:
    using Handler = std::function<void(int code)>;

    virtual ~RVReachabilityMonitor() = default;
    // Reports the current status soon after, then every change, on the main thread.
    virtual void startMonitoring(Handler handler) = 0;

    // The system's monitor (QNetworkInformation); a machine without a backend counts as wired.
    static std::unique_ptr<RVReachabilityMonitor> makeSystemMonitor();
};

// A monitor whose reports tests make by hand.
class RVFakeReachabilityMonitor : public RVReachabilityMonitor {
public:
    void startMonitoring(Handler handler) override { m_handler = std::move(handler); }
    void report(int code) const {
        if (m_handler) {
            m_handler(code);
        }
    }

private:
    Handler m_handler;
};
