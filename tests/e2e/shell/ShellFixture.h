#pragma once

#include "ServerHarness.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class AppDelegate;
class RVTabBarController;
class UIViewController;

// The whole client against the in-process platform server: each case has its own home, server
// and application delegate, as a process start would.
class ShellFixture : public ::testing::Test {
protected:
    static constexpr int kUid = 10001;
    static constexpr qint64 kService = 90001;

    void SetUp() override;
    void TearDown() override;

    // Stores a signed-in account row for the user, as a login in an earlier run left it.
    void storeSignedInAccount(int uid = kUid, int userType = 1);
    void agreeToPrivacyPolicy();
    // Starts the application; the delegate lives until the case ends or relaunch() is called.
    void launch();
    void endProcess();

    [[nodiscard]] UIViewController* root() const;
    [[nodiscard]] RVTabBarController* tabBar() const;
    [[nodiscard]] UIViewController* presented() const;
    // Waits until the IM login finished its first sync.
    bool waitForSignedInLink();
    // Advances virtual time in steps until the condition holds, giving real work (threads, the
    // server) up to 30 ms of real time per step. A longer step suits long waits for timers. At
    // the limit, virtual time stops and real work gets a few more real seconds: a busy machine
    // slows the threads and the server, never the virtual clock.
    static bool advanceUntil(const std::function<bool()>& condition, double limitSeconds = 10,
                             double stepSeconds = 0.1);
    // Lets that much virtual time pass the same way, for what it starts (animations, timers).
    static void advanceFor(double seconds);
    static constexpr int kRealPatienceMs = 5000;
    QJsonArray requests(const QString& cmd);

    testing_support::TempHome home;
    testing_support::ServerHarness harness;
    std::unique_ptr<AppDelegate> delegate;
};
