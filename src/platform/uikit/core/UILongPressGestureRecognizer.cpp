/*
 * Waits out the press on a timer started by the first finger, and fails if the touch strays or
 * lifts before the timer fires.
 */
#include "UILongPressGestureRecognizer.h"

#include "Clock.h"

#include <QLineF>

void UILongPressGestureRecognizer::touchesBegan() {
    // A further finger does not restart the timer.
    if (touches().size() > 1) {
        return;
    }
    m_start = centroid();
    m_timer = Clock::schedule(
        m_minimumDuration,
        [this] {
            // The timer has fired, so its id is cleared first and reset() will not cancel it.
            m_timer = 0;
            if (state() == State::Possible && numberOfTouches() > 0) {
                setState(State::Began);
            }
        },
        this);
}

void UILongPressGestureRecognizer::touchesMoved() {
    if (state() == State::Possible) {
        // A move of (6, 8) is exactly 10 and still passes the default limit.
        if (QLineF(m_start, centroid()).length() > m_allowableMovement) {
            setState(State::Failed);
        }
        return;
    }
    setState(State::Changed);
}

void UILongPressGestureRecognizer::touchesEnded() {
    setState(state() == State::Possible ? State::Failed : State::Ended);
}

void UILongPressGestureRecognizer::reset() {
    if (m_timer) {
        Clock::cancel(m_timer);
        m_timer = 0;
    }
}
