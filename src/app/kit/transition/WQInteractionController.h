#pragma once

#include <memory>

class UIPercentDrivenInteractiveTransition;
class UIViewController;

// A driver of an interactive transition, kept per controller.
class WQInteractionController {
public:
    virtual ~WQInteractionController() = default;
    [[nodiscard]] virtual UIViewController* viewController() const = 0;
    // The transition a running gesture drives; null between gestures.
    [[nodiscard]] virtual std::shared_ptr<UIPercentDrivenInteractiveTransition>
    interactiveTransition() const = 0;
    [[nodiscard]] virtual bool interactionInProgress() const = 0;
};
