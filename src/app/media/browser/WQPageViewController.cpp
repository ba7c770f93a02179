/*
 * Keeps up to three pages side by side in a paging scroll view and moves that window as swipes
 * end. Scrolling away from the current page marks a neighbour as pending and starts the appearance
 * calls; settle() then accepts or undoes the turn, asks for at most one new page and lays
 * everything out again. Pages let go of are deleted here, so the data source must not hand out a
 * released page again.
 */
#include "WQPageViewController.h"

#include "UIScrollView.h"
#include "UIView.h"

#include <QWidget>

#include <cmath>

WQPageViewController::WQPageViewController(double interPageSpacing, QObject* parent)
    : UIViewController(parent), m_spacing(interPageSpacing) {}

WQPageViewController::~WQPageViewController() = default;

void WQPageViewController::viewDidLoad() {
    view()->setAttribute(Qt::WA_TranslucentBackground);
    m_scrollView = new UIScrollView(view());
    m_scrollView->setPagingEnabled(true);
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    m_scrollView->setShowsVerticalScrollIndicator(false);
    m_scrollView->setAlwaysBounceHorizontal(true);
    m_scrollView->setDelegate(this);
    m_scrollView->show();
}

void WQPageViewController::viewDidLayoutSubviews() {
    layoutPages();
}

// Distance between page origins: width 400 with spacing 20 gives 420. An unloaded view counts as
// width 0, so that asking does not load it.
double WQPageViewController::stride() const {
    return (isViewLoaded() ? const_cast<WQPageViewController*>(this)->view()->width() : 0) + m_spacing;
}

// Only the current page follows the pager's own appearance; neighbours get their calls from the
// swipe code.
QList<UIViewController*> WQPageViewController::childViewControllersForAppearance() const {
    return m_current ? QList<UIViewController*>{m_current.data()} : QList<UIViewController*>{};
}

// Does nothing for a page that is already a child, so callers may pass pages they kept.
void WQPageViewController::adopt(UIViewController* page) {
    if (!page || page->parentViewController() == this) {
        return;
    }
    addChildViewController(page);
    page->view()->setParent(m_scrollView->contentView());
    page->view()->show();
    page->didMoveToParentViewController(this);
}

// Pages still held in one of the three places are kept, so callers must update those fields first.
// Deletion is deferred, which leaves the pointer usable for code still running.
void WQPageViewController::release(UIViewController* page) {
    if (!page || page == m_current || page == m_before || page == m_after) {
        return;
    }
    page->willMoveToParentViewController(nullptr);
    page->view()->hide();
    page->view()->setParent(nullptr);
    page->removeFromParentViewController();
    page->deleteLater();
}

void WQPageViewController::setViewController(UIViewController* page,
                                             const std::function<void(bool finished)>& completion) {
    if (!page) {
        return;
    }
    // Creates the scroll view that adopt() puts pages into.
    loadViewIfNeeded();
    UIViewController* old = m_current;
    const bool shown = appearance() == Appearance::Appeared;
    if (old && shown) {
        old->beginAppearanceTransition(false, false);
    }
    m_current = page;
    adopt(page);
    if (shown) {
        page->beginAppearanceTransition(true, false);
    }
    refreshNeighbours();
    layoutPages();
    if (old && shown) {
        old->endAppearanceTransition();
    }
    if (shown) {
        page->endAppearanceTransition();
    }
    // Comes after the neighbours are refreshed, since the old page may have become one of them.
    release(old);
    if (completion) {
        completion(true);
    }
}

void WQPageViewController::refreshNeighbours() {
    UIViewController* oldBefore = m_before;
    UIViewController* oldAfter = m_after;
    m_before = m_current && m_dataSource ? m_dataSource->viewControllerBefore(this, m_current) : nullptr;
    m_after = m_current && m_dataSource ? m_dataSource->viewControllerAfter(this, m_current) : nullptr;
    adopt(m_before);
    adopt(m_after);
    release(oldBefore);
    release(oldAfter);
}

