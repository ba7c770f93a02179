/*
 * Animates entering and leaving a screen with still pictures that stand in for the real views,
 * under a dark mask on the lower one. Entering slides the new view in from the right while the old
 * screen's picture moves half a width left and darkens; leaving moves two pictures the opposite
 * way. Pictures are kept with their controllers through wq_snapshot, are borrowed for the
 * container and are taken out again at the end. Both completions finish with completeTransition,
 * so the context has to live until then.
 */
#include "WQFadeTransitionAnimator.h"

#include "UINavigationController.h"
#include "UIView.h"
#include "UIViewController.h"
#include "UIViewControllerAnimatedTransition.h"

#include <QWidget>

namespace {

// Reuses the picture already stored for the controller and otherwise takes one of its view. The
// stored one belongs to the controller's state, so callers must not delete it.
QWidget* snapshotOf(UIViewController* controller) {
    QWidget* snapshot = wq_snapshot(controller);
    if (!snapshot) {
        snapshot = UIView::snapshotView(controller->view());
        wq_setSnapshot(controller, snapshot);
    }
    return snapshot;
}

// Where a snapshot sits over a controller whose view has the given frame: a picture of the whole
// navigation view lines up with that view (its bar above the container), any other with the
// controller's own view.
QRect snapshotFrame(QWidget* container, QWidget* snapshot, UIViewController* controller,
                    const QRect& viewFrame) {
    UINavigationController* navigation = controller->navigationController();
    // A picture of the whole navigation view is recognised by its size alone. The ancestor check
    // is needed because mapFrom works only from a parent of the container.
    if (navigation && navigation->isViewLoaded() && snapshot->size() == navigation->view()->size() &&
        navigation->view()->isAncestorOf(container)) {
        // With the container 64 below the top of the navigation view, that view's origin maps to y
        // -64, so the picture starts 64 above the container.
        return QRect(container->mapFrom(navigation->view(), QPoint(0, 0)), snapshot->size())
            .translated(viewFrame.x(), 0);
    }
    return viewFrame;
}

// The parent must already have its final size, since the mask copies its rect once. The alpha
// argument fades the whole mask on top of its fixed colour, so 1.0 gives a darkness of kMaskAlpha
// and 0.0 none.
QWidget* makeMask(QWidget* parent, double alpha) {
    auto* mask = new QWidget(parent);
    mask->setAttribute(Qt::WA_TransparentForMouseEvents);
    UIView::setBackgroundColor(mask, QColor::fromRgbF(0, 0, 0, float(WQFadeTransitionAnimator::kMaskAlpha)));
    mask->setGeometry(parent->rect());
    UIView::applyAlpha(mask, alpha);
    mask->show();
    return mask;
}

// Takes a snapshot out of the container; it stays with its controller.
void takeOut(QWidget* snapshot) {
    if (snapshot) {
        snapshot->hide();
        // Without this the container would delete the picture along with its other children,
        // though the controller's state still holds it.
        snapshot->setParent(nullptr);
    }
}

} // namespace

WQFadeTransitionAnimator::WQFadeTransitionAnimator(UIViewController* fromViewController,
                                                   UIViewController* toViewController, bool isEnterIn)
    : m_isEnterIn(isEnterIn), m_fromViewController(fromViewController), m_toViewController(toViewController) {
}

double WQFadeTransitionAnimator::transitionDuration(UIViewControllerContextTransitioning*) const {
    return m_duration;
}

void WQFadeTransitionAnimator::animateTransition(UIViewControllerContextTransitioning* context) {
    if (m_isEnterIn) {
        animateFadeTransition(context);
    } else {
        animateFadeReverseTransition(context);
    }
}

