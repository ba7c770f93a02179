#pragma once

#include "UINavigationControllerDelegate.h"
#include "UIViewController.h"

#include <QPointer>

// The shared navigation delegate that asks the controllers themselves for their animators:
// the incoming one for a push, the outgoing one otherwise. While it is a navigation controller's
// delegate, a push switches touches off on that controller's view until the new screen shows.
class WQNavigationControllerDelegate : public UINavigationControllerDelegate {
public:
    static WQNavigationControllerDelegate* defaultDelegate();

    void didShowViewController(UINavigationController* navigationController, UIViewController* controller,
                               bool animated) override;
    std::shared_ptr<UIViewControllerAnimatedTransitioning>
    animationControllerForOperation(UINavigationController* navigationController,
                                    UINavigationControllerOperation operation, UIViewController* from,
                                    UIViewController* to) override;
    // The transition that the outgoing controller's interaction driver runs, while one does.
    std::shared_ptr<UIViewControllerInteractiveTransitioning> interactionControllerForAnimationController(
        UINavigationController* navigationController,
        const std::shared_ptr<UIViewControllerAnimatedTransitioning>& animator) override;

private:
    WQNavigationControllerDelegate() = default;

    // The outgoing screen of the transition being set up (asked for its animator just before).
    QPointer<UIViewController> m_outgoing;
};
