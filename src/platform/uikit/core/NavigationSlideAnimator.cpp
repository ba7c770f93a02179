/*
 * Places two screens side by side in a container and slides them to their end frames. The
 * operation given at construction picks the direction; the context supplies the frames and is told
 * the outcome when the animation ends.
 */
#include "NavigationSlideAnimator.h"

#include "UIView.h"
#include "UIViewController.h"

#include <QPointer>
#include <QWidget>

double NavigationSlideAnimator::transitionDuration(UIViewControllerContextTransitioning*) const {
    return kDuration;
}

void NavigationSlideAnimator::animateTransition(UIViewControllerContextTransitioning* context) {
    QWidget* container = context->containerView();
    UIViewController* from = context->fromViewController();
    UIViewController* to = context->toViewController();
    QWidget* fromView = from->view();
    QWidget* toView = to->view();
    const QRect fromStart = context->initialFrame(from);
    const QRect toEnd = context->finalFrame(to);
    const int width = container->width();
    const bool push = m_operation != UINavigationControllerOperation::Pop;
    // For a 300 wide container the shift is 100: a push takes the old view to -100, a pop starts
    // the returning one there.
    const int parallax = width / 3;

    UIView::addSubview(container, toView);
    if (push) {
        toView->setGeometry(toEnd.translated(width, 0));
    } else {
        toView->setGeometry(toEnd.translated(-parallax, 0));
        // In a pop the leaving view must lie on top, because it uncovers the other as it moves
        // right.
        fromView->raise();
    }
    fromView->setGeometry(fromStart);
    const auto curve =
        context->isInteractive() ? UIViewAnimationCurve::Linear : UIViewAnimationCurve::EaseOut;
    QPointer<QWidget> fromGuard(fromView);
    UIView::animate(
        transitionDuration(context), 0.0, curve,
        [&] {
            UIView::setFrame(toView, toEnd);
            UIView::setFrame(fromView,
                             push ? fromStart.translated(-parallax, 0) : fromStart.translated(width, 0));
        },
        [context, fromGuard, fromStart](bool) {
            // Undoes the slide offset, so the view is not left shifted once the transition is
            // over. The guard covers a view deleted meanwhile.
            if (fromGuard) {
                fromGuard->setGeometry(fromStart);
            }
            context->completeTransition(!context->transitionWasCancelled());
        });
}
