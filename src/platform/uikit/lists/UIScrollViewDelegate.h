#pragma once

#include <QPointF>

class UIScrollView;

// Scroll callbacks. Every operation is optional.
class UIScrollViewDelegate {
public:
    virtual ~UIScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(UIScrollView* scrollView) { Q_UNUSED(scrollView); }
    virtual void scrollViewWillBeginDragging(UIScrollView* scrollView) { Q_UNUSED(scrollView); }
    // velocity in points per second; targetContentOffset may be changed to steer where it stops.
    virtual void scrollViewWillEndDragging(UIScrollView* scrollView, QPointF velocity,
                                           QPointF* targetContentOffset) {
        Q_UNUSED(scrollView);
        Q_UNUSED(velocity);
        Q_UNUSED(targetContentOffset);
    }
    virtual void scrollViewDidEndDragging(UIScrollView* scrollView, bool willDecelerate) {
        Q_UNUSED(scrollView);
        Q_UNUSED(willDecelerate);
    }
    virtual void scrollViewWillBeginDecelerating(UIScrollView* scrollView) { Q_UNUSED(scrollView); }
    virtual void scrollViewDidEndDecelerating(UIScrollView* scrollView) { Q_UNUSED(scrollView); }
    virtual void scrollViewDidEndScrollingAnimation(UIScrollView* scrollView) { Q_UNUSED(scrollView); }
    // The person asked to go further up while the content was already at its top (a wheel
    // turned upward, Up from the first row): a list with older content above may load it, as it
    // does for a pull.
    virtual void scrollViewDidAskPastTop(UIScrollView* scrollView) { Q_UNUSED(scrollView); }
};
