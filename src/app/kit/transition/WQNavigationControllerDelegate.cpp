/*
 * Chooses, for each push or pop, which animator runs and whether a swipe drives it. The animator
 * query notes the outgoing controller in m_outgoing and the interaction query reads it back, so
 * the first must run before the second. Showing a controller gives back the touches that the
 * willPush hook took away.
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
    // The static initializer runs once, so the hooks are in place before any caller holds the
    // delegate. If they were installed directly beforehand, their own once flag makes this call do
    // nothing.
    static auto* shared = [] {
        installAnimatedTransitionHooks();
        return new WQNavigationControllerDelegate;
    }();
    return shared;
}

void WQNavigationControllerDelegate::didShowViewController(UINavigationController* navigationController,
                                                           UIViewController*, bool) {
    navigationController->view()->setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

std::shared_ptr<UIViewControllerAnimatedTransitioning>
WQNavigationControllerDelegate::animationControllerForOperation(UINavigationController*,
                                                                UINavigationControllerOperation operation,
                                                                UIViewController* from,
                                                                UIViewController* to) {
    // Noted even when the answer is null, because the interaction query is not told which
    // controllers take part.
    m_outgoing = from;
    UIViewController* asked = operation == UINavigationControllerOperation::Push ? to : from;
    if (auto* custom = dynamic_cast<WQNavigationController*>(asked)) {
        return custom->animationTransitionOperation(operation, from, to);
    }
    return nullptr;
}

std::shared_ptr<UIViewControllerInteractiveTransitioning>
WQNavigationControllerDelegate::interactionControllerForAnimationController(
    UINavigationController*, const std::shared_ptr<UIViewControllerAnimatedTransitioning>&) {
    // A transition that the outgoing screen's own swipe driver started follows its progress.
    const auto driver = presentionInteractionController(m_outgoing);
    if (driver && driver->interactionInProgress()) {
        return driver->interactiveTransition();
    }
    return nullptr;
}
