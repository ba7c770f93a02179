/*
 * Scrolls a content widget by moving it inside the view, driven by mouse drags, wheel turns, code
 * and frame-ticked animations. Offset changes go through applyOffset, which moves the content,
 * lays out subviews and tells the delegates. A press becomes a tap, a drag of this view, a
 * sideways drag for a hook, or a drag forwarded to an outer scroll view. A released drag may go on
 * as a glide, a spring back or a page settle. m_animation names the animation the shared ticker
 * runs, and m_animationShift carries content moves into it.
 */
#include "UIScrollView.h"

#include "Clock.h"
#include "Dispatch.h"
#include "RefreshFooter.h"
#include "RefreshHeader.h"
#include "TextInputDragScroller.h"
#include "UIScrollViewDelegate.h"
#include "WidgetColors.h"

#include <QApplication>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace {

// A press that moves less than this can still end as a tap.
constexpr double kDragThreshold = 8.0;
// Deceleration of a flung list: UIKit's normal rate keeps 99.8 % of the speed per millisecond.
const double kDecayPerSecond = std::log(0.998) * 1000.0;
// In points per second: a gliding axis slower than this is done, and endDrag uses the same limit
// to tell whether a release is still moving.
constexpr double kStopSpeed = 12.0;
// Under a point a frame a glide reads as still: a tap then is meant for what is under the finger.
constexpr double kVisibleGlideSpeed = 60.0;
// A critically damped spring pulls pulled-out content back to the edge.
constexpr double kSpringStiffness = 150.0;
// For unit mass, critical damping is twice the square root of the stiffness, here about 24.5, so a
// change of stiffness carries over.
const double kSpringDamping = 2.0 * std::sqrt(kSpringStiffness);
constexpr double kPagingDuration = 0.3;
constexpr double kOffsetAnimationDuration = 0.3;
constexpr double kPagingFlickSpeed = 250.0;
constexpr double kWheelPointsPerNotch = 60.0;
constexpr double kWheelIdleSeconds = 0.15;
// Both the span of samples a release speed is averaged over and the longest rest before release
// that still flings.
constexpr double kSampleWindow = 0.1;

double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

} // namespace

UIScrollView::UIScrollView(QWidget* parent)
    : QWidget(parent), m_contentView(new QWidget(this)), m_ticker(this) {
    m_contentView->setObjectName(QStringLiteral("contentView"));
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    TextInputDragScroller::install();
    updateContentViewGeometry();
}

UIScrollView::~UIScrollView() {
    // The controls observe this view: they go while it is still whole.
    setRefreshHeader(nullptr);
    setRefreshFooter(nullptr);
    m_ticker.stop();
    // The end of a wheel burst may still be scheduled, and it would call into this view.
    if (m_wheelEndTask != 0) {
        dispatch::cancel(m_wheelEndTask);
    }
}

// Adding an observer twice keeps one entry, so it hears each event once and a single remove ends
// that.
void UIScrollView::addScrollObserver(UIScrollViewDelegate* observer) {
    if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end()) {
        m_observers.push_back(observer);
    }
}

