#include "RVCountDownButton.h"

#include "Dispatch.h"

RVCountDownButton::RVCountDownButton(QWidget* parent) : RVButton(parent) {}

RVCountDownButton::~RVCountDownButton() {
    dispatch::cancel(m_task);
}

void RVCountDownButton::startCountDownWithSecond(int seconds) {
    dispatch::cancel(m_task);
    m_secondsLeft = seconds;
    showSecondsLeft();
}

void RVCountDownButton::tick() {
    --m_secondsLeft;
    showSecondsLeft();
}

void RVCountDownButton::showSecondsLeft() {
    if (m_secondsLeft <= 0) {
        finish();
        return;
    }
    if (m_titleForSecond) {
        setTitle(m_titleForSecond(m_secondsLeft));
    }
    m_task = dispatch::mainAfter(
        1.0, [this] { tick(); }, this);
}

void RVCountDownButton::stopCountDown() {
    if (isCounting()) {
        dispatch::cancel(m_task);
        finish();
    }
}

void RVCountDownButton::finish() {
    m_secondsLeft = 0;
    m_task = 0;
    if (m_finish) {
        setTitle(m_finish());
    }
}
