#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include <atomic>
#include <mutex>

// The application's run state, as the system reports it to an app. Tests and the shell drive
// it; each change is both a signal and a posted notification with the usual name.
class AppState : public QObject {
    Q_OBJECT
public:
    enum class State { Active, Inactive, Background };
    Q_ENUM(State)

    static AppState& shared();

    [[nodiscard]] State state() const { return m_state; }

    void becomeActive();    // -> Active (from launch or foreground)
    void resignActive();    // -> Inactive
    void enterBackground(); // Active/Inactive -> Background
    void enterForeground(); // Background -> Inactive, then call becomeActive()
    void terminate();

    // The number shown on the application icon (0 hides it).
    [[nodiscard]] int applicationIconBadgeNumber() const { return m_badgeNumber; }
    void setApplicationIconBadgeNumber(int number) { m_badgeNumber = number; }

    // Whether the screen is kept from dimming and locking: while any holder keeps it so (voice
    // playing or recording, a media page, the scanner). Each holder sets and lifts only its own
    // hold, so one finishing never lets the screen lock under another; a holder lifts its hold
    // before it goes. A change of the answer is signalled, for the desktop's screen saver.
    [[nodiscard]] bool idleTimerDisabled() const { return m_idleTimerDisabled; }
    void setIdleTimerDisabled(const void* holder, bool disabled);

    inline static const QString DidBecomeActiveNotification =
        QStringLiteral("UIApplicationDidBecomeActiveNotification");
    inline static const QString WillResignActiveNotification =
        QStringLiteral("UIApplicationWillResignActiveNotification");
    inline static const QString DidEnterBackgroundNotification =
        QStringLiteral("UIApplicationDidEnterBackgroundNotification");
    inline static const QString WillEnterForegroundNotification =
        QStringLiteral("UIApplicationWillEnterForegroundNotification");
    inline static const QString WillTerminateNotification =
        QStringLiteral("UIApplicationWillTerminateNotification");

signals:
    void didBecomeActive();
    void willResignActive();
    void didEnterBackground();
    void willEnterForeground();
    void willTerminate();
    void idleTimerDisabledChanged(bool disabled);

private:
    State m_state = State::Inactive;
    std::atomic<int> m_badgeNumber{0};
    std::mutex m_idleHoldersLock; // guards m_idleHolders
    QSet<const void*> m_idleHolders;
    std::atomic<bool> m_idleTimerDisabled{false};
};