void UIScrollView::removeScrollObserver(UIScrollViewDelegate* observer) {
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

// The view owns its refresh controls, so the old one is detached and deleted here. Setting the
// same control again returns early, or it would be deleted while still in use. The callers have
// already swapped the member, so code reached from detach or attachTo finds the new control there.
void UIScrollView::replaceRefreshControl(RefreshControl* old, RefreshControl* next) {
    if (old == next) {
        return;
    }
    if (old) {
        old->detach();
        delete old;
    }
    if (next) {
        next->attachTo(this);
    }
}

void UIScrollView::setRefreshHeader(RefreshHeader* header) {
    replaceRefreshControl(std::exchange(m_refreshHeader, header), header);
}

void UIScrollView::setRefreshFooter(RefreshFooter* footer) {
    replaceRefreshControl(std::exchange(m_refreshFooter, footer), footer);
}

void UIScrollView::setBackgroundColor(const QColor& color) {
    setFillColor(this, color);
}

// The offset stays as it is, even when smaller content puts it past the new end. The early return
// also ends the recursion if layoutSubviews sets the same size again.
void UIScrollView::setContentSize(QSizeF size) {
    if (size == m_contentSize) {
        return;
    }
    m_contentSize = size;
    updateContentViewGeometry();
    layoutSubviews();
    placeRefreshControls();
}

void UIScrollView::placeRefreshControls() {
    if (m_refreshHeader) {
        m_refreshHeader->updatePosition();
    }
    if (m_refreshFooter) {
        m_refreshFooter->updatePosition();
    }
}

void UIScrollView::setContentInset(UIEdgeInsets inset) {
    if (inset == m_contentInset) {
        return;
    }
    // Insets change the scroll range but not where the content view sits, so its geometry needs no
    // update.
    m_contentInset = inset;
    layoutSubviews();
}

// The offset is taken as given, even out of range. Callers that need a valid one clamp it first,
// as scrollRectToVisible does.
void UIScrollView::setContentOffset(QPointF offset, bool animated) {
    if (animated) {
        animateOffsetTo(offset, kOffsetAnimationDuration, Animation::Offset);
        return;
    }
    // Setting the offset stops a deceleration or an animation where it is, as on iOS.
    stopScrolling();
    // A wheel burst sets m_dragging too, but it has no held finger whose start offset would need
    // to move.
    if (m_dragging && !m_wheelDragging) {
        // The finger keeps its hold on the content where code moved it.
        m_dragStartOffset += offset - m_contentOffset;
    }
    applyOffset(offset);
}

// The earlier flag is put back rather than false, so a nested call does not end the outer one's
// state.
void UIScrollView::setContentOffsetFollowingFocus(QPointF offset) {
    const bool following = std::exchange(m_followingFocus, true);
    setContentOffset(offset, false);
    m_followingFocus = following;
}

// Moves the offset without ending the drag or animation in progress, unlike setContentOffset. When
// content grows by 40 above the visible part, a shift of 40 keeps the same rows in sight, and the
// drag or animation carries on from there.
void UIScrollView::shiftContentOffset(QPointF delta) {
    if (delta.isNull()) {
        return;
    }
    if (m_dragging && !m_wheelDragging) {
        m_dragStartOffset += delta;
    }
    if (m_animation != Animation::None) {
        // Shifts add up here until the next frame takes them and resets the sum.
        m_animationShift += delta;
    }
    applyOffset(m_contentOffset + delta);
}

QPointF UIScrollView::minimumContentOffset() const {
    return {-m_contentInset.left, -m_contentInset.top};
}

// The maximum is held at or above the minimum, so short content has a single resting offset and
// std::clamp gets an ordered range. Content 1000 high with a bottom inset of 20 in a 600-high view
// ends at 420; content 300 high without insets gives max(0, -300), so 0.
QPointF UIScrollView::maximumContentOffset() const {
    const QPointF min = minimumContentOffset();
    return {std::max(min.x(), m_contentSize.width() + m_contentInset.right - width()),
            std::max(min.y(), m_contentSize.height() + m_contentInset.bottom - height())};
}

QRectF UIScrollView::visibleContentRect() const {
    return QRectF(m_contentOffset, QSizeF(size()));
}

// Turns a pull past an edge into a smaller one that nears dimension but does not reach it. A pull
// of 100 in a 600-high view gives (1 - 1 / (55 / 600 + 1)) * 600, about 50.
double UIScrollView::rubberBand(double overshoot, double dimension) {
    if (dimension <= 0) {
        return 0;
    }
    const double sign = overshoot < 0 ? -1.0 : 1.0;
    const double x = std::abs(overshoot);
    return sign * (1.0 - 1.0 / (x * 0.55 / dimension + 1.0)) * dimension;
}

// Moves only as far as needed. The top and left checks come last and compare with the adjusted
// target, so a rectangle larger than the view lines up at its start: at offset 0 in a 600-high
// view, 500 to 1300 first gives 700, then 500.
void UIScrollView::scrollRectToVisible(const QRectF& rect, bool animated) {
    QPointF target = m_contentOffset;
    const QRectF visible = visibleContentRect();
    if (rect.bottom() > visible.bottom()) {
        target.ry() = rect.bottom() - height();
    }
    if (rect.top() < target.y()) {
        target.ry() = rect.top();
    }
    if (rect.right() > visible.right()) {
        target.rx() = rect.right() - width();
    }
    if (rect.left() < target.x()) {
        target.rx() = rect.left();
    }
    setContentOffset(clampedOffset(target), animated);
}

// Ends the running animation where it is, without the end callbacks that finishAnimation sends.
void UIScrollView::stopScrolling() {
    if (m_animation == Animation::None) {
        return;
    }
    const Animation kind = m_animation;
    m_ticker.stop();
    m_animation = Animation::None;
    if (kind == Animation::Deceleration) {
        m_decelerating = false;
    }
}

// Delegates are told last, when the offset, the content view and the subviews already agree. An
// unchanged offset reports nothing.
void UIScrollView::applyOffset(QPointF offset) {
    if (offset == m_contentOffset) {
        return;
    }
    m_contentOffset = offset;
    updateContentViewGeometry();
    layoutSubviews();
    notify([this](UIScrollViewDelegate* d) { d->scrollViewDidScroll(this); });
}

// The content view is at least as large as this view and sits on whole points, while
// m_contentOffset keeps its fraction: an offset of 120.6 puts it at -121.
void UIScrollView::updateContentViewGeometry() {
    const int w = int(std::ceil(std::max<double>(m_contentSize.width(), width())));
    const int h = int(std::ceil(std::max<double>(m_contentSize.height(), height())));
    m_contentView->setGeometry(int(std::lround(-m_contentOffset.x())), int(std::lround(-m_contentOffset.y())),
                               w, h);
}

bool UIScrollView::canScrollVertically() const {
    return m_alwaysBounceVertical || m_contentSize.height() + m_contentInset.vertical() > height();
}

bool UIScrollView::canScrollHorizontally() const {
    return m_alwaysBounceHorizontal || m_contentSize.width() + m_contentInset.horizontal() > width();
}

QPointF UIScrollView::clampedOffset(QPointF offset) const {
    const QPointF min = minimumContentOffset();
    const QPointF max = maximumContentOffset();
    return {std::clamp(offset.x(), min.x(), max.x()), std::clamp(offset.y(), min.y(), max.y())};
}

// Takes the offset the finger alone would give. Inside the range it passes through; past an edge
// just the excess is rubber-banded, or cut off without bouncing. An axis that cannot scroll keeps
// its current offset, so a slanted drag moves the other axis alone.
QPointF UIScrollView::draggedOffset(QPointF unconstrained) const {
    const QPointF min = minimumContentOffset();
    const QPointF max = maximumContentOffset();
    auto axis = [this](double value, double lo, double hi, double dimension, bool scrollable,
                       double current) {
        if (!scrollable) {
            return current;
        }
        if (value < lo) {
            return m_bounces ? lo + rubberBand(value - lo, dimension) : lo;
        }
        if (value > hi) {
            return m_bounces ? hi + rubberBand(value - hi, dimension) : hi;
        }
        return value;
    };
    return {axis(unconstrained.x(), min.x(), max.x(), width(), canScrollHorizontally(), m_contentOffset.x()),
            axis(unconstrained.y(), min.y(), max.y(), height(), canScrollVertically(), m_contentOffset.y())};
}

void UIScrollView::recordSample(QPointF offset) {
    const double now = Clock::nowSeconds();
    m_samples.push_back({now, offset});
    // Two samples are kept however old they are, the least a speed can be worked out from.
    while (m_samples.size() > 2 && now - m_samples.front().time > kSampleWindow) {
        m_samples.erase(m_samples.begin());
    }
}

// Average speed of the offset over the kept samples: from 100 to 140 in 0.08 s is 500 points per
// second. A finger that rested longer than the sample window before letting go gives zero, so the
// content stays put.
QPointF UIScrollView::releaseVelocity() const {
    if (m_samples.size() < 2) {
        return {};
    }
    const Sample& first = m_samples.front();
    const Sample& last = m_samples.back();
    const double dt = last.time - first.time;
    if (dt <= 0 || Clock::nowSeconds() - last.time > kSampleWindow) {
        return {};
    }
    return (last.offset - first.offset) / dt;
}

void UIScrollView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    m_tracking = true;
    m_dragging = false;
    m_horizontalTaken = false;
    m_forwardTo = nullptr;
    m_pressPos = event->position();
    // Movement is measured in window coordinates, which hold still when this view itself is moved,
    // for instance by a scroll view around it.
    m_pressInWindow = mapTo(window(), event->position());
    // Only a glide the person started and can see moving takes the press as a stop; code's
    // scrolling (a field brought into view) and a glide's still tail leave it a tap.
    m_pressStoppedScroll = m_animation == Animation::Deceleration && m_glideSpeed >= kVisibleGlideSpeed;
    // Read before stopScrolling clears m_animation. The release uses it to bring back content that
    // was caught past an edge.
    m_pressInterruptedScroll = m_animation != Animation::None;
    stopScrolling();
    m_samples.clear();
    if (!m_pressStoppedScroll) {
        handlePress(m_pressPos + m_contentOffset);
    }
}

