/*
 * Turns elapsed fraction t into progress from 0 to 1 along a damped spring. The constructor fixes
 * the frequency from damping and duration, and each call evaluates the closed formula, so calls
 * are independent of one another.
 */
#include "SpringCurve.h"

#include <algorithm>
#include <cmath>

namespace {
// The envelope has shrunk to this part of the distance when the duration is over.
constexpr double kSettledRemainder = 0.001;
} // namespace

SpringCurve::SpringCurve(double dampingRatio, double initialVelocity, double duration)
    : m_damping(std::clamp(dampingRatio, 0.01, 1.0)), m_velocity(initialVelocity),
      m_duration(std::max(duration, 0.001)) {
    // Solves exp(-damping * omega * duration) = 0.001 for omega; damping 0.5 over 0.4 s gives
    // 6.908 / 0.2, about 34.5.
    m_omega = -std::log(kSettledRemainder) / (m_damping * m_duration);
}

double SpringCurve::operator()(double t) const {
    // Ends exactly on the target, dropping the small remainder the formula still has there.
    if (t >= 1.0) {
        return 1.0;
    }
    const double seconds = t * m_duration;
    double remaining = 0.0;
    if (m_damping >= 1.0) {
        remaining = (1.0 + (m_omega - m_velocity) * seconds) * std::exp(-m_omega * seconds);
    } else {
        // Below critical damping the spring oscillates, so progress may pass 1 before it settles.
        const double damped = m_omega * std::sqrt(1.0 - m_damping * m_damping);
        remaining = std::exp(-m_damping * m_omega * seconds) *
                    (std::cos(damped * seconds) +
                     ((m_damping * m_omega - m_velocity) / damped) * std::sin(damped * seconds));
    }
    return 1.0 - remaining;
}
