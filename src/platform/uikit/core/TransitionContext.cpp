/*
 * Carries the state of one transition between a container and its animator, and delivers the
 * result through a callback that is used up by the first completion.
 */
#include "TransitionContext.h"

TransitionContext::TransitionContext(QWidget* container, UIViewController* from, UIViewController* to,
                                     std::shared_ptr<UIViewControllerAnimatedTransitioning> animator,
                                     bool animated, bool interactive, Completion completion)
    : m_container(container), m_from(from), m_to(to), m_animator(std::move(animator)),
      m_completion(std::move(completion)), m_animated(animated), m_interactive(interactive) {}

void TransitionContext::setFrames(UIViewController* controller, const QRect& initial, const QRect& final) {
    m_initial.insert(controller, initial);
    m_final.insert(controller, final);
}

QRect TransitionContext::initialFrame(UIViewController* controller) const {
    // A controller without stored frames yields a default, null QRect.
    return m_initial.value(controller);
}

QRect TransitionContext::finalFrame(UIViewController* controller) const {
    return m_final.value(controller);
}

void TransitionContext::completeTransition(bool didComplete) {
    // Holds an orphaned context alive until this function returns; releasing the last reference
    // earlier would destroy the object while it runs.
    auto self = std::move(m_keepAlive);
    if (!m_completion) {
        return;
    }
    // Taken out before the call, so a repeated or nested completeTransition() finds no callback.
    auto completion = std::move(m_completion);
    m_completion = nullptr;
    completion(didComplete);
}

void TransitionContext::orphan(std::shared_ptr<TransitionContext> self) {
    m_completion = nullptr;
    m_keepAlive = std::move(self);
}