void UIScrollView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_tracking) {
        event->ignore();
        return;
    }
    event->accept();
    const QPointF pos = event->position();
    const QPointF delta = mapTo(window(), pos) - m_pressInWindow;
    if (m_forwardTo) {
        m_forwardTo->followPress(QEvent::MouseMove, mapTo(window(), pos), event->modifiers());
        return;
    }
    if (m_horizontalTaken) {
        handleHorizontalDrag(delta.x(), false);
        return;
    }
    if (!m_dragging) {
        if (std::hypot(delta.x(), delta.y()) < kDragThreshold) {
            return;
        }
        // The sideways hook is asked before an outer scroll view is looked for, and just for drags
        // along an axis this view cannot scroll. The press is ended first, so a claimed drag does
        // not also count as a press.
        if (std::abs(delta.x()) > std::abs(delta.y()) && !canScrollHorizontally() &&
            shouldTakeHorizontalDrag(m_pressPos + m_contentOffset)) {
            m_horizontalTaken = true;
            handlePressEnded();
            handleHorizontalDrag(delta.x(), false);
            return;
        }
        handlePressEnded();
        const bool sideways = std::abs(delta.x()) > std::abs(delta.y());
        const bool canHere = m_scrollEnabled && (sideways ? canScrollHorizontally() : canScrollVertically());
        if (UIScrollView* outer = canHere ? nullptr : ancestorScrollingAlong(sideways)) {
            // A drag this view cannot follow belongs to the scroll view around it (a sideways
            // strip inside a list, a list inside a pager).
            m_forwardTo = outer;
            // The outer view has not seen the press, so it gets one where the finger went down.
            // The distance already travelled then counts towards its own drag threshold.
            m_forwardTo->followPress(QEvent::MouseButtonPress, mapTo(window(), m_pressPos),
                                     event->modifiers());
            m_forwardTo->followPress(QEvent::MouseMove, mapTo(window(), pos), event->modifiers());
            return;
        }
        if (!m_scrollEnabled || (!canScrollVertically() && !canScrollHorizontally())) {
            m_pressStoppedScroll = true; // moved too far to be a tap
            return;
        }
        // The drag counts from the original press, so the points spent reaching the threshold move
        // the content too.
        m_dragStartPos = m_pressInWindow;
        m_dragStartOffset = m_contentOffset;
        beginDrag();
    }
    // Worked out from the start of the drag rather than the last event, so the rubber band applies
    // once to the whole pull and moving back undoes it.
    const QPointF target = draggedOffset(m_dragStartOffset - (mapTo(window(), pos) - m_dragStartPos));
    // Samples hold the offset as shown, so a pull against an edge gives the content's slower
    // speed, not the finger's.
    recordSample(target);
    applyOffset(target);
}

