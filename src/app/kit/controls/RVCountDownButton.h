#pragma once

#include "RVButton.h"

#include <functional>

// A button that counts down whole seconds on the foundation clock: a title for each second
// left, and a finish step that gives the final title. A screen reader reads the second left
// whenever it asks, but is told of a new name only when the count starts and when it ends,
// not once a second.
class RVCountDownButton : public RVButton {
    Q_OBJECT
public:
    explicit RVCountDownButton(QWidget* parent = nullptr);
    ~RVCountDownButton() override;

    void setTitleForSecond(std::function<QString(int secondsLeft)> title) {
        m_titleForSecond = std::move(title);
    }
    void setFinishTitle(std::function<QString()> finish) { m_finish = std::move(finish); }
    void startCountDownWithSecond(int seconds);
    // Ends the count at once, through the finish step.
    void stopCountDown();
    [[nodiscard]] bool isCounting() const { return m_secondsLeft > 0; }
    [[nodiscard]] int secondsLeft() const { return m_secondsLeft; }

private:
    void tick();
    void showSecondsLeft();
    void finish();

    std::function<QString(int)> m_titleForSecond;
    std::function<QString()> m_finish;
    int m_secondsLeft = 0;
    quint64 m_task = 0;
};
