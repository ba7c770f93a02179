/*
 * Keeps the pull-to-refresh control just above the content and enlarges the top inset while
 * refreshing. beginRefreshing() saves the inset, enlarges it and schedules the action; the owner
 * must call endRefreshing() to restore it.
 */
#include "RefreshHeader.h"

#include "Dispatch.h"
#include "UIScrollView.h"

#include <cmath>

namespace {
constexpr double kInsetAnimation = 0.25;
}

RefreshHeader::RefreshHeader(Action action) : RefreshControl(std::move(action), kHeight) {
    setTitle(RefreshState::Idle, QStringLiteral("下拉可以刷新"));
    setTitle(RefreshState::Pulling, QStringLiteral("松开立即刷新"));
    setTitle(RefreshState::Refreshing, QStringLiteral("正在刷新数据中..."));
    setTitle(RefreshState::NoMoreData, QStringLiteral("下拉可以刷新"));
    setState(RefreshState::Idle);
}

double RefreshHeader::pulledDistance() const {
    // At rest the offset is minus the top inset: with inset 20, offset -20 gives 0 and -74 gives
    // 54, enough to arm.
    return -(scroll()->contentOffset().y() + m_originalInset.top);
}

void RefreshHeader::place() {
    if (!scroll()) {
        return;
    }
    // Offset 0 puts the header at -54, just out of view; offset -54 brings it to 0.
    const int y = int(std::lround(-kHeight - scroll()->contentOffset().y()));
    setGeometry(0, y, scroll()->width(), int(kHeight));
    raise();
}

void RefreshHeader::beginRefreshing() {
    if (!scroll() || isRefreshing()) {
        return;
    }
    m_originalInset = scroll()->contentInset();
    setState(RefreshState::Refreshing);
    UIEdgeInsets inset = m_originalInset;
    inset.top += kHeight;
    scroll()->setContentInset(inset);
    if (!scroll()->isDragging() && !scroll()->isDecelerating()) {
        scroll()->setContentOffset({scroll()->contentOffset().x(), -inset.top}, true);
    }
    // The action runs once the header has settled into view.
    dispatch::mainAfter(
        kInsetAnimation,
        [this] {
            if (isRefreshing()) {
                runAction();
            }
        },
        this);
}

void RefreshHeader::endRefreshing() {
    if (!scroll() || !isRefreshing()) {
        return;
    }
    // Drops an action still waiting; if a new refresh began soon, isRefreshing() would be true
    // again and the old call would run too.
    dispatch::cancelAll(this);
    setState(RefreshState::Idle);
    scroll()->setContentInset(m_originalInset);
    // Scrolls back only from above the resting top, so a user further down the list keeps their
    // place.
    if (!scroll()->isDragging() && scroll()->contentOffset().y() < -m_originalInset.top) {
        scroll()->setContentOffset({scroll()->contentOffset().x(), -m_originalInset.top}, true);
    }
}
