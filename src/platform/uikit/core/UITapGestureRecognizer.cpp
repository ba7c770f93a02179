/*
 * Counts touches that end close to where the first began until the required number is reached.
 * touchesEnded() starts a timer while more taps are needed, and the next touchesBegan() stops it.
 */
#include "UITapGestureRecognizer.h"

#include "Clock.h"

#include <QLineF>

void UITapGestureRecognizer::touchesBegan() {
    if (m_taps == 0) {
        m_start = centroid();
    } else if (QLineF(m_start, centroid()).length() > kAllowableMovement) {
        // Later taps are measured from the first tap's start, so small drifts cannot add up.
        setState(State::Failed);
        return;
    }
    setWaiting(false);
    if (m_timer) {
        Clock::cancel(m_timer);
        m_timer = 0;
    }
}

void UITapGestureRecognizer::touchesMoved() {
    if (QLineF(m_start, centroid()).length() > kAllowableMovement) {
        setState(State::Failed);
    }
}

void UITapGestureRecognizer::touchesEnded() {
    if (touches().size() > 1) {
        return;
    }
    ++m_taps;
    if (m_taps >= m_tapsRequired) {
        setState(State::Ended);
        return;
    }
    setWaiting(true);
    restartTimer();
}

void UITapGestureRecognizer::restartTimer() {
    if (m_timer) {
        Clock::cancel(m_timer);
    }
    m_timer = Clock::schedule(
        kMaximumTapInterval,
        [this] {
            // This timer has fired, so its id is cleared before anything could try to cancel it.
            m_timer = 0;
            setWaiting(false);
            setState(State::Failed);
        },
        this);
}

void UITapGestureRecognizer::reset() {
    if (m_timer) {
        Clock::cancel(m_timer);
        m_timer = 0;
    }
    setWaiting(false);
    m_taps = 0;
}
