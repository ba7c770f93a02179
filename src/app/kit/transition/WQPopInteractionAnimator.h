#pragma once

#include "WQSwipeInteractionAnimator.h"

// The interactive pop: a rightward swipe that starts within horizontalOffset points of the left
// edge pops the controller, following the finger across the view's width.
class WQPopInteractionAnimator : public WQSwipeInteractionAnimator {
    Q_OBJECT
public:
    explicit WQPopInteractionAnimator(UIViewController* viewController);

    [[nodiscard]] double horizontalOffset() const { return m_horizontalOffset; }
    void setHorizontalOffset(double offset) { m_horizontalOffset = offset; }

private:
    double m_horizontalOffset = 20.0;
};
