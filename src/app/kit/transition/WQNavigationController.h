#pragma once

#include "UIViewControllerTransitioning.h"

#include <memory>

class UIViewController;

// A controller that wants its own push or pop animation implements this next to
// UIViewController; controllers without it get the standard animation.
class WQNavigationController {
public:
    virtual ~WQNavigationController() = default;
    // The animator for the operation from `from` to `to`, or null for the standard one.
    virtual std::shared_ptr<UIViewControllerAnimatedTransitioning>
    animationTransitionOperation(UINavigationControllerOperation operation, UIViewController* from,
                                 UIViewController* to) = 0;
};
