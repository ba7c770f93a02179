#pragma once

#include <QRect>

#include <memory>

class QWidget;
class UIViewController;
class UIViewControllerAnimatedTransitioning;

enum class UINavigationControllerOperation { None, Push, Pop };

// What an animator gets to work with during one transition between two controllers.
class UIViewControllerContextTransitioning {
public:
    virtual ~UIViewControllerContextTransitioning() = default;
    [[nodiscard]] virtual QWidget* containerView() const = 0;
    [[nodiscard]] virtual UIViewController* fromViewController() const = 0;
    [[nodiscard]] virtual UIViewController* toViewController() const = 0;
    [[nodiscard]] virtual QRect initialFrame(UIViewController* controller) const = 0;
    [[nodiscard]] virtual QRect finalFrame(UIViewController* controller) const = 0;
    [[nodiscard]] virtual bool isAnimated() const = 0;
    [[nodiscard]] virtual bool isInteractive() const = 0;
    [[nodiscard]] virtual bool transitionWasCancelled() const = 0;
    // The animator calls this exactly once, when its animation is over.
    virtual void completeTransition(bool didComplete) = 0;

    // For interaction controllers: the animator of this transition and the cancel mark.
    [[nodiscard]] virtual std::shared_ptr<UIViewControllerAnimatedTransitioning>
    animationController() const = 0;
    virtual void setTransitionWasCancelled(bool cancelled) = 0;
};

class UIViewControllerAnimatedTransitioning {
public:
    virtual ~UIViewControllerAnimatedTransitioning() = default;
    [[nodiscard]] virtual double transitionDuration(UIViewControllerContextTransitioning* context) const = 0;
    virtual void animateTransition(UIViewControllerContextTransitioning* context) = 0;
    virtual void animationEnded(bool transitionCompleted) { (void)transitionCompleted; }
};

class UIViewControllerInteractiveTransitioning {
public:
    virtual ~UIViewControllerInteractiveTransitioning() = default;
    virtual void startInteractiveTransition(UIViewControllerContextTransitioning* context) = 0;
};
