/*
 * Turns the states of one pan recognizer into calls on a percent-driven transition. The recognizer
 * first asks the allow block whether to begin; each transition object then lives from Began to
 * Ended or Cancelled, and the progress block supplies the fraction in between. The begin block is
 * what starts the actual navigation, while this class only creates, updates and settles the
 * transition.
 */
#include "WQSwipeInteractionAnimator.h"

#include "UIPanGestureRecognizer.h"
#include "UIPercentDrivenInteractiveTransition.h"
#include "UIViewController.h"

#include <QWidget>

std::shared_ptr<WQSwipeInteractionAnimator>
WQSwipeInteractionAnimator::interactionControllerWithViewController(UIViewController* viewController) {
    return std::make_shared<WQSwipeInteractionAnimator>(viewController);
}

WQSwipeInteractionAnimator::WQSwipeInteractionAnimator(UIViewController* viewController)
    : m_viewController(viewController) {
    if (viewController) {
        prepareGestureRecognizerInView(viewController->view());
    }
}

WQSwipeInteractionAnimator::~WQSwipeInteractionAnimator() {
    // The recognizer calls back into this object both as its delegate and through its handler, so
    // it must not outlive it. The pointer is already null if the recognizer went with its view,
    // and an unloaded view is not asked for.
    if (m_panGestureRecognizer) {
        m_panGestureRecognizer->setDelegate(nullptr);
        if (m_viewController && m_viewController->isViewLoaded()) {
            removeGestureRecognizer(m_viewController->view(), m_panGestureRecognizer);
        }
        delete m_panGestureRecognizer.data();
    }
}

void WQSwipeInteractionAnimator::prepareGestureRecognizerInView(QWidget* view) {
    m_panGestureRecognizer =
        new UIPanGestureRecognizer([this](UIGestureRecognizer*) { handlePanGestureRecognizer(); });
    m_panGestureRecognizer->setDelegate(this);
    addGestureRecognizer(view, m_panGestureRecognizer);
}

WQSwipeInteractionAnimator::Transition WQSwipeInteractionAnimator::requireInteractiveTransition() const {
    return std::make_shared<UIPercentDrivenInteractiveTransition>();
}

bool WQSwipeInteractionAnimator::enable() const {
    return m_panGestureRecognizer && m_panGestureRecognizer->isEnabled();
}

void WQSwipeInteractionAnimator::setEnable(bool enable) {
    if (m_panGestureRecognizer) {
        m_panGestureRecognizer->setEnabled(enable);
    }
}

bool WQSwipeInteractionAnimator::gestureRecognizerShouldBegin(UIGestureRecognizer* recognizer) {
    // Without an allow block no swipe starts; the recognizer check limits the answer to this
    // object's own pan.
    if (recognizer != m_panGestureRecognizer || !m_allowSwipe || !m_viewController) {
        return false;
    }
    // The pan begins only after the finger has moved a little; judge it where it started.
    QWidget* view = m_viewController->view();
    // Location minus translation is the touch-down point: a finger now at 32 after moving 15
    // started at 17, which passes a 20-point edge test that 32 would fail.
    const QPointF start =
        m_panGestureRecognizer->locationInView(view) - m_panGestureRecognizer->translationInView(view);
    return m_allowSwipe(start, m_panGestureRecognizer->velocityInView(view)) != 0;
}

double WQSwipeInteractionAnimator::currentProgress() const {
    if (!m_progress || !m_viewController) {
        // With no way to measure, the swipe counts as complete, so it finishes when it ends.
        return 1.0;
    }
    QWidget* view = m_viewController->view();
    const double progress = m_progress(m_panGestureRecognizer->locationInView(view),
                                       m_panGestureRecognizer->translationInView(view),
                                       m_panGestureRecognizer->velocityInView(view));
    return std::clamp(progress, 0.0, 1.0);
}

void WQSwipeInteractionAnimator::handlePanGestureRecognizer() {
    switch (m_panGestureRecognizer->state()) {
    case UIGestureRecognizer::State::Began:
        // The flag and the transition are set before the begin block, because that block may start
        // a pop, and the navigation delegate looks at both to decide whether the pop is
        // interactive.
        m_interactionInProgress = true;
        m_interactiveTransition = requireInteractiveTransition();
        if (m_begin) {
            m_begin(m_interactiveTransition);
        }
        break;
    case UIGestureRecognizer::State::Changed: {
        const double progress = currentProgress();
        if (m_update) {
            m_update(m_interactiveTransition, progress);
        }
        if (m_interactiveTransition) {
            m_interactiveTransition->updateInteractiveTransition(progress);
        }
        break;
    }
    case UIGestureRecognizer::State::Ended:
    case UIGestureRecognizer::State::Cancelled: {
        const double progress = currentProgress();
        // The comparison is strict: exactly 0.25 cancels, 0.26 finishes. Both end states are
        // judged by progress alone.
        const bool finished = progress > kFinishThreshold;
        // The local copy keeps the transition alive for the end block, whatever happens to the
        // member meanwhile. The member and the flag are cleared last, so the driver still reports
        // an interaction while the end block runs.
        const Transition transition = m_interactiveTransition;
        if (transition) {
            if (finished) {
                transition->finishInteractiveTransition();
            } else {
                transition->cancelInteractiveTransition();
            }
        }
        if (m_end) {
            m_end(transition, finished);
        }
        m_interactiveTransition.reset();
        m_interactionInProgress = false;
        break;
    }
    default:
        break;
    }
}
