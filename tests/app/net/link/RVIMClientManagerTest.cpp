#include "RVIMClientManager.h"
#include "Clock.h"
#include "ConfigApi.h"
#include "Dispatch.h"
#include "NotificationCenter.h"
#include "RVIMClientCallbackDelegate.h"
#include "RVNetworkNotifications.h"
#include "RVPushedTextReceiver.h"
#include "RVUdpConfig.h"
#include "RVUdpNetwork.h"
#include "StandInLinkServer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>

using namespace testing_support;

namespace {

struct Events : RVIMClientCallbackDelegate, RVPushedTextReceiver {
    std::mutex mutex; // guards list
    QStringList list;
    void add(const QString& event) {
        std::lock_guard lock(mutex);
        list << event + (dispatch::isMainThread() ? QStringLiteral("@main") : QStringLiteral("@link"));
    }
    QStringList take() {
        std::lock_guard lock(mutex);
        return std::exchange(list, {});
    }
    void imClientDidOk() override { add(QStringLiteral("ok")); }
    void imClientDidLoginOut() override { add(QStringLiteral("loggedOut")); }
    void imClientDidTimeout() override { add(QStringLiteral("timeout")); }
    void receivedOnlineMessage(const QString& text) override { add(QStringLiteral("message ") + text); }
    void imClientDidOutputLog(const QString& line) override {
        if (line.contains(QStringLiteral("登录回调="))) {
            add(QStringLiteral("log ") + line.section(QLatin1Char('='), 1));
        }
    }
};

// Plays the library: each callback comes from a thread that is not the main one.
class IMConnection : public ::testing::Test {
protected:
    void SetUp() override {
        RVIMClientManager::shared().setCallbackDelegate(&events);
        RVIMClientManager::shared().setPushReceiver(&events);
        for (const QString& name :
             {RVUserDidUDPLoginSuccessNotification, RVIMClientNetworkEnableNotification,
              RVUserDidExistForReqErrorNotification, RVUserDidUDPExistSuccessNotification,
              RVUserDidUDPExistFailNotification}) {
            NotificationCenter::defaultCenter().addObserver(name, &context, [this](const Notification& note) {
                events.add(note.name +
                           (note.object.isValid() ? QLatin1Char(' ') + note.object.toString() : QString()));
            });
        }
    }
    void TearDown() override {
        RVIMClientManager::shared().setCallbackDelegate(nullptr);
        RVIMClientManager::shared().setPushReceiver(nullptr);
    }

    static void fromLibrary(const std::function<void()>& fn) { std::thread(fn).join(); }

    QObject context;
    Events events;
};

TEST_F(IMConnection, StatesBecomeDelegateCallsAndNotificationsOnTheirThreads) {
    const QString forced = RVUserDidExistForReqErrorNotification;
    struct Case {
        unsigned int state;
        QStringList expected;
    };
    const Case cases[] = {
        {0,
         {"log 0@link", "ok@main", RVUserDidUDPLoginSuccessNotification + "@main",
          RVIMClientNetworkEnableNotification + "@main"}},
        {1, {"log 1@link", "timeout@link"}},
        // Forced off by the server: its session ended, nobody need have signed in elsewhere.
        {2, {"log 2@link", forced + " " + RVSignInExpiredText + "@main"}},
        {3, {"log 3@link", "loggedOut@main", RVUserDidUDPExistSuccessNotification + "@main"}},
        {4, {"log 4@link"}},
        {5, {"log 5@link"}},
        {6, {"log 6@link", forced + " 版本过低，请升级后登陆@main"}},
        {7, {"log 7@link", RVUserDidUDPExistFailNotification + "@main"}},
        {8, {"log 8@link"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        fromLibrary([&] { RVIMClientManager::shared().onNetStat(c.state); });
        processEvents(5);
        EXPECT_EQ(events.take(), c.expected);
    }
}

// A busy machine can bring the outcome of the last session's logout after the next launch has
// signed in: it ends nothing, neither the new account nor the link's new identity, whether the
// logout succeeded (3) or failed (7, which would put the old identity back). The link talks to a
// server that answers no sign-in and no logout, so the only outcomes are the ones played here.
TEST_F(IMConnection, ALogoutsOutcomeThatComesAfterTheNextSignInEndsNothing) {
    VirtualTimeScope time; // the link's waits for answers that never come never run out
    TempHome home;
    auto server = std::make_unique<StandInLinkServer>();
    RVUdpConfig::configApp(9, 0);
    RVUdpConfig::setupServer(server->baseUrl());
    // Connected: a logout now goes to the server instead of being answered at once.
    bool answered = false;
    RVUdpNetwork::shared().reqWithInterface(
        QStringLiteral("public.ping"), {},
        [&](unsigned int, int, const QString&, const QVariant&) { answered = true; });
    ASSERT_TRUE(waitFor([&] { return answered; }));
    auto& manager = RVIMClientManager::shared();
    const QStringList endings{QStringLiteral("loggedOut@main"),
                              RVUserDidUDPExistSuccessNotification + "@main",
                              RVUserDidUDPExistFailNotification + "@main"};
    for (const unsigned int outcome : {3u, 7u}) {
        SCOPED_TRACE(outcome);
        manager.loginWithUid(10001, QStringLiteral("S10001"));
        manager.logout();
        manager.loginWithUid(10002, QStringLiteral("S10002"));
        fromLibrary([&] { manager.onNetStat(outcome); });
        processEvents();
        EXPECT_EQ(ConfigApi::values().uid, 10002u);
        EXPECT_EQ(ConfigApi::values().cookie.toStdString(), "session_id=S10002");
        const QStringList seen = events.take();
        for (const QString& ending : endings) {
            EXPECT_FALSE(seen.contains(ending)) << seen.join(", ").toStdString();
        }
    }
    // A logout that nothing overtook ends the session: the end of the connection answers it.
    manager.logout();
    server.reset();
    QStringList seen;
    EXPECT_TRUE(waitFor([&] {
        seen += events.take();
        return seen.contains(QStringLiteral("loggedOut@main"));
    }));
}

// The other device's login is the one forced logout without a text of its own: the alert's.
TEST_F(IMConnection, PushedTextsStayOnTheLinkThreadAndOtherDeviceLoginForcesLogout) {
    fromLibrary([] { RVIMClientManager::shared().onMessage(QStringLiteral("{\"code\":5}")); });
    fromLibrary([] { RVIMClientManager::shared().onOtherLogin(QStringLiteral("ignored")); });
    processEvents(5);
    EXPECT_EQ(events.take(), (QStringList{QStringLiteral("message {\"code\":5}@link"),
                                          RVUserDidExistForReqErrorNotification + "@main"}));
}

} // namespace
