/*
 * Animates the way into and out of the media browser by flying copies of two views, such as a
 * thumbnail and the full picture, between their places. Both directions put the target page into
 * the container and hand over to animateCopies, which hides the real views, cross-fades and scales
 * the copies, then restores the real views and calls the direction's own finish step. Entering
 * also lays a dimmed snapshot of the old page beneath the new one and fades the new page in. Each
 * direction ends by reporting to the context whether the transition completed.
 */
#include "WQTranslationScaleTransitionAnimator.h"

#include "UIImageView.h"
#include "UINavigationController.h"
#include "UIView.h"
#include "UIViewController.h"
#include "UIViewControllerAnimatedTransition.h"

#include <cmath>

namespace {

QRect frameAround(QPointF centre, QSizeF size) {
    // Rounds outward to whole pixels, so a frame is never smaller than asked for: a 25 by 25 size
    // around (50, 50) spans 37.5 to 62.5 and becomes 26 by 26 from (37, 37).
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height())
        .toAlignedRect();
}

} // namespace

WQTranslationScaleTransitionAnimator::WQTranslationScaleTransitionAnimator(
    UIViewController* fromViewController, UIViewController* toViewController, bool isEnterIn)
    : m_isEnterIn(isEnterIn), m_fromViewController(fromViewController), m_toViewController(toViewController) {
}

double WQTranslationScaleTransitionAnimator::transitionDuration(UIViewControllerContextTransitioning*) const {
    // Leaving takes four fifths of the time that entering takes.
    return m_isEnterIn ? animationDurationWithZooming : animationDurationWithZooming * 0.8;
}

double WQTranslationScaleTransitionAnimator::fadeDurationForTransitionContext(
    UIViewControllerContextTransitioning* context) const {
    return transitionDuration(context) * animationDurationFadeRatio;
}

void WQTranslationScaleTransitionAnimator::animateTransition(UIViewControllerContextTransitioning* context) {
    if (m_isEnterIn) {
        animateScaleFadeInTransition(context);
    } else {
        animateScaleFadeOutTransition(context);
    }
}

QPointF WQTranslationScaleTransitionAnimator::centerPointForView(const QWidget* view,
                                                                 const QWidget* container) {
    if (!isInWindowOf(view, container)) {
        return QPointF(0, 0);
    }
    // Both points are taken through the shared window, so the view need not be inside the
    // container. A centre at (300, 200) in the window, with the container starting at (0, 50),
    // gives (300, 150).
    return QPointF(view->mapTo(container->window(), view->rect().center())) -
           QPointF(container->mapTo(container->window(), QPoint(0, 0)));
}

bool WQTranslationScaleTransitionAnimator::isInWindowOf(const QWidget* view, const QWidget* container) {
    // mapTo needs an ancestor common to both widgets. The same window provides one; for widgets in
    // different windows the coordinates would mean nothing to each other.
    return view && container && view->window() == container->window();
}

QWidget* WQTranslationScaleTransitionAnimator::newAnimationViewFromView(QWidget* view, QWidget* container) {
    if (!view) {
        return nullptr;
    }
    auto* copy = new UIImageView(container);
    // An image view's picture is copied with its content mode and corners, so it is drawn anew at
    // each size of the flight. Any other view is grabbed as it looks now, which is why this must
    // run before the real view is made transparent.
    if (auto* imageView = qobject_cast<UIImageView*>(view); imageView && !imageView->image().isNull()) {
        copy->setImage(imageView->image());
        copy->setContentMode(imageView->contentMode());
        copy->setCornerRadius(imageView->cornerRadius());
    } else {
        copy->setImage(view->grab().toImage());
    }
    copy->resize(view->size());
    // The copy lies above the page during the flight and must not catch the mouse.
    copy->setAttribute(Qt::WA_TransparentForMouseEvents);
    return copy;
}

double WQTranslationScaleTransitionAnimator::heightRatio(double startingHeight, double endingHeight) {
    // An ending height of zero, as when that end is missing, gives 1 and so no scaling. A start of
    // 100 and an end of 400 give 0.25.
    if (endingHeight <= 0 || !std::isfinite(startingHeight / endingHeight)) {
        return 1.0;
    }
    return startingHeight / endingHeight;
}