void UIScrollView::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_tracking || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    m_tracking = false;
    if (m_forwardTo) {
        m_forwardTo->followPress(QEvent::MouseButtonRelease, mapTo(window(), event->position()),
                                 event->modifiers());
        m_forwardTo = nullptr;
        return;
    }
    if (m_horizontalTaken) {
        m_horizontalTaken = false;
        handleHorizontalDrag(event->position().x() - m_pressPos.x(), true);
        return;
    }
    if (m_dragging) {
        endDrag();
        return;
    }
    handlePressEnded();
    if (!m_pressStoppedScroll) {
        handleTap(event->position() + m_contentOffset);
    }
    // The press may have stopped content while it was past an edge. With no velocity and a target
    // in range, this brings it back.
    if (m_pressInterruptedScroll && clampedOffset(m_contentOffset) != m_contentOffset) {
        startDeceleration({}, clampedOffset(m_contentOffset), false);
    }
}

// Finds the nearest enclosing scroll view that is enabled and can move along the axis, passing
// over those that cannot.
UIScrollView* UIScrollView::ancestorScrollingAlong(bool horizontal) const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        auto* scroll = qobject_cast<UIScrollView*>(w);
        if (scroll && scroll->isScrollEnabled() &&
            (horizontal ? scroll->canScrollHorizontally() : scroll->canScrollVertically())) {
            return scroll;
        }
    }
    return nullptr;
}

