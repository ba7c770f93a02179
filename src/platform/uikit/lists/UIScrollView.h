#pragma once

#include "FrameTicker.h"
#include "UIEdgeInsets.h"

#include <QEvent>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <vector>

class RefreshControl;
class RefreshFooter;
class RefreshHeader;
class QMouseEvent;
class UIScrollViewDelegate;

// A viewport onto a larger content area. Children that scroll go into contentView(), placed
// in content coordinates. The offset may go below zero (or past the end) while the content
// is pulled with bounce on; pull-to-refresh and history loading read those offsets.
class UIScrollView : public QWidget {
    Q_OBJECT
public:
    explicit UIScrollView(QWidget* parent = nullptr);
    ~UIScrollView() override;

    [[nodiscard]] QWidget* contentView() const { return m_contentView; }

    void setDelegate(UIScrollViewDelegate* delegate) { m_delegate = delegate; }
    [[nodiscard]] UIScrollViewDelegate* delegate() const { return m_delegate; }
    // Extra listeners told of every callback after the delegate (refresh controls use this).
    void addScrollObserver(UIScrollViewDelegate* observer);
    void removeScrollObserver(UIScrollViewDelegate* observer);

    void setContentSize(QSizeF size);
    [[nodiscard]] QSizeF contentSize() const { return m_contentSize; }
    void setContentInset(UIEdgeInsets inset);
    [[nodiscard]] UIEdgeInsets contentInset() const { return m_contentInset; }
    void setContentOffset(QPointF offset, bool animated = false);
    [[nodiscard]] QPointF contentOffset() const { return m_contentOffset; }

    // Pull-to-refresh header and load-more footer, owned by the scroll view; setting another
    // (or nullptr) deletes the one before.
    void setRefreshHeader(RefreshHeader* header);
    [[nodiscard]] RefreshHeader* refreshHeader() const { return m_refreshHeader; }
    void setRefreshFooter(RefreshFooter* footer);
    [[nodiscard]] RefreshFooter* refreshFooter() const { return m_refreshFooter; }

    // The reachable offsets at rest: from -inset to the end of the content plus its inset.
    [[nodiscard]] QPointF minimumContentOffset() const;
    [[nodiscard]] QPointF maximumContentOffset() const;
    // The visible part of the content, in content coordinates.
    [[nodiscard]] QRectF visibleContentRect() const;

    // The colour behind the content; clear by default.
    void setBackgroundColor(const QColor& color);

    void setScrollEnabled(bool enabled) { m_scrollEnabled = enabled; }
    [[nodiscard]] bool isScrollEnabled() const { return m_scrollEnabled; }
    void setPagingEnabled(bool enabled) { m_pagingEnabled = enabled; }
    [[nodiscard]] bool isPagingEnabled() const { return m_pagingEnabled; }
    void setBounces(bool bounces) { m_bounces = bounces; }
    [[nodiscard]] bool bounces() const { return m_bounces; }
    void setAlwaysBounceVertical(bool on) { m_alwaysBounceVertical = on; }
    [[nodiscard]] bool alwaysBounceVertical() const { return m_alwaysBounceVertical; }
    void setAlwaysBounceHorizontal(bool on) { m_alwaysBounceHorizontal = on; }
    [[nodiscard]] bool alwaysBounceHorizontal() const { return m_alwaysBounceHorizontal; }
    void setShowsVerticalScrollIndicator(bool on) { m_showsVerticalIndicator = on; }
    [[nodiscard]] bool showsVerticalScrollIndicator() const { return m_showsVerticalIndicator; }
    void setShowsHorizontalScrollIndicator(bool on) { m_showsHorizontalIndicator = on; }
    [[nodiscard]] bool showsHorizontalScrollIndicator() const { return m_showsHorizontalIndicator; }

    [[nodiscard]] bool isTracking() const { return m_tracking; }
    [[nodiscard]] bool isDragging() const { return m_dragging; }
    [[nodiscard]] bool isDecelerating() const { return m_decelerating; }

    // Moves the offset at once to bring the keyboard's focus into view (Tab walking the rows),
    // which isFollowingFocus() tells the callbacks on the way: a list that loads its next page
    // as a person scrolls near its end loads none for the focus walking past its rows.
    void setContentOffsetFollowingFocus(QPointF offset);
    [[nodiscard]] bool isFollowingFocus() const { return m_followingFocus; }

    // Tells the callbacks that the person asked to go further up from the top (the keyboard's
    // Up from the first row); a wheel turned upward at the top tells them by itself.
    void askPastTop();

    // Scrolls as little as needed to show the rectangle (content coordinates).
    void scrollRectToVisible(const QRectF& rect, bool animated);
    // Stops a deceleration or an offset animation where it is.
    void stopScrolling();
    // Moves the offset by delta without stopping a drag, deceleration or animation: for
    // content that grew or shrank above what is shown.
    void shiftContentOffset(QPointF delta);

