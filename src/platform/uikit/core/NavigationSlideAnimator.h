#pragma once

#include "UIViewControllerTransitioning.h"

// The standard push and pop of a navigation stack: the incoming screen slides in from the
// right over the outgoing one, which moves a third of the way left (and back for a pop).
class NavigationSlideAnimator : public UIViewControllerAnimatedTransitioning {
public:
    explicit NavigationSlideAnimator(UINavigationControllerOperation operation) : m_operation(operation) {}
    [[nodiscard]] double transitionDuration(UIViewControllerContextTransitioning* context) const override;
    void animateTransition(UIViewControllerContextTransitioning* context) override;
    static constexpr double kDuration = 0.35;

private:
    UINavigationControllerOperation m_operation;
};
