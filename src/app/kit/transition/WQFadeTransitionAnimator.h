#pragma once

#include "UIViewControllerTransitioning.h"

#include <QPointer>

class UIViewController;

// Push and pop on snapshots: on a push the covered screen's snapshot slides half a width left
// under a darkening mask while the new screen slides in; a pop plays it back. A controller with
// no snapshot gets one of its own view at the start.
class WQFadeTransitionAnimator : public UIViewControllerAnimatedTransitioning {
public:
    WQFadeTransitionAnimator(UIViewController* fromViewController, UIViewController* toViewController,
                             bool isEnterIn);

    [[nodiscard]] double transitionDuration(UIViewControllerContextTransitioning* context) const override;
    void animateTransition(UIViewControllerContextTransitioning* context) override;

    [[nodiscard]] double duration() const { return m_duration; }
    void setDuration(double duration) { m_duration = duration; }
    [[nodiscard]] UIViewController* fromViewController() const { return m_fromViewController; }
    [[nodiscard]] UIViewController* toViewController() const { return m_toViewController; }
    [[nodiscard]] bool isEnterIn() const { return m_isEnterIn; }

    // The mask's black at this alpha, fully shown.
    static constexpr double kMaskAlpha = 0.2;

private:
    void animateFadeTransition(UIViewControllerContextTransitioning* context);
    void animateFadeReverseTransition(UIViewControllerContextTransitioning* context);

    bool m_isEnterIn;
    double m_duration = 0.25;
    QPointer<UIViewController> m_fromViewController;
    QPointer<UIViewController> m_toViewController;
};