void WQTranslationScaleTransitionAnimator::animateCopies(UIViewControllerContextTransitioning* context,
                                                         QWidget* startingSource, QWidget* endingSource,
                                                         double seconds,
                                                         const std::function<void()>& extraAnimations,
                                                         const std::function<void(bool cancelled)>& finish) {
    QWidget* container = context->containerView();
    // A bubble whose chat left the window while the push or pop waited its turn is alive until
    // the next turn but has no place here: that end is left out and the other end fades in place.
    if (!isInWindowOf(startingSource, container)) {
        startingSource = nullptr;
    }
    if (!isInWindowOf(endingSource, container)) {
        endingSource = nullptr;
    }
    QPointer<QWidget> startingCopy = newAnimationViewFromView(startingSource, container);
    QPointer<QWidget> endingCopy = newAnimationViewFromView(endingSource, container);
    // If the starting view is missing, the flight begins and ends at the ending view's centre, so
    // that copy only fades in. With both missing, the point is (0, 0) and there is nothing to
    // move.
    QPointF startPoint = centerPointForView(startingSource ? startingSource : endingSource, container);
    // On entering, a recorded starting centre takes precedence over the view's present position.
    // It is in window coordinates and is mapped into the container.
    if (m_isEnterIn && startingSource && m_startingCenterInWindow) {
        startPoint = QPointF(container->mapFrom(container->window(), m_startingCenterInWindow->toPoint()));
    }
    const QPointF targetPoint = endingSource ? centerPointForView(endingSource, container) : startPoint;
    const QSizeF startingSize = startingCopy ? QSizeF(startingCopy->size()) : QSizeF(0, 0);
    const QSizeF endingSize = endingCopy ? QSizeF(endingCopy->size()) : QSizeF(0, 0);
    // k brings the ending copy to the starting copy's height. From a thumbnail 100 high to a
    // picture 400 high, k is 0.25: the picture's copy starts 100 high and grows to 400, while the
    // thumbnail's copy grows by 1 / k = 4 to the same height.
    const double k = startingCopy ? heightRatio(startingSize.height(), endingSize.height()) : 1.0;
    if (startingCopy) {
        startingCopy->setGeometry(frameAround(startPoint, startingSize));
        startingCopy->show();
        startingCopy->raise();
    }
    if (endingCopy) {
        endingCopy->setGeometry(frameAround(startPoint, endingSize * k));
        UIView::applyAlpha(endingCopy, 0);
        endingCopy->show();
        endingCopy->raise();
    }
    // From here only the copies are seen. The guards allow for either real view being destroyed
    // during the flight.
    QPointer<QWidget> startingReal(startingSource);
    QPointer<QWidget> endingReal(endingSource);
    if (startingReal) {
        UIView::applyAlpha(startingReal, 0);
    }
    if (endingReal) {
        UIView::applyAlpha(endingReal, 0);
    }

    const double fadeIn = seconds * animationDurationEndingViewFadeInRatio;
    const double fadeOut = seconds * animationDurationStartingViewFadeOutRatio;
    // The two fades run one after the other: the starting copy begins to fade only once the ending
    // copy is fully opaque, so the page does not show through between them.
    UIView::animate(
        fadeIn, 0, UIViewAnimationCurve::EaseInOut,
        [endingCopy] {
            if (endingCopy) {
                UIView::setAlpha(endingCopy, 1);
            }
        },
        [startingCopy, fadeOut](bool) {
            UIView::animate(
                fadeOut, 0, UIViewAnimationCurve::EaseInOut,
                [startingCopy] {
                    if (startingCopy) {
                        UIView::setAlpha(startingCopy, 0);
                    }
                },
                [startingCopy](bool) { delete startingCopy.data(); });
        });
    // A starting view of zero height makes k zero, and the check avoids dividing by it.
    const double inverse = k > 0 ? 1.0 / k : 1.0;
    // The animations block captures by reference and so must run within this call. The completion
    // runs later and therefore holds its values by copy.
    UIView::animateWithSpring(
        seconds, 0, zoomingAnimationSpringDamping, 0,
        [&] {
            if (endingCopy) {
                UIView::setFrame(endingCopy, frameAround(targetPoint, endingSize));
            }
            if (startingCopy) {
                UIView::setFrame(startingCopy, frameAround(targetPoint, startingSize * inverse));
            }
            if (extraAnimations) {
                extraAnimations();
            }
        },
        [context, endingCopy, startingReal, endingReal, finish](bool) {
            // The ending copy goes and the real views return in the same step, so the picture does
            // not flicker at the end.
            delete endingCopy.data();
            if (endingReal) {
                UIView::applyAlpha(endingReal, 1);
            }
            if (startingReal) {
                UIView::applyAlpha(startingReal, 1);
            }
            finish(context->transitionWasCancelled());
        });
}

