/*
 * Keeps the load-more control below the content and enlarges the bottom inset while loading, so
 * there is room to show it. beginRefreshing() saves the inset, enlarges it and queues the action.
 * The owner must then call endRefreshing() or endRefreshingWithNoMoreData(), which restore the
 * saved inset.
 */
#include "RefreshFooter.h"

#include "Dispatch.h"
#include "UIScrollView.h"

#include <cmath>

RefreshFooter::RefreshFooter(Action action) : RefreshControl(std::move(action), kHeight) {
    setTitle(RefreshState::Idle, QStringLiteral("上拉可以加载更多"));
    setTitle(RefreshState::Pulling, QStringLiteral("松开立即加载更多"));
    setTitle(RefreshState::Refreshing, QStringLiteral("正在加载更多的数据..."));
    setTitle(RefreshState::NoMoreData, QStringLiteral("已经全部加载完毕"));
    setState(RefreshState::Idle);
}

bool RefreshFooter::canTrigger() const {
    return state() != RefreshState::NoMoreData && scroll()->contentSize().height() > 0;
}

double RefreshFooter::pulledDistance() const {
    // Where the footer starts to show: the end of the content, or the top when it is short.
    const UIScrollView* s = scroll();
    const double visible = s->height() - m_originalInset.top - m_originalInset.bottom;
    const double beyondContent = s->contentSize().height() - visible;
    // In a view 600 high without insets, content of 1000 puts the start at offset 400, so offset
    // 444 gives 44 and arms the footer. Content of 300 fits, so the pull counts from the resting
    // top.
    const double happens = beyondContent > 0 ? beyondContent - m_originalInset.top : -m_originalInset.top;
    return s->contentOffset().y() - happens;
}

void RefreshFooter::place() {
    if (!scroll()) {
        return;
    }
    // In the view's coordinates: content 1000 at offset 430 gives 570.
    const double top =
        scroll()->contentSize().height() + m_originalInset.bottom - scroll()->contentOffset().y();
    setGeometry(0, int(std::lround(top)), scroll()->width(), int(kHeight));
    setVisible(scroll()->contentSize().height() > 0);
    raise();
}

void RefreshFooter::beginRefreshing() {
    if (!scroll() || isRefreshing()) {
        return;
    }
    // Saved anew, since the inset may have changed since attaching, and before the footer's height
    // is added.
    m_originalInset = scroll()->contentInset();
    setState(RefreshState::Refreshing);
    UIEdgeInsets inset = m_originalInset;
    inset.bottom += kHeight;
    scroll()->setContentInset(inset);
    place();
    dispatch::mainAsync(
        [this] {
            // Loading may have been ended before the queued call runs; the action is then skipped.
            if (isRefreshing()) {
                runAction();
            }
        },
        this);
}

void RefreshFooter::restoreInset() {
    if (scroll()) {
        scroll()->setContentInset(m_originalInset);
        const double max = scroll()->maximumContentOffset().y();
        // The smaller inset can leave the offset past the new maximum; scroll back, but not
        // against a drag.
        if (!scroll()->isDragging() && scroll()->contentOffset().y() > max) {
            scroll()->setContentOffset({scroll()->contentOffset().x(), max}, true);
        }
        place();
    }
}

void RefreshFooter::endRefreshing() {
    if (!isRefreshing()) {
        return;
    }
    setState(RefreshState::Idle);
    restoreInset();
}

void RefreshFooter::endRefreshingWithNoMoreData() {
    // Read before setState(), which changes the answer.
    const bool wasRefreshing = isRefreshing();
    setState(RefreshState::NoMoreData);
    if (wasRefreshing) {
        restoreInset();
    }
}

void RefreshFooter::resetNoMoreData() {
    if (state() == RefreshState::NoMoreData) {
        setState(RefreshState::Idle);
    }
}
