/*
 * Checks how a monitor's raw codes become the manager's status and its change notification. A fake
 * monitor is fed codes by hand, with the event loop run after each report, while the system
 * monitor is checked only for its thread and code range, since its actual answer depends on the
 * machine.
 */
#include "RVNetworkReachabilityManager.h"
#include "NotificationCenter.h"
#include "RVNetworkNotifications.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

using namespace testing_support;

TEST(Reachability, MonitorCodesBecomeStatusesAndNotificationsOnTheMainThread) {
    auto monitor = std::make_unique<RVFakeReachabilityMonitor>();
    // The manager takes ownership of the monitor, so this raw pointer is valid only while the
    // manager lives.
    RVFakeReachabilityMonitor* fake = monitor.get();
    RVNetworkReachabilityManager manager(std::move(monitor));
    manager.setupNetworkReachability();
    EXPECT_EQ(manager.networkStatus(), 0);

    QObject context;
    QVariantList posted;
    NotificationCenter::defaultCenter().addObserver(RVNetworkingReachabilityDidChangeNotification, &context,
                                                    [&](const Notification& note) { posted << note.object; });
    struct Case {
        int code;
        int status;
        bool posts;
    };
    // One manager runs through the rows in order: -1 and 6 keep the 4 left by code 1 and post
    // nothing, while the repeated 5 posts again although the status stays 4.
    const Case cases[] = {{2, 1, true}, {1, 4, true}, {-1, 4, false}, {6, 4, false}, {3, 2, true},
                          {4, 3, true}, {5, 4, true}, {5, 4, true},   {0, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        posted.clear();
        fake->report(c.code);
        processEvents();
        EXPECT_EQ(manager.networkStatus(), c.status);
        EXPECT_EQ(posted, c.posts ? QVariantList{c.status} : QVariantList{});
    }
}

// The machine's own monitor: its backends are found on a worker, and the first report still
// comes on the main thread, with a code the manager knows.
TEST(Reachability, TheSystemMonitorReportsOnTheMainThread) {
    auto monitor = RVReachabilityMonitor::makeSystemMonitor();
    std::optional<int> code;
    bool onMain = false;
    monitor->startMonitoring([&](int reported) {
        if (!code) {
            code = reported;
            onMain = QThread::currentThread() == qApp->thread();
        }
    });
    ASSERT_TRUE(waitFor([&] { return code.has_value(); }));
    EXPECT_TRUE(onMain);
    EXPECT_GE(*code, -1);
    EXPECT_LE(*code, 5);
}
