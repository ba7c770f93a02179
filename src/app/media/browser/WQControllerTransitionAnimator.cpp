/*
 * Chooses a transition animator from an operation number and implements the one that slides a
 * screen over the bottom edge. The factory turns the number into an animator class plus an
 * entering flag. The slide then takes its views and final frame from the context, and its
 * completion block tells the context that the transition has ended.
 */
#include "WQControllerTransitionAnimator.h"

#include "UIView.h"
#include "UIViewController.h"
#include "WQFadeTransitionAnimator.h"

#include <QWidget>

std::shared_ptr<UIViewControllerAnimatedTransitioning>
WQControllerTransitionAnimator::animatorWithTransitionOperation(int operation, UIViewController* from,
                                                                UIViewController* to) {
    switch (operation) {
    case 1:
    case 2:
        return std::make_shared<WQFadeTransitionAnimator>(from, to, operation == 1);
    case 3:
    case 4:
        return std::make_shared<WQSlideFromBottomTransitionAnimator>(from, to, operation == 3);
    default:
        return nullptr;
    }
}

WQSlideFromBottomTransitionAnimator::WQSlideFromBottomTransitionAnimator(UIViewController* from,
                                                                         UIViewController* to, bool isEnterIn)
    : m_isEnterIn(isEnterIn), m_from(from), m_to(to) {}

double WQSlideFromBottomTransitionAnimator::transitionDuration(UIViewControllerContextTransitioning*) const {
    return duration;
}

void WQSlideFromBottomTransitionAnimator::animateTransition(UIViewControllerContextTransitioning* context) {
    QWidget* container = context->containerView();
    UIViewController* to = context->toViewController();
    UIViewController* from = context->fromViewController();
    const QRect finalFrame = context->finalFrame(to);
    if (m_isEnterIn) {
        QWidget* toView = to->view();
        toView->setParent(container);
        // Starts one full height below its place: a final frame at y 0 with height 800 begins at y
        // 800.
        toView->setGeometry(finalFrame.translated(0, finalFrame.height()));
        toView->show();
        toView->raise();
        // The animation block captures locals by reference, so it must run before this method
        // returns; the completion runs later and holds the context by value.
        UIView::animate(
            duration, 0, UIViewAnimationCurve::EaseIn, [&] { UIView::setFrame(toView, finalFrame); },
            [context](bool) { context->completeTransition(true); });
        return;
    }
    QWidget* fromView = from->view();
    QWidget* toView = to->view();
    fromView->setGeometry(finalFrame);
    toView->setParent(container);
    toView->setGeometry(finalFrame);
    // Reparenting hides a QWidget, so it has to be shown again.
    toView->show();
    toView->lower();
    QPointer<QWidget> fromGuard(fromView);
    UIView::animate(
        duration, 0, UIViewAnimationCurve::EaseOut,
        [&] { UIView::setFrame(fromView, finalFrame.translated(0, finalFrame.height())); },
        [context, fromGuard, finalFrame](bool) {
            // The slide left this view one height too low; it goes back to its frame unless it was
            // deleted meanwhile.
            if (fromGuard) {
                fromGuard->setGeometry(finalFrame);
            }
            context->completeTransition(!context->transitionWasCancelled());
        });
}
