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
class UINavigationController;
class UIViewController;
class WQMT_BaseChatController;

// The whole client against the in-process platform server: each case has its own home, server
// and application delegate, as a process start would.
class ShellFixture : public ::testing::Test {
protected:
    static constexpr int kUid = 10001;
    static constexpr qint64 kService = 90001;

    void SetUp() override;
    void TearDown() override;

    // Stores a signed-in account row for the user, as a login in an earlier run left it, with a
    // session of server (the harness when null).
    void storeSignedInAccount(int uid = kUid, int userType = 1,
                              testing_support::ServerHarness* server = nullptr);
    void agreeToPrivacyPolicy();
    // Starts the application; the delegate lives until the case ends or relaunch() is called.
    void launch();
    // A stored signed-in account, the privacy policy agreed, then launch(): the tab bar is up.
    void launchSignedIn();
    // Once the link has signed in: the network reachable and the messages tab selected.
    void openMessagesTab(double settleSeconds = 0.5);
    // Both of the above.
    void launchOnMessagesTab(double settleSeconds = 0.5);
    // Pushes the chat with peer (as "客服") on the messages tab, as a conversation row does; the
    // chat screen, or null when none opened.
    WQMT_BaseChatController* openChatWith(qint64 peer, double settleSeconds = 1);
    void endProcess();
    // Signs the link out and waits for its answer, either one: the link outlives the process here,
    // and an answer that came late would land in the next start. False when none came.
    bool signOutLink();

    [[nodiscard]] UIViewController* root() const;
    [[nodiscard]] RVTabBarController* tabBar() const;
    [[nodiscard]] UIViewController* presented() const;
    [[nodiscard]] UINavigationController* messagesStack() const;
    // Waits until the IM login finished its first sync.
    bool waitForSignedInLink();
    // Advances virtual time in steps until the condition holds, giving real work (threads, the
    // server) up to 30 ms of real time per step. A longer step suits long waits for timers. At
    // the limit, virtual time stops and real work gets realPatienceMs more: a busy machine slows
    // the threads, the server and a web page's engine, never the virtual clock.
    static bool advanceUntil(const std::function<bool()>& condition, double limitSeconds = 10,
                             double stepSeconds = 0.1, int realPatienceMs = kRealPatienceMs);
    // Lets that much virtual time pass the same way, for what it starts (animations, timers).
    static void advanceFor(double seconds, double stepSeconds = 0.1);
    static constexpr int kRealPatienceMs = testing_support::kPatienceMs;
    // Runs the event loop while virtual time moves on by seconds, in 0.1-second steps.
    static void settle(double seconds = 0.5);
    QJsonArray requests(const QString& cmd);

    testing_support::TempHome home;
    testing_support::ServerHarness harness;
    std::unique_ptr<AppDelegate> delegate;
};
