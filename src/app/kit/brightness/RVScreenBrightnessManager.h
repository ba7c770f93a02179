#pragma once

#include <QObject>

// Raises the display's brightness gradually while one screen shows and brings it back to the
// level found when that screen loaded, when it goes away or the application leaves the
// foreground. The screen calls the three operations from its own lifecycle.
class RVScreenBrightnessManager : public QObject {
    Q_OBJECT
public:
    static RVScreenBrightnessManager& sharedBrightnessManager();

    void didCtlDidLoad();
    void didCtlWillAppear();
    void didCtlWillDisappear();

    void registerObserver();
    void removeObserver();
    void didBrightnessShouldUp();
    void didBrightnessShouldDown();

    [[nodiscard]] double preBrightness() const { return m_preBrightness; }
    [[nodiscard]] int currentValue() const { return m_currentValue; }
    [[nodiscard]] bool isRamping() const { return m_timer != 0; }

    // The level a ramp up stops at, in hundredths.
    static constexpr int kTopValue = 90;
    static constexpr double kStepSeconds = 0.01;

private:
    RVScreenBrightnessManager() = default;
    void startRamp(bool up);
    void stopRamp();
    void timerDidUp();
    void timerDidDown();

    double m_preBrightness = 0;
    int m_currentValue = 0;
    quint64 m_timer = 0;
};
