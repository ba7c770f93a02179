/*
 * Answers a navigation controller's questions about a transition by asking the screens that take
 * part. The animation comes from the screen that enters or leaves, the interactive part from the
 * swipe driver of the top screen, and either answer may be null. Once a screen is shown, the
 * controller's view takes mouse input again.
 */
#include "WQNavigationControllerDelegate.h"

#include "UINavigationController.h"
#include "UIPercentDrivenInteractiveTransition.h"
#include "UIViewControllerAnimatedTransition.h"
#include "WQInteractionController.h"
#include "WQNavigationController.h"
#include "WQTransitionHooks.h"

#include <QWidget>

WQNavigationControllerDelegate* WQNavigationControllerDelegate::defaultDelegate() {
    // The initialiser runs once, so the hooks are installed once and before anyone holds the
    // delegate, which then lives as long as the process.
    static auto* shared = [] {
        installAnimatedTransitionHooks();
        return new WQNavigationControllerDelegate;
    }();
    return shared;
}

void WQNavigationControllerDelegate::didShowViewController(UINavigationController* navigationController,
                                                           UIViewController*, bool) {
    // While this attribute is set, mouse events pass by the view and its children; clearing it
    // when it is not set changes nothing.
    navigationController->view()->setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

std::shared_ptr<UIViewControllerAnimatedTransitioning>
WQNavigationControllerDelegate::animationControllerForOperation(UINavigationController*,
                                                                UINavigationControllerOperation operation,
                                                                UIViewController* from,
                                                                UIViewController* to) {
    // A push is decided by the incoming screen and any other operation by the outgoing one, so a
    // screen governs both its arrival and its departure.
    UIViewController* asked = operation == UINavigationControllerOperation::Push ? to : from;
    // The cast gives null for a null screen as well as for one of another class, and both end in
    // the null answer below.
    if (auto* custom = dynamic_cast<WQNavigationController*>(asked)) {
        return custom->animationTransitionOperation(operation, from, to);
    }
    return nullptr;
}

std::shared_ptr<UIViewControllerInteractiveTransitioning>
WQNavigationControllerDelegate::interactionControllerForAnimationController(
    UINavigationController* navigationController,
    const std::shared_ptr<UIViewControllerAnimatedTransitioning>&) {
    // A pop driven by the top screen's own swipe driver follows that driver's progress.
    UIViewController* top = navigationController->topViewController();
    const auto driver = presentionInteractionController(top);
    // A driver with no swipe under way is passed over, so a pop started in another way does not
    // wait for its progress.
    if (driver && driver->interactionInProgress()) {
        return driver->interactiveTransition();
    }
    return nullptr;
}
