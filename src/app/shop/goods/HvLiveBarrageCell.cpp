/*
 * Works out the cell's x from the clock as a share of the way from its start to start plus dx, so
 * late or missed ticks lose no ground. startAnimations has to come first, since tick does nothing
 * until a move is under way.
 */
#include "HvLiveBarrageCell.h"

#include "Clock.h"

HvLiveBarrageCell::HvLiveBarrageCell(QWidget* parent) : QWidget(parent) {
    setGeometry(0, 0, 0, 0);
}

void HvLiveBarrageCell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutFrameOfSubViews();
}

void HvLiveBarrageCell::startAnimations(double dx, std::function<void(bool finished)> completion) {
    status = Moving;
    m_completion = std::move(completion);
    m_startX = x();
    m_dx = dx;
    m_startTime = Clock::nowSeconds() + barrageDelay;
    m_pausedAt = -1;
    m_moving = true;
}

double HvLiveBarrageCell::elapsed() const {
    const double now = m_pausedAt >= 0 ? m_pausedAt : Clock::nowSeconds();
    return std::max(0.0, now - m_startTime);
}

double HvLiveBarrageCell::presentedX() const {
    if (!m_moving || barrageShowDuration <= 0) {
        return x();
    }
    const double progress = std::min(1.0, elapsed() / barrageShowDuration);
    return m_startX + m_dx * progress;
}

void HvLiveBarrageCell::pause() {
    if (m_moving && m_pausedAt < 0) {
        m_pausedAt = Clock::nowSeconds();
    }
}

void HvLiveBarrageCell::resume() {
    if (m_pausedAt >= 0) {
        // Shifting the start by the paused time keeps the progress: started at 10, paused at 12
        // and resumed at 15, the start becomes 13 and elapsed() is still 2.
        m_startTime += Clock::nowSeconds() - m_pausedAt;
        m_pausedAt = -1;
    }
}

void HvLiveBarrageCell::tick() {
    if (!m_moving) {
        return;
    }
    move(int(std::lround(presentedX())), y());
    if (m_pausedAt < 0 && elapsed() >= barrageShowDuration) {
        m_moving = false;
        status = Moving;
        // Taken out before the call, so a completion that starts a new move does not get its
        // successor wiped.
        auto completion = std::move(m_completion);
        m_completion = nullptr;
        if (completion) {
            completion(true);
        }
    }
}
