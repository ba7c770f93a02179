#include "RVReachabilityMonitor.h"

#include "Dispatch.h"
#include "Log.h"

#include <QNetworkInformation>
#include <QObject>

namespace {

constexpr int kUnknown = -1;
constexpr int kNotReachable = 0;
constexpr int kCellular = 1;
constexpr int kWifi = 2;

int codeFor(QNetworkInformation* info) {
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
    case QNetworkInformation::Reachability::Local:
        return kNotReachable;
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        return info->transportMedium() == QNetworkInformation::TransportMedium::Cellular ? kCellular : kWifi;
    default:
        return kUnknown;
    }
}

class SystemMonitor : public RVReachabilityMonitor {
public:
    void startMonitoring(Handler handler) override {
        // Finding the backends loads every backend plugin (GLib's with GIO and its libraries),
        // and one of them waits on the system bus: tens of milliseconds that a worker spends
        // instead of the main thread, which then only makes the backend it picks. The search
        // begins after the first frame, whose loading of libraries it would otherwise hold up.
        dispatch::afterFirstFrame([handler = std::move(handler)]() mutable {
            dispatch::globalAsync([handler = std::move(handler)]() mutable {
                QNetworkInformation::availableBackends();
                dispatch::mainAsync([handler = std::move(handler)] { start(handler); });
            });
        });
    }

private:
    static void start(const Handler& handler) {
        if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
            logInfo(QStringLiteral("no network information backend: treating the network as wired"));
            handler(kWifi);
            return;
        }
        auto* info = QNetworkInformation::instance();
        auto report = [info, handler] { handler(codeFor(info)); };
        QObject::connect(info, &QNetworkInformation::reachabilityChanged, info, report);
        QObject::connect(info, &QNetworkInformation::transportMediumChanged, info, report);
        report();
    }
};

} // namespace

std::unique_ptr<RVReachabilityMonitor> RVReachabilityMonitor::makeSystemMonitor() {
    return std::make_unique<SystemMonitor>();
}
