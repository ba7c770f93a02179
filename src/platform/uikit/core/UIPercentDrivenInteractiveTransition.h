#pragma once

#include "UIViewControllerTransitioning.h"
#include "ViewAnimator.h"

#include <vector>

// Drives the animations an animator starts by hand: they stay paused at the given percentage
// until finish (run on to the end) or cancel (run back to the start, marking the transition
// cancelled before the animator's completion sees it).
class UIPercentDrivenInteractiveTransition : public UIViewControllerInteractiveTransitioning {
public:
    void startInteractiveTransition(UIViewControllerContextTransitioning* context) override;
    void updateInteractiveTransition(double percentComplete);
    void cancelInteractiveTransition();
    void finishInteractiveTransition();
    [[nodiscard]] double percentComplete() const { return m_percent; }
    [[nodiscard]] bool isRunning() const { return m_context != nullptr; }

private:
    void release(bool forward);

    UIViewControllerContextTransitioning* m_context = nullptr;
    std::vector<ViewAnimator::RunPtr> m_runs;
    double m_percent = 0.0;
    bool m_pendingEnd = false;
    bool m_pendingForward = false;
};