    // Whether a drag along the axis would move this view's content or that of a scroll view
    // around it.
    [[nodiscard]] bool scrollsAlong(bool horizontal) const;
    // Follows a press that began on a control inside it (a text field) as if the press had been
    // its own: the press, then its moves and release, at points in the window.
    void followPress(QEvent::Type type, QPointF windowPos, Qt::KeyboardModifiers modifiers = {});

    // How far a drag may pull past the edge before the content resists fully; exposed so
    // controls can translate a finger distance into an offset.
    [[nodiscard]] static double rubberBand(double overshoot, double dimension);

protected:
    // Lays out what depends on the offset or the size; called after each change of either.
    virtual void layoutSubviews() {}
    // A press and release that did not turn into a drag, at a point in content coordinates.
    virtual void handleTap(QPointF contentPoint) { Q_UNUSED(contentPoint); }
    // A press that may become a tap, and its end (tap, drag or cancel).
    virtual void handlePress(QPointF contentPoint) { Q_UNUSED(contentPoint); }
    virtual void handlePressEnded() {}
    // A press that moved sideways first: a subclass may take the drag (swipe actions).
    // Returning true hands every further move of this press to handleHorizontalDrag.
    virtual bool shouldTakeHorizontalDrag(QPointF contentPoint) {
        Q_UNUSED(contentPoint);
        return false;
    }
    virtual void handleHorizontalDrag(double dx, bool finished) {
        Q_UNUSED(dx);
        Q_UNUSED(finished);
    }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    template <typename Fn> void notify(Fn fn) {
        if (m_delegate) {
            fn(m_delegate);
        }
        for (UIScrollViewDelegate* observer : std::vector<UIScrollViewDelegate*>(m_observers)) {
            fn(observer);
        }
    }

private:
    enum class Animation { None, Deceleration, Offset };

    void applyOffset(QPointF offset);
    void placeRefreshControls();
    void replaceRefreshControl(RefreshControl* old, RefreshControl* next);
    void updateContentViewGeometry();
    [[nodiscard]] bool canScrollVertically() const;
    [[nodiscard]] bool canScrollHorizontally() const;
    [[nodiscard]] QPointF clampedOffset(QPointF offset) const;
    [[nodiscard]] QPointF draggedOffset(QPointF unconstrained) const;
    [[nodiscard]] QPointF pageTarget(QPointF velocity) const;
    void recordSample(QPointF offset);
    [[nodiscard]] QPointF releaseVelocity() const;
    [[nodiscard]] UIScrollView* ancestorScrollingAlong(bool horizontal) const;
    void beginDrag();
    void endDrag();
    void startDeceleration(QPointF velocity, QPointF target, bool steered);
    void animateOffsetTo(QPointF target, double duration, Animation kind);
    void finishAnimation(Animation kind);
    void endWheelDrag();

    QWidget* m_contentView;
    UIScrollViewDelegate* m_delegate = nullptr;
    RefreshHeader* m_refreshHeader = nullptr;
    RefreshFooter* m_refreshFooter = nullptr;
    std::vector<UIScrollViewDelegate*> m_observers;
    QSizeF m_contentSize;
    UIEdgeInsets m_contentInset;
    QPointF m_contentOffset;
    bool m_scrollEnabled = true;
    bool m_pagingEnabled = false;
    bool m_bounces = true;
    bool m_alwaysBounceVertical = false;
    bool m_alwaysBounceHorizontal = false;
    bool m_showsVerticalIndicator = true;
    bool m_showsHorizontalIndicator = true;

    // The press being followed.
    bool m_tracking = false;
    bool m_dragging = false;
    bool m_horizontalTaken = false;
    bool m_pressStoppedScroll = false;
    bool m_pressInterruptedScroll = false;
    QPointF m_pressPos;
    // Drags are measured in the window, so a view that an outer scroll view moves under the
    // finger (a list under a header that scrolls away) still follows the finger exactly.
    QPointF m_pressInWindow;
    QPointF m_dragStartOffset;
    QPointF m_dragStartPos;
    struct Sample {
        double time;
        QPointF offset;
    };
    std::vector<Sample> m_samples;

    bool m_decelerating = false;
    Animation m_animation = Animation::None;
    QPointF m_animationShift; // shifts not yet seen by the running animation
    double m_glideSpeed = 0;  // points a second the running deceleration moves the content
    FrameTicker m_ticker;
    QPointer<UIScrollView> m_forwardTo; // the outer view following this press
    bool m_wheelDragging = false;
    bool m_followingFocus = false;
    quint64 m_wheelEndTask = 0;
};
