#pragma once

// Progress of a damped spring released towards its target, scaled so that it settles at the
// end of the animation's duration.
class SpringCurve {
public:
    SpringCurve(double dampingRatio, double initialVelocity, double duration);
    double operator()(double t) const;

private:
    double m_damping;
    double m_velocity;
    double m_duration;
    double m_omega;
};