void WQTranslationScaleTransitionAnimator::animateScaleFadeInTransition(
    UIViewControllerContextTransitioning* context) {
    UIViewController* from = context->fromViewController();
    UIViewController* to = context->toViewController();
    QWidget* container = context->containerView();
    QWidget* toView = to->view();
    const double seconds = transitionDuration(context);

    // A snapshot already stored on the page being left is used as it is. Otherwise one is taken
    // now and stored there, to be cleared when a return to that page completes.
    QWidget* snapshot = wq_snapshot(from);
    if (!snapshot) {
        snapshot = UIView::snapshotView(from->view());
        wq_setSnapshot(from, snapshot);
    }
    snapshot->setParent(container);
    // A picture of the whole navigation view lines up with that view, its bar included.
    UINavigationController* navigation = from->navigationController();
    if (navigation && navigation->isViewLoaded() && snapshot->size() == navigation->view()->size() &&
        navigation->view()->isAncestorOf(container)) {
        // With the container starting 44 pixels below the top of the navigation view, the snapshot
        // is placed at y -44, so its bar covers the real one. mapFrom needs the navigation view to
        // be an ancestor, hence the check above.
        snapshot->setGeometry(QRect(container->mapFrom(navigation->view(), QPoint(0, 0)), snapshot->size()));
    } else {
        snapshot->setGeometry(from->view()->geometry());
    }
    // As a child of the snapshot, the dimming layer lies over it but under the new page, and it
    // would be destroyed with it.
    auto* dim = new QWidget(snapshot);
    dim->setAttribute(Qt::WA_TransparentForMouseEvents);
    UIView::setBackgroundColor(dim, QColor::fromRgbF(0, 0, 0, 0.2f));
    dim->setGeometry(snapshot->rect());
    UIView::applyAlpha(dim, 0);
    dim->show();
    snapshot->show();
    snapshot->raise();
    // Changing a widget's parent hides it, so it is done only when needed and show() follows.
    if (toView->parentWidget() != container) {
        toView->setParent(container);
    }
    toView->setGeometry(context->finalFrame(to));
    UIView::applyAlpha(toView, 0);
    toView->show();
    // Raised after the snapshot and before the copies, which gives the order snapshot, page,
    // flying copies from bottom to top.
    toView->raise();
    // The page lays out its picture once its view is shown at its size.
    UIView::layoutIfNeeded(toView);

    QPointer<QWidget> toGuard(toView);
    UIView::animate(fadeDurationForTransitionContext(context), [toView] { UIView::setAlpha(toView, 1); });

    QPointer<QWidget> snapshotGuard(snapshot);
    QPointer<QWidget> dimGuard(dim);
    QPointer<UIViewController> fromGuard(from);
    animateCopies(
        context, m_startingView, m_endingView, seconds,
        [dim, toView] {
            UIView::setAlpha(dim, 1);
            UIView::setAlpha(toView, 1);
        },
        [context, snapshotGuard, dimGuard, fromGuard, toGuard](bool cancelled) {
            if (toGuard) {
                UIView::applyAlpha(toGuard, 1);
            }
            if (fromGuard && fromGuard->isViewLoaded()) {
                fromGuard->view()->show();
            }
            delete dimGuard.data();
            if (snapshotGuard) {
                // The page left behind still refers to the snapshot, so it is taken out of the
                // container, which would otherwise delete it along with its other children.
                snapshotGuard->hide();
                snapshotGuard->setParent(nullptr);
            }
            context->completeTransition(!cancelled);
        });
}

void WQTranslationScaleTransitionAnimator::animateScaleFadeOutTransition(
    UIViewControllerContextTransitioning* context) {
    UIViewController* from = context->fromViewController();
    UIViewController* to = context->toViewController();
    QWidget* container = context->containerView();
    QWidget* toView = to->view();
    if (toView->parentWidget() != container) {
        toView->setParent(container);
    }
    toView->setGeometry(context->finalFrame(to));
    toView->show();
    // The page returned to is put on top at full opacity from the start; the copies are raised
    // later and fly above it.
    toView->raise();
    // The layout is settled before animateCopies measures the view the picture flies back to, or
    // the flight would aim at an old position.
    UIView::layoutIfNeeded(toView);
    QPointer<UIViewController> fromGuard(from);
    QPointer<UIViewController> toGuard(to);
    // The roles are swapped for the way out: the flight starts at the browser's view and ends at
    // the one it was opened from. No extra animations are needed.
    animateCopies(context, m_endingView, m_startingView, transitionDuration(context), {},
                  [context, fromGuard, toGuard](bool cancelled) {
                      if (toGuard && toGuard->isViewLoaded()) {
                          toGuard->view()->show();
                      }
                      // A cancelled return keeps the browser's page in view and leaves the
                      // snapshot stored. Only a completed one drops it, so the next entry takes a
                      // fresh picture unless another has been stored by then.
                      if (cancelled) {
                          if (fromGuard && fromGuard->isViewLoaded()) {
                              fromGuard->view()->show();
                          }
                      } else if (toGuard) {
                          wq_setSnapshot(toGuard, nullptr);
                      }
                      context->completeTransition(!cancelled);
                  });
}
