/*
 * Computes a scale from the distance between two touches, or from wheel steps when no fingers are
 * used. Both paths write the same scale, velocity and time. Finger scaling works from a base scale
 * and a starting spread, while the wheel multiplies the current scale and uses a timer to end the
 * gesture.
 */
#include "UIPinchGestureRecognizer.h"

#include "Clock.h"

#include <QLineF>
#include <QWidget>

namespace {
constexpr double kMinimumSpreadChange = 4.0;
} // namespace

double UIPinchGestureRecognizer::spread() const {
    const auto points = touches().values();
    return points.size() < 2 ? 0.0 : QLineF(points[0], points[1]).length();
}

// Rebases the gesture: the current spread now stands for this scale, so an action can set 1 after
// each change and read only the increments.
void UIPinchGestureRecognizer::setScale(double scale) {
    m_scale = scale;
    m_scaleBase = scale;
    m_startSpread = spread();
}

void UIPinchGestureRecognizer::touchesBegan() {
    // Only the second finger sets the baseline; a third one leaves it alone.
    if (touches().size() == 2) {
        m_startSpread = spread();
        m_scaleBase = m_scale;
        m_lastTime = Clock::nowSeconds();
    }
}

void UIPinchGestureRecognizer::touchesMoved() {
    // A zero starting spread would be a division by zero below.
    if (touches().size() < 2 || m_startSpread <= 0.0) {
        return;
    }
    const double current = spread();
    // With base 2, a starting spread of 100 and a current one of 150, the scale is 3.
    const double newScale = m_scaleBase * current / m_startSpread;
    const double now = Clock::nowSeconds();
    // Events closer together than a frame count as one frame apart, which keeps the velocity
    // finite.
    const double dt = std::max(now - m_lastTime, 1.0 / 60.0);
    m_velocity = (newScale - m_scale) / dt;
    m_lastTime = now;
    m_scale = newScale;
    if (state() == State::Possible) {
        // The scale is already updated while still Possible, so the first report includes the
        // movement made before it.
        if (std::abs(current - m_startSpread) >= kMinimumSpreadChange) {
            setState(State::Began);
        }
        return;
    }
    setState(State::Changed);
}

void UIPinchGestureRecognizer::touchesEnded() {
    if (touches().size() > 2) {
        return;
    }
    setState(state() == State::Possible ? State::Failed : State::Ended);
}

void UIPinchGestureRecognizer::reset() {
    m_scale = 1.0;
    m_scaleBase = 1.0;
    m_velocity = 0.0;
    m_startSpread = 0.0;
}

bool UIPinchGestureRecognizer::wheelZoom(double factor, const QPointF& windowPoint) {
    (void)windowPoint;
    const double now = Clock::nowSeconds();
    const double dt = std::max(now - m_lastTime, 1.0 / 60.0);
    const double newScale = m_scale * factor;
    m_velocity = (newScale - m_scale) / dt;
    m_lastTime = now;
    m_scale = newScale;
    setState(m_wheeling ? State::Changed : State::Began);
    // The state is read back because setState() may not have led to the requested one; then the
    // step is reported as not handled and no timer starts.
    if (state() != State::Began && state() != State::Changed) {
        return false;
    }
    m_wheeling = true;
    if (m_wheelTimer) {
        // Each step restarts the idle wait, so the gesture ends only after a pause.
        Clock::cancel(m_wheelTimer);
    }
    m_wheelTimer = Clock::schedule(
        kWheelIdleSeconds,
        [this] {
            // The id is cleared first, so a later step doesn't cancel a timer that has already
            // fired.
            m_wheelTimer = 0;
            m_wheeling = false;
            setState(State::Ended);
            // Velocity is reset after Ended is set, so it can still be read during that change.
            m_velocity = 0.0;
            // No finger is down: the gesture is over once it has ended.
            resetToPossible();
        },
        this);
    return true;
}
