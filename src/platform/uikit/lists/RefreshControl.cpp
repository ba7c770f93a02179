/*
 * Runs the state machine shared by header and footer: a drag past the control's height turns Idle
 * into Pulling, dragging back undoes that, and letting go while Pulling calls the subclass's
 * beginRefreshing(). It observes the scroll view from attachTo() until detach(). Subclasses supply
 * the position and the pulled distance.
 */
#include "RefreshControl.h"

#include "Dispatch.h"
#include "UIScrollView.h"
#include "WidgetColors.h"

#include <QLabel>
#include <QPainter>

RefreshControl::RefreshControl(Action action, double height)
    : m_action(std::move(action)), m_height(height), m_label(makeLabel(this, 14, QColor(0x66, 0x66, 0x66))) {
    m_label->setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RefreshControl::attachTo(UIScrollView* scrollView) {
    detach();
    m_scrollView = scrollView;
    // Read after detach(), which gives back a refreshing control's extra inset; otherwise that
    // extra could be taken for the original.
    m_originalInset = scrollView->contentInset();
    setParent(scrollView);
    scrollView->addScrollObserver(this);
    resize(scrollView->width(), int(m_height));
    m_label->setGeometry(rect());
    // setParent() hides a widget, so it has to be shown again.
    show();
    place();
}

void RefreshControl::detach() {
    if (!m_scrollView) {
        return;
    }
    m_scrollView->removeScrollObserver(this);
    if (isRefreshing()) {
        m_scrollView->setContentInset(m_originalInset);
    }
    m_scrollView = nullptr;
}

void RefreshControl::setTitle(RefreshState state, const QString& title) {
    m_titles[int(state)] = title;
    if (state == m_state) {
        m_label->setText(title);
    }
}

QString RefreshControl::currentTitle() const {
    return m_label->text();
}

void RefreshControl::setState(RefreshState state) {
    m_state = state;
    m_label->setText(m_titles[int(state)]);
    update();
}

void RefreshControl::runAction() {
    if (m_action) {
        // Runs a copy, so an action that calls setRefreshingAction() does not destroy the function
        // being executed.
        Action action = m_action;
        action();
    }
}

void RefreshControl::scrollViewDidScroll(UIScrollView* scrollView) {
    Q_UNUSED(scrollView);
    place();
    // The position follows every scroll, but only a drag by the user may arm the control.
    if (isRefreshing() || !m_scrollView->isDragging() || !canTrigger()) {
        return;
    }
    const bool pastThreshold = pulledDistance() >= m_height;
    if (m_state == RefreshState::Idle && pastThreshold) {
        setState(RefreshState::Pulling);
    } else if (m_state == RefreshState::Pulling && !pastThreshold) {
        setState(RefreshState::Idle);
    }
}

void RefreshControl::scrollViewDidEndDragging(UIScrollView* scrollView, bool willDecelerate) {
    Q_UNUSED(scrollView);
    Q_UNUSED(willDecelerate);
    if (m_state == RefreshState::Pulling) {
        beginRefreshing();
    }
}

void RefreshControl::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    if (m_label->geometry() != rect()) {
        m_label->setGeometry(rect());
    }
    if (m_state != RefreshState::Refreshing) {
        return;
    }
    // A small ring left of the text says that work is under way.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x99, 0x99, 0x99), 2));
    const int textWidth = m_label->fontMetrics().horizontalAdvance(m_label->text());
    // With width 320 and text 100 wide, the ring spans x 82 to 98, 12 pixels before the text at
    // 110.
    const QRectF ring(width() / 2.0 - textWidth / 2.0 - 28, height() / 2.0 - 8, 16, 16);
    // Qt counts angles in sixteenths of a degree, counter-clockwise from three o'clock, so the gap
    // is the top right quarter.
    painter.drawArc(ring, 90 * 16, 270 * 16);
}
