/*
 * Turns the monitor's codes into the app's own status numbers. A report comes in through the
 * handler given to startMonitoring, is looked up in a fixed table and logged, and its status is
 * stored before the notification is posted. The static queries go through the shared instance, so
 * the first use of one also starts the monitoring.
 */
#include "RVNetworkReachabilityManager.h"

#include "Dispatch.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "RVNetworkNotifications.h"

#include <array>

namespace {

struct StatusRow {
    const char16_t* logLine;
    int status;
};

// Indexed by the monitor's code.
constexpr std::array<StatusRow, 6> kRows{{
    {u"网络不通..", 0},
    {u"网络通过流量连接..", 4},
    {u"网络通过WIFI连接..", 1},
    {u"网络通过流量2G连接..", 2},
    {u"网络通过流量3G连接..", 3},
    {u"网络通过流量4G连接..", 4},
}};

} // namespace

RVNetworkReachabilityManager& RVNetworkReachabilityManager::sharedNetManager() {
    static RVNetworkReachabilityManager* instance = [] {
        // Never deleted, so the this captured by the monitor's handler stays valid until the
        // process ends.
        auto* manager = new RVNetworkReachabilityManager(RVReachabilityMonitor::makeSystemMonitor());
        manager->setupNetworkReachability();
        return manager;
    }();
    return *instance;
}

int RVNetworkReachabilityManager::currentNetworkStatus() {
    return sharedNetManager().networkStatus();
}

bool RVNetworkReachabilityManager::isReachable() {
    return currentNetworkStatus() != 0;
}

RVNetworkReachabilityManager::RVNetworkReachabilityManager(std::unique_ptr<RVReachabilityMonitor> monitor)
    : m_monitor(std::move(monitor)) {}

void RVNetworkReachabilityManager::setupNetworkReachability() {
    // The manager lives for the process once shared; a test's own manager outlives its monitor.
    m_monitor->startMonitoring([this](int code) { handleMonitorCode(code); });
}

void RVNetworkReachabilityManager::handleMonitorCode(int code) {
    // Code 2 stores status 1, for example, while -1 stops here and the last known status stays.
    if (code < 0 || code >= int(kRows.size())) {
        return;
    }
    const StatusRow& row = kRows[std::size_t(code)];
    logInfo(QString::fromUtf16(row.logLine));
    m_networkStatus = row.status;
    const int status = row.status;
    auto post = [status] {
        NotificationCenter::defaultCenter().post(RVNetworkingReachabilityDidChangeNotification, status);
    };
    dispatch::onMain(post);
}