bool UIScrollView::scrollsAlong(bool horizontal) const {
    const bool here = m_scrollEnabled && (horizontal ? canScrollHorizontally() : canScrollVertically());
    return here || ancestorScrollingAlong(horizontal) != nullptr;
}

// Runs a press taken over from an inner scroll view through this view's own handlers, which may
// forward it further out in turn. Positions arrive in window coordinates because each view has its
// own local ones. The event names the left button throughout, since the press and release handlers
// ignore others.
void UIScrollView::followPress(QEvent::Type type, QPointF windowPos, Qt::KeyboardModifiers modifiers) {
    const QPointF local = mapFrom(window(), windowPos);
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, mapToGlobal(local), Qt::LeftButton, buttons, modifiers);
    switch (type) {
    case QEvent::MouseButtonPress:
        mousePressEvent(&event);
        break;
    case QEvent::MouseMove:
        mouseMoveEvent(&event);
        break;
    default:
        mouseReleaseEvent(&event);
        break;
    }
}

void UIScrollView::beginDrag() {
    m_dragging = true;
    m_samples.clear();
    // The starting offset is the first sample, so the first move already makes a pair.
    recordSample(m_contentOffset);
    notify([this](UIScrollViewDelegate* d) { d->scrollViewWillBeginDragging(this); });
}

void UIScrollView::endDrag() {
    QPointF velocity = releaseVelocity();
    if (!canScrollHorizontally()) {
        velocity.rx() = 0;
    }
    if (!canScrollVertically()) {
        velocity.ry() = 0;
    }
    // Where a free glide would come to rest. kDecayPerSecond is about -2, so a speed of 1000
    // points per second carries the content about 500 points further, unless the range ends
    // sooner.
    const QPointF natural =
        m_pagingEnabled ? pageTarget(velocity) : clampedOffset(m_contentOffset - velocity / kDecayPerSecond);
    // Delegates may change the target through the pointer. A changed one is reached by a timed
    // animation instead of the free glide.
    QPointF target = natural;
    notify([&](UIScrollViewDelegate* d) { d->scrollViewWillEndDragging(this, velocity, &target); });
    m_dragging = false;
    const bool moving = std::hypot(velocity.x(), velocity.y()) > kStopSpeed;
    // A slow release still needs an animation when its target lies elsewhere, as with content
    // pulled past an edge or left between pages.
    const bool willDecelerate = moving || target != m_contentOffset;
    notify([&](UIScrollViewDelegate* d) { d->scrollViewDidEndDragging(this, willDecelerate); });
    if (willDecelerate) {
        startDeceleration(velocity, target, target != natural);
    }
}

// A flick turns one page from where the drag began, however far the content moved; a slower
// release settles on the nearest page. With pages 300 wide, a drag from 300 let go at 380 returns
// to 300, but at 400 points per second it goes on to 600. Clamping holds the first and last page.
QPointF UIScrollView::pageTarget(QPointF velocity) const {
    auto axis = [](double start, double offset, double velocity, double page, double lo, double hi) {
        if (page <= 0) {
            return offset;
        }
        const double startPage = std::round(start / page);
        double targetPage = std::round(offset / page);
        if (velocity > kPagingFlickSpeed) {
            targetPage = startPage + 1;
        } else if (velocity < -kPagingFlickSpeed) {
            targetPage = startPage - 1;
        }
        return std::clamp(targetPage * page, lo, hi);
    };
    const QPointF min = minimumContentOffset();
    const QPointF max = maximumContentOffset();
    return {axis(m_dragStartOffset.x(), m_contentOffset.x(), velocity.x(), width(), min.x(), max.x()),
            axis(m_dragStartOffset.y(), m_contentOffset.y(), velocity.y(), height(), min.y(), max.y())};
}

