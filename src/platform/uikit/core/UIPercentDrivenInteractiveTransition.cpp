/*
 * Lets a gesture steer an animator's animations. Starting captures the runs the animator creates,
 * updates set their fraction, and finish or cancel resumes them forward or backward through
 * release(). An end that arrives before the start is remembered and applied once the runs exist.
 */
#include "UIPercentDrivenInteractiveTransition.h"

void UIPercentDrivenInteractiveTransition::startInteractiveTransition(
    UIViewControllerContextTransitioning* context) {
    m_context = context;
    m_runs.clear();
    auto animator = context->animationController();
    auto& engine = ViewAnimator::shared();
    // Capture is on only around animateTransition(), so runs started by other code don't end up in
    // m_runs.
    engine.setCapture(&m_runs);
    animator->animateTransition(context);
    engine.setCapture(nullptr);
    for (const auto& run : m_runs) {
        // An update made before the start has only stored its percentage; it takes effect here.
        engine.setFraction(run, m_percent);
    }
    // The gesture may have ended before the transition started.
    if (m_pendingEnd) {
        m_pendingEnd = false;
        release(m_pendingForward);
    }
}

void UIPercentDrivenInteractiveTransition::updateInteractiveTransition(double percentComplete) {
    m_percent = std::clamp(percentComplete, 0.0, 1.0);
    for (const auto& run : m_runs) {
        ViewAnimator::shared().setFraction(run, m_percent);
    }
}

void UIPercentDrivenInteractiveTransition::cancelInteractiveTransition() {
    release(false);
}

void UIPercentDrivenInteractiveTransition::finishInteractiveTransition() {
    release(true);
}

void UIPercentDrivenInteractiveTransition::release(bool forward) {
    if (!m_context) {
        m_pendingEnd = true;
        m_pendingForward = forward;
        return;
    }
    if (!forward) {
        m_context->setTransitionWasCancelled(true);
    }
    // The members are cleared before any run resumes, so code reached from resume() sees
    // isRunning() as false and can't touch these runs through this object.
    auto runs = std::move(m_runs);
    m_runs.clear();
    m_context = nullptr;
    m_percent = 0.0;
    for (const auto& run : runs) {
        ViewAnimator::shared().resume(run, forward);
    }
}
