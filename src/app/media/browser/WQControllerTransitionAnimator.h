#pragma once

#include "UIViewControllerTransitioning.h"

#include <QPointer>

#include <memory>

class UIViewController;

// The plain animators by operation: 1 push and 2 pop slide on snapshots, 3 present and
// 4 dismiss slide up from and down to the bottom edge; any other value has none.
class WQControllerTransitionAnimator {
public:
    [[nodiscard]] static std::shared_ptr<UIViewControllerAnimatedTransitioning>
    animatorWithTransitionOperation(int operation, UIViewController* from, UIViewController* to);
};

class WQSlideFromBottomTransitionAnimator : public UIViewControllerAnimatedTransitioning {
public:
    WQSlideFromBottomTransitionAnimator(UIViewController* from, UIViewController* to, bool isEnterIn);
    [[nodiscard]] double transitionDuration(UIViewControllerContextTransitioning* context) const override;
    void animateTransition(UIViewControllerContextTransitioning* context) override;

    double duration = 0.25;

private:
    bool m_isEnterIn;
    QPointer<UIViewController> m_from;
    QPointer<UIViewController> m_to;
};
