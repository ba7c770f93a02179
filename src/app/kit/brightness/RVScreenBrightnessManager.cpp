#include "RVScreenBrightnessManager.h"

#include "AppState.h"
#include "Clock.h"
#include "NotificationCenter.h"
#include "ScreenBrightness.h"

RVScreenBrightnessManager& RVScreenBrightnessManager::sharedBrightnessManager() {
    static auto* manager = new RVScreenBrightnessManager;
    return *manager;
}

void RVScreenBrightnessManager::didCtlDidLoad() {
    m_preBrightness = ScreenBrightness::brightness();
    m_currentValue = int(m_preBrightness * 100);
}

void RVScreenBrightnessManager::didCtlWillAppear() {
    registerObserver();
    didBrightnessShouldUp();
}

void RVScreenBrightnessManager::didCtlWillDisappear() {
    removeObserver();
    didBrightnessShouldDown();
}

void RVScreenBrightnessManager::registerObserver() {
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(AppState::WillResignActiveNotification, this,
                       [this](const Notification&) { didBrightnessShouldDown(); });
    center.addObserver(AppState::DidBecomeActiveNotification, this,
                       [this](const Notification&) { didBrightnessShouldUp(); });
}

void RVScreenBrightnessManager::removeObserver() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

void RVScreenBrightnessManager::didBrightnessShouldUp() {
    if (m_preBrightness >= 0.9) {
        return;
    }
    startRamp(true);
}

void RVScreenBrightnessManager::didBrightnessShouldDown() {
    startRamp(false);
}

void RVScreenBrightnessManager::startRamp(bool up) {
    stopRamp();
    m_timer = Clock::schedule(
        kStepSeconds,
        [this, up] {
            m_timer = 0;
            if (up) {
                timerDidUp();
            } else {
                timerDidDown();
            }
            // A step that did not reach its end schedules the next one.
        },
        this);
}

void RVScreenBrightnessManager::stopRamp() {
    if (m_timer != 0) {
        Clock::cancel(m_timer);
        m_timer = 0;
    }
}

void RVScreenBrightnessManager::timerDidUp() {
    if (m_currentValue < kTopValue) {
        ++m_currentValue;
        ScreenBrightness::setBrightness(m_currentValue / 100.0);
        startRamp(true);
    }
}

void RVScreenBrightnessManager::timerDidDown() {
    if (m_currentValue > m_preBrightness * 100) {
        --m_currentValue;
        ScreenBrightness::setBrightness(m_currentValue / 100.0);
        startRamp(false);
    }
}