void WQPageViewController::layoutPages() {
    if (!m_scrollView) {
        return;
    }
    // Moving the offset below can report a scroll, which must not be taken for a swipe.
    m_laying = true;
    const int w = view()->width();
    const int h = view()->height();
    const double step = stride();
    // One gap wider than a page, so that a paging step equals the stride. With stride 420 and
    // three pages, they sit at 0, 420 and 840, and the offset rests at 420.
    m_scrollView->setGeometry(0, 0, int(std::lround(step)), h);
    int slot = 0;
    for (UIViewController* page : {m_before.data(), m_current.data(), m_after.data()}) {
        if (page) {
            page->view()->setGeometry(int(std::lround(slot * step)), 0, w, h);
            ++slot;
        }
    }
    m_scrollView->setContentSize(QSizeF(slot * step, h));
    m_scrollView->setContentOffset(QPointF(currentSlot() * step, 0));
    m_laying = false;
}

// Only scrolls; the scroll callbacks mark the pending page and settle the turn as they do for a
// finger.
void WQPageViewController::scrollToNeighbour(bool forward) {
    UIViewController* target = forward ? m_after : m_before;
    if (!target) {
        return;
    }
    const double x = (currentSlot() + (forward ? 1 : -1)) * stride();
    m_scrollView->setContentOffset(QPointF(x, 0), true);
}

void WQPageViewController::scrollViewDidScroll(UIScrollView* scrollView) {
    if (m_laying || m_pending) {
        return;
    }
    const double delta = scrollView->contentOffset().x() - currentSlot() * stride();
    // Half a pixel of tolerance keeps rounding from starting a turn. At stride 420 in slot 1,
    // offset 430 gives 10 and picks the page after.
    UIViewController* pending = delta > 0.5 ? m_after.data() : delta < -0.5 ? m_before.data() : nullptr;
    if (!pending) {
        return;
    }
    m_pending = pending;
    if (m_delegate) {
        m_delegate->willTransitionToViewController(this, pending);
    }
    const bool shown = appearance() == Appearance::Appeared;
    if (shown) {
        m_current->beginAppearanceTransition(false, true);
        pending->beginAppearanceTransition(true, true);
    }
}

void WQPageViewController::scrollViewDidEndDragging(UIScrollView*, bool willDecelerate) {
    if (!willDecelerate) {
        settle();
    }
}

void WQPageViewController::scrollViewDidEndDecelerating(UIScrollView*) {
    settle();
}

void WQPageViewController::scrollViewDidEndScrollingAnimation(UIScrollView*) {
    settle();
}

void WQPageViewController::settle() {
    // Nothing is pending after the first settle, so a further end event has no effect.
    if (!m_pending) {
        return;
    }
    UIViewController* pending = m_pending;
    UIViewController* previous = m_current;
    m_pending = nullptr;
    // Slots must be compared before the fields shift, because currentSlot() depends on m_before.
    // Offset 700 at stride 420 rounds to slot 2, the page after when the current one is in slot 1.
    const int landed = int(std::lround(m_scrollView->contentOffset().x() / stride()));
    const int pendingSlot = pending == m_after ? currentSlot() + 1 : currentSlot() - 1;
    const bool completed = landed == pendingSlot;
    const bool shown = appearance() == Appearance::Appeared;
    if (completed) {
        const bool forward = pending == m_after;
        UIViewController* farAway = forward ? m_before.data() : m_after.data();
        m_current = pending;
        // With A, B, C and a turn to C, B becomes the page before, a new page after C is
        // requested, and A is released.
        if (forward) {
            m_before = previous;
            m_after = m_dataSource ? m_dataSource->viewControllerAfter(this, m_current) : nullptr;
            adopt(m_after);
        } else {
            m_after = previous;
            m_before = m_dataSource ? m_dataSource->viewControllerBefore(this, m_current) : nullptr;
            adopt(m_before);
        }
        release(farAway);
        if (shown) {
            previous->endAppearanceTransition();
            pending->endAppearanceTransition();
        }
    } else if (shown) {
        // The turn was abandoned: reverse the appearance calls begun in scrollViewDidScroll, then
        // end both.
        pending->beginAppearanceTransition(false, false);
        previous->beginAppearanceTransition(true, false);
        pending->endAppearanceTransition();
        previous->endAppearanceTransition();
    }
    // Recentres on the current page; after a turn from slot 1 to 2 it is back in slot 1 and the
    // offset moves with it, so nothing jumps.
    layoutPages();
    if (m_delegate) {
        m_delegate->didFinishAnimating(this, true, previous, completed);
    }
}
