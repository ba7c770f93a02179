#include "AppState.h"

#include "NotificationCenter.h"

AppState& AppState::shared() {
    static AppState* instance = new AppState; // lives as long as the process
    return *instance;
}

void AppState::becomeActive() {
    if (m_state == State::Active) {
        return;
    }
    m_state = State::Active;
    emit didBecomeActive();
    NotificationCenter::defaultCenter().post(DidBecomeActiveNotification);
}

void AppState::resignActive() {
    if (m_state != State::Active) {
        return;
    }
    m_state = State::Inactive;
    emit willResignActive();
    NotificationCenter::defaultCenter().post(WillResignActiveNotification);
}

void AppState::enterBackground() {
    if (m_state == State::Background) {
        return;
    }
    resignActive();
    m_state = State::Background;
    emit didEnterBackground();
    NotificationCenter::defaultCenter().post(DidEnterBackgroundNotification);
}

void AppState::enterForeground() {
    if (m_state != State::Background) {
        return;
    }
    m_state = State::Inactive;
    emit willEnterForeground();
    NotificationCenter::defaultCenter().post(WillEnterForegroundNotification);
}

void AppState::terminate() {
    emit willTerminate();
    NotificationCenter::defaultCenter().post(WillTerminateNotification);
}

void AppState::setIdleTimerDisabled(const void* holder, bool disabled) {
    bool held = false;
    {
        std::lock_guard lock(m_idleHoldersLock);
        if (disabled) {
            m_idleHolders.insert(holder);
        } else {
            m_idleHolders.remove(holder);
        }
        held = !m_idleHolders.isEmpty();
    }
    if (m_idleTimerDisabled.exchange(held) != held) {
        emit idleTimerDisabledChanged(held);
    }
}
