/*
 * Declares the object through which an animator learns what to animate and says when it is done.
 * The container supplies the controllers, animator and callback at construction and the frames
 * through setFrames(); the animator reads them and finishes with completeTransition(). If the
 * container goes first, orphan() drops the callback and lets the context own itself until that
 * call.
 */
#pragma once

#include "UIViewControllerTransitioning.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

// The context a container hands to an animator; completeTransition() reports back to the
// container exactly once.
class TransitionContext : public UIViewControllerContextTransitioning {
public:
    using Completion = std::function<void(bool didComplete)>;

    TransitionContext(QWidget* container, UIViewController* from, UIViewController* to,
                      std::shared_ptr<UIViewControllerAnimatedTransitioning> animator, bool animated,
                      bool interactive, Completion completion);

    // Stores both rectangles under the controller; a second call for the same one replaces them.
    void setFrames(UIViewController* controller, const QRect& initial, const QRect& final);

    [[nodiscard]] QWidget* containerView() const override { return m_container; }
    [[nodiscard]] UIViewController* fromViewController() const override { return m_from; }
    [[nodiscard]] UIViewController* toViewController() const override { return m_to; }
    [[nodiscard]] QRect initialFrame(UIViewController* controller) const override;
    [[nodiscard]] QRect finalFrame(UIViewController* controller) const override;
    [[nodiscard]] bool isAnimated() const override { return m_animated; }
    [[nodiscard]] bool isInteractive() const override { return m_interactive; }
    [[nodiscard]] bool transitionWasCancelled() const override { return m_cancelled; }
    void completeTransition(bool didComplete) override;
    [[nodiscard]] std::shared_ptr<UIViewControllerAnimatedTransitioning>
    animationController() const override {
        return m_animator;
    }
    // Only records the flag. completeTransition() does not consult it, so the outcome has to be
    // passed there as well.
    void setTransitionWasCancelled(bool cancelled) override { m_cancelled = cancelled; }

    // The container is going away mid-transition: the context keeps itself (animators still
    // hold it) until the animator completes, and then reports to nobody.
    void orphan(std::shared_ptr<TransitionContext> self);

private:
    // Becomes null if the widget is destroyed, so containerView() can return null late in a
    // transition.
    QPointer<QWidget> m_container;
    // Plain pointers, neither owned nor cleared when a controller is destroyed.
    UIViewController* m_from;
    UIViewController* m_to;
    std::shared_ptr<UIViewControllerAnimatedTransitioning> m_animator;
    QHash<UIViewController*, QRect> m_initial;
    QHash<UIViewController*, QRect> m_final;
    Completion m_completion;
    // Empty unless orphaned; then a deliberate reference to itself, which completeTransition()
    // breaks.
    std::shared_ptr<TransitionContext> m_keepAlive;
    bool m_animated;
    bool m_interactive;
    bool m_cancelled = false;
};
