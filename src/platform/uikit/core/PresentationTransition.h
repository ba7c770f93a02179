#pragma once

#include <functional>

class UIViewController;

// Modal presentation and dismissal between controllers of one window: places the presented
// view over the window, runs the appearance callbacks and the slide or fade, and keeps the
// presented / presenting links.
class PresentationTransition {
public:
    using Completion = std::function<void()>;

    static void present(UIViewController* presenter, UIViewController* controller, bool animated,
                        Completion completion);
    // Dismisses everything the presenter presented, the whole chain, in one transition. While a
    // controller of the chain is still being presented or dismissed, the call waits for that.
    static void dismiss(UIViewController* presenter, bool animated, Completion completion);
    static constexpr double kDuration = 0.35;

private:
    // Runs the dismissals that waited for the controller's transition, once its completion ran.
    static void runPendingDismissals(UIViewController* controller);
};
