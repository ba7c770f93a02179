#pragma once

#include "RVReachabilityMonitor.h"

#include <QString>

#include <atomic>
#include <memory>

// Follows the network status, logs each change and posts
// RVNetworkingReachabilityDidChangeNotification with the new status on the main thread.
// Status: 0 not reachable (also before the first report), 1 Wi-Fi, 2 2G, 3 3G, 4 4G or cellular.
class RVNetworkReachabilityManager {
public:
    // The shared instance, made once; making it starts the system monitor.
    static RVNetworkReachabilityManager& sharedNetManager();
    [[nodiscard]] static int currentNetworkStatus();
    [[nodiscard]] static bool isReachable();

    explicit RVNetworkReachabilityManager(std::unique_ptr<RVReachabilityMonitor> monitor);

    void setupNetworkReachability();
    // One report of the monitor; codes outside its table change nothing.
    void handleMonitorCode(int code);

    [[nodiscard]] int networkStatus() const { return m_networkStatus; }
    void setNetworkStatus(int status) { m_networkStatus = status; }

private:
    std::unique_ptr<RVReachabilityMonitor> m_monitor;
    std::atomic<int> m_networkStatus{0};
};
