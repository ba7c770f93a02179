#pragma once

#include "UIViewControllerTransitioning.h"

#include <memory>

class UINavigationController;
class UIViewController;

// Optional hooks of a navigation controller's delegate; every operation has an empty default.
class UINavigationControllerDelegate {
public:
    virtual ~UINavigationControllerDelegate() = default;
    virtual void willShowViewController(UINavigationController* navigationController,
                                        UIViewController* controller, bool animated) {
        (void)navigationController, (void)controller, (void)animated;
    }
    virtual void didShowViewController(UINavigationController* navigationController,
                                       UIViewController* controller, bool animated) {
        (void)navigationController, (void)controller, (void)animated;
    }
    // A custom animator for an animated push or pop; null keeps the standard slide.
    virtual std::shared_ptr<UIViewControllerAnimatedTransitioning>
    animationControllerForOperation(UINavigationController* navigationController,
                                    UINavigationControllerOperation operation, UIViewController* from,
                                    UIViewController* to) {
        (void)navigationController, (void)operation, (void)from, (void)to;
        return nullptr;
    }
    // An interaction controller that drives the animator by hand; null runs it on its own.
    virtual std::shared_ptr<UIViewControllerInteractiveTransitioning>
    interactionControllerForAnimationController(
        UINavigationController* navigationController,
        const std::shared_ptr<UIViewControllerAnimatedTransitioning>& animator) {
        (void)navigationController, (void)animator;
        return nullptr;
    }
};