void WQFadeTransitionAnimator::animateFadeTransition(UIViewControllerContextTransitioning* context) {
    UIViewController* from = context->fromViewController();
    UIViewController* to = context->toViewController();
    QWidget* container = context->containerView();
    QWidget* fromView = from->view();
    QWidget* toView = to->view();
    const QRect finalFrame = context->finalFrame(to);
    const QRect fromFrame = fromView->geometry();
    QWidget* snapshot = snapshotOf(from);
    const QRect snapshotStart = snapshotFrame(container, snapshot, from, fromFrame);
    // Sized before makeMask, which covers the rect the picture has at that moment.
    snapshot->setGeometry(snapshotStart);
    QWidget* mask = makeMask(snapshot, 0.0);

    // The picture replaces the real view from here on, so it was obtained before the view is
    // hidden.
    fromView->hide();
    toView->setGeometry(finalFrame.translated(finalFrame.width(), 0));
    UIView::addSubview(container, snapshot);
    UIView::addSubview(container, toView);

    // Any of these widgets may be destroyed while the animation runs; the completion then skips
    // it.
    QPointer<QWidget> fromGuard(fromView);
    QPointer<QWidget> snapshotGuard(snapshot);
    QPointer<QWidget> maskGuard(mask);
    // The first block captures locals by reference, so it has to run before this method returns.
    // At a width of 375 the picture moves from 0 to -187 and the new view from 375 to 0.
    UIView::animate(
        m_duration, 0, UIViewAnimationCurve::EaseOut,
        [&] {
            UIView::setAlpha(mask, 1.0);
            UIView::setFrame(snapshot, snapshotStart.translated(-fromFrame.width() / 2, 0));
            UIView::setFrame(toView, finalFrame);
        },
        [context, fromGuard, snapshotGuard, maskGuard](bool) {
            // Hidden only for the animation; without this the view would still be hidden when its
            // controller comes back.
            if (fromGuard) {
                fromGuard->show();
            }
            // The mask is a child of the picture, which is kept for the way back, so it would
            // darken it there too.
            delete maskGuard.data();
            takeOut(snapshotGuard);
            // Entering reports success in every case; only leaving looks at cancellation.
            context->completeTransition(true);
        });
}

void WQFadeTransitionAnimator::animateFadeReverseTransition(UIViewControllerContextTransitioning* context) {
    UIViewController* from = context->fromViewController();
    UIViewController* to = context->toViewController();
    QWidget* container = context->containerView();
    QWidget* fromView = from->view();
    QWidget* toView = to->view();
    // Falls back to the view's present geometry when the context gives no valid start frame.
    const QRect fromFrame =
        context->initialFrame(from).isValid() ? context->initialFrame(from) : fromView->geometry();
    const QRect toFrame = context->finalFrame(to);
    QWidget* fromSnapshot = snapshotOf(from);
    QWidget* toSnapshot = snapshotOf(to);

    const QRect fromStart = snapshotFrame(container, fromSnapshot, from, fromFrame);
    const QRect toEnd = snapshotFrame(container, toSnapshot, to, toFrame);
    fromSnapshot->setGeometry(fromStart);
    // Starts half a width to the left with the mask at full strength, the position and shade in
    // which entering leaves such a picture: -187 at a width of 375.
    toSnapshot->setGeometry(toEnd.translated(-toFrame.width() / 2, 0));
    QWidget* mask = makeMask(toSnapshot, 1.0);
    fromView->hide();
    toView->hide();
    UIView::addSubview(container, toView);
    // Keeps the real view out of sight after it has been added, as its picture stands in for it
    // until the completion.
    toView->hide();
    UIView::addSubview(container, toSnapshot);
    UIView::addSubview(container, fromSnapshot);
    // Goes to the bottom of the container, so the leaving picture slides away above it.
    toSnapshot->lower();

    QPointer<UIViewController> fromGuard(from);
    QPointer<UIViewController> toGuard(to);
    QPointer<QWidget> fromSnapshotGuard(fromSnapshot);
    QPointer<QWidget> toSnapshotGuard(toSnapshot);
    QPointer<QWidget> maskGuard(mask);
    const QRect fromEnd = fromStart.translated(toFrame.width(), 0);
    UIView::animate(
        m_duration, 0, UIViewAnimationCurve::Linear,
        [&] {
            UIView::setAlpha(mask, 0.0);
            UIView::setFrame(toSnapshot, toEnd);
            UIView::setFrame(fromSnapshot, fromEnd);
        },
        [context, fromGuard, toGuard, fromSnapshotGuard, toSnapshotGuard, maskGuard, fromFrame, toEnd,
         fromEnd](bool) {
            if (toSnapshotGuard) {
                toSnapshotGuard->setGeometry(toEnd);
            }
            if (fromSnapshotGuard) {
                fromSnapshotGuard->setGeometry(fromEnd);
            }
            // The context decides whether the way back was cancelled; the flag passed to this
            // block is ignored.
            const bool cancelled = context->transitionWasCancelled();
            if (fromGuard) {
                // The frame is restored in both cases, but the view is shown again only after a
                // cancel, when its controller stays on screen.
                fromGuard->view()->setGeometry(fromFrame);
                if (cancelled) {
                    fromGuard->view()->show();
                }
            }
            if (toGuard) {
                toGuard->view()->show();
            }
            // After a cancel the destination's picture is used again, and a mask left in it would
            // add to the next one.
            delete maskGuard.data();
            takeOut(fromSnapshotGuard);
            // Comes before the picture is dropped below; after a cancel it stays stored for the
            // next attempt.
            takeOut(toSnapshotGuard);
            if (!cancelled && toGuard) {
                wq_setSnapshot(toGuard, nullptr); // its next push takes a fresh picture
            }
            context->completeTransition(!cancelled);
        });
}