// Paging and targets changed by a delegate take a fixed time to reach the target. Otherwise each
// axis moves by its own speed, decaying inside the range and springing outside it, and target is
// not used.
void UIScrollView::startDeceleration(QPointF velocity, QPointF target, bool steered) {
    m_decelerating = true;
    notify([this](UIScrollViewDelegate* d) { d->scrollViewWillBeginDecelerating(this); });
    if (!m_decelerating) {
        return; // a callback stopped it
    }
    if (m_pagingEnabled || steered) {
        animateOffsetTo(target, kPagingDuration, Animation::Deceleration);
        return;
    }
    struct Axis {
        double position;
        double velocity;
        bool done = false;
    };
    // Held by shared pointers, so the state outlives this call and stays common to any copies of
    // the callback.
    auto axes = std::make_shared<std::array<Axis, 2>>(std::array<Axis, 2>{
        Axis{m_contentOffset.x(), velocity.x()}, Axis{m_contentOffset.y(), velocity.y()}});
    auto last = std::make_shared<double>(0.0);
    m_animation = Animation::Deceleration;
    m_animationShift = {};
    m_glideSpeed = clampedOffset(m_contentOffset) != m_contentOffset ? std::numeric_limits<double>::infinity()
                                                                     : std::hypot(velocity.x(), velocity.y());
    m_ticker.start([this, axes, last](double elapsed) {
        // The ticker passes the total time, so a frame's step is the difference from the last one,
        // held at zero or more.
        const double dt = std::max(0.0, elapsed - *last);
        *last = elapsed;
        // Content that moved under the scroll (rows measured above) moves the scroll with it.
        const QPointF shift = std::exchange(m_animationShift, QPointF());
        (*axes)[0].position += shift.x();
        (*axes)[1].position += shift.y();
        // The bounds are read each frame: a refresh control may change the insets meanwhile.
        const QPointF min = minimumContentOffset();
        const QPointF max = maximumContentOffset();
        const double lows[2] = {min.x(), min.y()};
        const double highs[2] = {max.x(), max.y()};
        bool allDone = true;
        m_glideSpeed = 0;
        for (int i = 0; i < 2; ++i) {
            Axis& a = (*axes)[i];
            if (a.done) {
                continue;
            }
            // A position inside the range equals edge and glides; one outside it is pulled back
            // towards edge. Speed carries over between the two, so a fast glide runs past the end
            // and then returns.
            const double edge = std::clamp(a.position, lows[i], highs[i]);
            if (a.position != edge && !m_bounces) {
                a.position = edge;
                a.velocity = 0;
            }
            if (a.position == edge) {
                // The decay depends on elapsed time, not on the number of frames: after one second
                // about 13.5 % of the speed is left.
                a.velocity *= std::exp(kDecayPerSecond * dt);
                a.position += a.velocity * dt;
                const double clamped = std::clamp(a.position, lows[i], highs[i]);
                if (clamped != a.position && !m_bounces) {
                    a.position = clamped;
                    a.velocity = 0;
                }
                // An axis that has just crossed an edge is not done, however slow it is; the
                // spring takes it from the next frame.
                if (a.position == std::clamp(a.position, lows[i], highs[i]) &&
                    std::abs(a.velocity) < kStopSpeed) {
                    a.done = true;
                }
            } else {
                // Content 30 points past the edge and at rest is accelerated by -4500. The speed
                // is updated before the position that uses it, which keeps a stepped spring
                // steadier than the reverse order.
                const double accel = -kSpringStiffness * (a.position - edge) - kSpringDamping * a.velocity;
                a.velocity += accel * dt;
                a.position += a.velocity * dt;
                if (std::abs(a.position - edge) < 0.5 && std::abs(a.velocity) < kStopSpeed * 2) {
                    // Snapping puts the final offset exactly on the bound, not a fraction beside
                    // it.
                    a.position = edge;
                    a.done = true;
                }
            }
            allDone = allDone && a.done;
            // Content springing back from past its edge is seen to move however slow it is.
            const bool pastEdge = a.position != std::clamp(a.position, lows[i], highs[i]);
            const double speed = pastEdge ? std::numeric_limits<double>::infinity() : std::abs(a.velocity);
            // Ends up as the speed of the fastest axis still moving, which mousePressEvent
            // compares with kVisibleGlideSpeed.
            m_glideSpeed = a.done ? m_glideSpeed : std::max(m_glideSpeed, speed);
        }
        applyOffset({(*axes)[0].position, (*axes)[1].position});
        if (allDone) {
            finishAnimation(Animation::Deceleration);
            return false;
        }
        return true;
    });
}

