/*
 * Turns finger movement into a pan. Each touch callback records a timed centroid and then moves
 * the state on; translation is measured from m_origin and velocity from the samples kept in a
 * short sliding window.
 */
#include "UIPanGestureRecognizer.h"

#include "Clock.h"

#include <QLineF>

namespace {
constexpr double kVelocityWindow = 0.1;
constexpr double kFrame = 1.0 / 60.0;
} // namespace

void UIPanGestureRecognizer::touchesBegan() {
    if (touches().size() == 1) {
        m_origin = centroid();
        m_samples.clear();
    }
    sample();
}

void UIPanGestureRecognizer::touchesMoved() {
    sample();
    if (state() == State::Possible) {
        // Movement from (0, 0) to (6, 8) has length 10 and just begins the pan.
        if (QLineF(m_origin, centroid()).length() >= kHysteresis) {
            setState(State::Began);
        }
        return;
    }
    setState(State::Changed);
}

void UIPanGestureRecognizer::touchesEnded() {
    sample();
    if (touches().size() > 1) {
        return;
    }
    // A touch that never travelled far enough fails, so a plain tap isn't reported as a pan.
    setState(state() == State::Possible ? State::Failed : State::Ended);
}

void UIPanGestureRecognizer::reset() {
    m_samples.clear();
}

void UIPanGestureRecognizer::sample() {
    const double now = Clock::nowSeconds();
    // A further event at the same instant overwrites the last point, but only when an earlier
    // sample exists to measure from.
    if (!m_samples.empty() && m_samples.back().time == now && m_samples.size() > 1) {
        m_samples.back().point = centroid();
        return;
    }
    m_samples.push_back({now, centroid()});
    // Two samples stay however old they are, since velocity needs a pair.
    while (m_samples.size() > 2 && now - m_samples.front().time > kVelocityWindow) {
        m_samples.pop_front();
    }
}

QPointF UIPanGestureRecognizer::translationInView(const QWidget*) const {
    return centroid() - m_origin;
}

void UIPanGestureRecognizer::setTranslation(const QPointF& translation, const QWidget*) {
    // Shifts the origin so that later movement adds to the given value: after setting zero at x =
    // 50, a move to x = 60 reports 10.
    m_origin = centroid() - translation;
}

QPointF UIPanGestureRecognizer::velocityInView(const QWidget*) const {
    if (m_samples.size() < 2) {
        return {};
    }
    const Sample& first = m_samples.front();
    const Sample& last = m_samples.back();
    // Moves that arrive within one clock instant (virtual time) count as one frame apart.
    const double span = std::max(last.time - first.time, kFrame);
    return (last.point - first.point) / span;
}
