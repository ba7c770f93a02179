#pragma once

#include "UIEdgeInsets.h"
#include "UIScrollViewDelegate.h"

#include <QWidget>

#include <functional>

class QLabel;
class UIScrollView;

enum class RefreshState { Idle, Pulling, Refreshing, NoMoreData };

// Shared part of the pull-to-refresh header and the load-more footer: the state, the texts,
// the action, and following the scroll view it is attached to. A control is attached with
// UIScrollView::setRefreshHeader / setRefreshFooter, which own it.
class RefreshControl : public QWidget, protected UIScrollViewDelegate {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    [[nodiscard]] RefreshState state() const { return m_state; }
    [[nodiscard]] bool isRefreshing() const { return m_state == RefreshState::Refreshing; }
    void setRefreshingAction(Action action) { m_action = std::move(action); }
    // Starts refreshing as if the user had pulled: shows the control and runs the action.
    virtual void beginRefreshing() = 0;
    virtual void endRefreshing() = 0;
    void setTitle(RefreshState state, const QString& title);
    [[nodiscard]] QString currentTitle() const;
    [[nodiscard]] double controlHeight() const { return m_height; }

    // Called by the scroll view.
    void attachTo(UIScrollView* scrollView);
    void detach();
    void updatePosition() { place(); }

protected:
    RefreshControl(Action action, double height);
    void setState(RefreshState state);
    void runAction();
    [[nodiscard]] UIScrollView* scroll() const { return m_scrollView; }
    // Moves the control to where it belongs for the scroll view's offset.
    virtual void place() = 0;
    // How far the content is pulled beyond where the control starts to show.
    [[nodiscard]] virtual double pulledDistance() const = 0;
    [[nodiscard]] virtual bool canTrigger() const { return true; }
    // A drag past the control's height arms it; letting go there starts refreshing.
    void scrollViewDidScroll(UIScrollView* scrollView) override;
    void scrollViewDidEndDragging(UIScrollView* scrollView, bool willDecelerate) override;
    void paintEvent(QPaintEvent* event) override;

    // The scroll view's inset without what this control added.
    UIEdgeInsets m_originalInset;

private:
    UIScrollView* m_scrollView = nullptr;
    Action m_action;
    double m_height;
    RefreshState m_state = RefreshState::Idle;
    QLabel* m_label;
    QString m_titles[4];
};