void UIScrollView::animateOffsetTo(QPointF target, double duration, Animation kind) {
    const QPointF from = m_contentOffset;
    m_animationShift = {};
    // A page settling or content springing back is short and plainly seen to its end.
    m_glideSpeed = std::numeric_limits<double>::infinity();
    if (kind == Animation::Deceleration) {
        m_decelerating = true;
    }
    if (from == target) {
        m_ticker.stop();
        m_animation = kind;
        // Still report the end, asynchronously as the animation would.
        m_ticker.start([this, kind](double) {
            finishAnimation(kind);
            return false;
        });
        return;
    }
    m_animation = kind;
    // Shared, so the first step called directly below and the ticker's copy of step shift the same
    // two points.
    auto path = std::make_shared<std::pair<QPointF, QPointF>>(from, target);
    const auto step = [this, path, duration, kind](double elapsed) {
        const QPointF shift = std::exchange(m_animationShift, QPointF());
        // Both ends move with the content, so the rest of the curve keeps its shape and lands on
        // the shifted target.
        path->first += shift;
        path->second += shift;
        const auto& [start, end] = *path;
        const double t = easing::easeOut(elapsed / duration);
        applyOffset({lerp(start.x(), end.x(), t), lerp(start.y(), end.y(), t)});
        if (elapsed >= duration) {
            applyOffset(end);
            finishAnimation(kind);
            return false;
        }
        return true;
    };
    if (kind != Animation::Offset) {
        m_ticker.start(step);
        return;
    }
    // An offset animation is asked for by code, often with rows just added (a sent message below
    // the visible edge): its first step, a frame on, goes into the frame that shows them, as a
    // display link's first frame does. (A paging settle follows a drag that frame shows already.)
    // The steps after it keep their frames on the same curve.
    m_ticker.stop();
    const bool more = step(FrameTicker::kFrameInterval);
    // The step's scroll report may have stopped this animation or started another.
    if (more && m_animation == kind && !m_ticker.isRunning()) {
        m_ticker.start([step](double elapsed) { return step(elapsed + FrameTicker::kFrameInterval); });
    }
}

// The state is cleared before the delegates are told, so they find the view at rest.
void UIScrollView::finishAnimation(Animation kind) {
    m_animation = Animation::None;
    if (kind == Animation::Deceleration) {
        m_decelerating = false;
        notify([this](UIScrollViewDelegate* d) { d->scrollViewDidEndDecelerating(this); });
    } else if (kind == Animation::Offset) {
        notify([this](UIScrollViewDelegate* d) { d->scrollViewDidEndScrollingAnimation(this); });
    }
}

