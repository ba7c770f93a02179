#pragma once

#include "UIViewControllerTransitioning.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class UIViewController;

// The browser's zoom: on a push the chat bubble's picture (starting view) grows into the page's
// picture (ending view) while the chat behind darkens; on a pop the page's picture shrinks back
// onto the bubble. Moving copies carry the pictures; the real views are hidden meanwhile.
class WQTranslationScaleTransitionAnimator : public UIViewControllerAnimatedTransitioning {
public:
    WQTranslationScaleTransitionAnimator(UIViewController* fromViewController,
                                         UIViewController* toViewController, bool isEnterIn);

    [[nodiscard]] double transitionDuration(UIViewControllerContextTransitioning* context) const override;
    void animateTransition(UIViewControllerContextTransitioning* context) override;

    [[nodiscard]] bool isEnterIn() const { return m_isEnterIn; }
    void setStartingView(QWidget* view) { m_startingView = view; }
    [[nodiscard]] QWidget* startingView() const { return m_startingView; }
    void setEndingView(QWidget* view) { m_endingView = view; }
    [[nodiscard]] QWidget* endingView() const { return m_endingView; }
    // Where the starting view was in its window before the push began: the navigation bar may
    // hide before the animation starts, moving the chat under its own snapshot.
    void setStartingCenterInWindow(std::optional<QPointF> centre) { m_startingCenterInWindow = centre; }
    [[nodiscard]] double
    fadeDurationForTransitionContext(UIViewControllerContextTransitioning* context) const;

    // The view's centre in the container; the origin for a view not in the container's window.
    [[nodiscard]] static QPointF centerPointForView(const QWidget* view, const QWidget* container);
    // Whether the view can be placed in the container: alive and in the same window.
    [[nodiscard]] static bool isInWindowOf(const QWidget* view, const QWidget* container);
    // A moving copy of the view (a picture of it), parented to container; null for no view.
    [[nodiscard]] static QWidget* newAnimationViewFromView(QWidget* view, QWidget* container);
    // The scale from the ending copy to the starting one; 1 when a height is zero, so a view not
    // yet sized never gives an infinite or undefined scale.
    [[nodiscard]] static double heightRatio(double startingHeight, double endingHeight);

    double animationDurationWithZooming = 0.4;
    double animationDurationFadeRatio = 4.0 / 9.0;
    double animationDurationEndingViewFadeInRatio = 0.1;
    double animationDurationStartingViewFadeOutRatio = 0.05;
    double zoomingAnimationSpringDamping = 0.8;
    double duration = 0.45;

private:
    void animateScaleFadeInTransition(UIViewControllerContextTransitioning* context);
    void animateScaleFadeOutTransition(UIViewControllerContextTransitioning* context);
    // Both directions: copies from startingSource at startPoint move to endingSource's place.
    void animateCopies(UIViewControllerContextTransitioning* context, QWidget* startingSource,
                       QWidget* endingSource, double seconds, const std::function<void()>& extraAnimations,
                       const std::function<void(bool cancelled)>& finish);

    bool m_isEnterIn;
    QPointer<UIViewController> m_fromViewController;
    QPointer<UIViewController> m_toViewController;
    QPointer<QWidget> m_startingView;
    QPointer<QWidget> m_endingView;
    std::optional<QPointF> m_startingCenterInWindow;
};