void UIScrollView::wheelEvent(QWheelEvent* event) {
    // An ignored wheel event goes on to the parent widget, which may use it.
    if (!m_scrollEnabled || (event->modifiers() & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    // Pixel deltas are used as they come. Otherwise a notch is 120 angle units, so an angle of 240
    // scrolls 120 points.
    QPointF delta = event->pixelDelta().isNull() ? QPointF(event->angleDelta()) / 120.0 * kWheelPointsPerNotch
                                                 : QPointF(event->pixelDelta());
    // A strip that only scrolls sideways follows an ordinary vertical wheel.
    if (!canScrollVertically() && canScrollHorizontally() && delta.x() == 0) {
        delta = {delta.y(), 0};
    }
    if (!canScrollVertically()) {
        delta.ry() = 0;
    }
    if (!canScrollHorizontally()) {
        delta.rx() = 0;
    }
    if (delta.isNull()) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_pagingEnabled) {
        if (m_animation != Animation::None) {
            return; // one page per wheel turn
        }
        // pageTarget counts from the start of a drag, which a wheel turn lacks. The made-up speed
        // is twice the flick limit, so a turn of any size asks for one page; a positive delta
        // leads back towards the start.
        m_dragStartOffset = m_contentOffset;
        const QPointF flick(delta.x() > 0   ? -kPagingFlickSpeed * 2
                            : delta.x() < 0 ? kPagingFlickSpeed * 2
                                            : 0,
                            delta.y() > 0   ? -kPagingFlickSpeed * 2
                            : delta.y() < 0 ? kPagingFlickSpeed * 2
                                            : 0);
        startDeceleration(flick, pageTarget(flick), false);
        return;
    }
    stopScrolling();
    // A burst of wheel events reads to the delegates as one drag.
    if (!m_wheelDragging) {
        m_wheelDragging = true;
        m_dragging = true;
        notify([this](UIScrollViewDelegate* d) { d->scrollViewWillBeginDragging(this); });
    }
    // Judged before the offset moves: a turn that merely arrives at the top does not count, one
    // that begins there does.
    const bool pastTop = delta.y() > 0 && m_contentOffset.y() <= minimumContentOffset().y();
    applyOffset(clampedOffset(m_contentOffset - delta));
    if (pastTop) {
        askPastTop();
    }
    // Each event puts the end off again, so the burst ends 0.15 s after its last event.
    if (m_wheelEndTask != 0) {
        dispatch::cancel(m_wheelEndTask);
    }
    m_wheelEndTask = dispatch::mainAfter(
        kWheelIdleSeconds, [this] { endWheelDrag(); }, this);
}

void UIScrollView::askPastTop() {
    notify([this](UIScrollViewDelegate* d) { d->scrollViewDidAskPastTop(this); });
}

void UIScrollView::endWheelDrag() {
    m_wheelEndTask = 0;
    if (!m_wheelDragging) {
        return;
    }
    m_wheelDragging = false;
    m_dragging = false;
    // A wheel burst ends without a glide, hence false.
    notify([this](UIScrollViewDelegate* d) { d->scrollViewDidEndDragging(this, false); });
}

namespace {

// Scrolls vertically, just far enough to bring the focused widget between the insets. The top
// check comes second and wins, so a field taller than the free space shows its start. A drag in
// progress is left alone.
void revealFocusedDescendant(UIScrollView* scroll) {
    QWidget* focused = QApplication::focusWidget();
    QWidget* content = scroll->contentView();
    if (!scroll->isScrollEnabled() || !focused || !content->isAncestorOf(focused) || scroll->isDragging()) {
        return;
    }
    const QRect rect(focused->mapTo(content, QPoint(0, 0)), focused->size());
    const UIEdgeInsets inset = scroll->contentInset();
    const QPointF offset = scroll->contentOffset();
    const double top = offset.y() + inset.top;
    const double bottom = offset.y() + scroll->height() - inset.bottom;
    double y = offset.y();
    // QRect::bottom() is one less than the true lower edge, hence the + 1. A field from 410 to 450
    // in a 400-high view at offset 0 without insets moves y to 50.
    if (rect.bottom() + 1 > bottom) {
        y += rect.bottom() + 1 - bottom;
    }
    if (rect.top() < top + (y - offset.y())) {
        y = rect.top() - inset.top;
    }
    y = std::clamp(y, scroll->minimumContentOffset().y(), scroll->maximumContentOffset().y());
    if (y != offset.y()) {
        scroll->setContentOffset(QPointF(offset.x(), y));
    }
}

} // namespace

void UIScrollView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateContentViewGeometry();
    layoutSubviews();
    placeRefreshControls();
    // A first resize has an old height of -1 and so does not count as shrinking.
    if (event->size().height() < event->oldSize().height()) {
        // A view that shrank (the keyboard came up) scrolls the field being edited back into view.
        revealFocusedDescendant(this);
    }
}
