/*
 * Shows one view centred on a white panel that covers its host and passes taps on the panel to a
 * handler. The content view starts transparent and becomes visible in didMoveToSuperview, which
 * also takes the host's size. Positions come from setupConstraints alone, which runs here on a
 * resize, so after a new view or new insets at an unchanged size the caller has to run it.
 */
#include "YFPlaceholderContainer.h"

#include "UIAccessibility.h"
#include "UIView.h"

#include <QMouseEvent>

YFPlaceholderContainer::YFPlaceholderContainer(QWidget* parent) : QWidget(parent) {
    UIView::setBackgroundColor(this, Qt::white);
    m_contentView = new QWidget(this);
    UIView::applyAlpha(m_contentView, 0.0);
}

void YFPlaceholderContainer::setPlaceHolderView(QWidget* view) {
    if (!view) {
        return;
    }
    if (m_placeHolderView && m_placeHolderView != view) {
        m_placeHolderView->hide();
        m_placeHolderView->deleteLater();
    }
    // Setting a view does not place it; it gets its geometry at the next setupConstraints.
    m_placeHolderView = view;
    view->setParent(m_contentView);
    view->show();
}

void YFPlaceholderContainer::prepareForReuse() {
    // Takes every direct child, so views added straight to contentView() go too, not just the
    // current placeholder.
    const auto children = m_contentView->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        child->hide();
        child->deleteLater();
    }
    // deleteLater leaves the view alive for now, so the pointer is cleared by hand to keep it from
    // being laid out or returned.
    m_placeHolderView = nullptr;
}

void YFPlaceholderContainer::setupConstraints() {
    // Top and left inset the content; bottom and right are added to the panel's own edges as
    // they stand, as the layout this comes from does.
    const UIEdgeInsets& in = m_contentEdgeInsets;
    // A negative right or bottom pulls that edge in: a 300 wide panel with left 10 and right -10
    // gives a content width of 280.
    m_contentView->setGeometry(
        QRectF(in.left, in.top, width() - in.left + in.right, height() - in.top + in.bottom).toRect());
    if (m_placeHolderView) {
        const QSize size = m_placeHolderView->sizeHint().boundedTo(m_contentView->size());
        m_placeHolderView->setGeometry(QRect(QPoint((m_contentView->width() - size.width()) / 2,
                                                    (m_contentView->height() - size.height()) / 2),
                                             size));
    }
}

void YFPlaceholderContainer::didMoveToSuperview() {
    if (QWidget* host = parentWidget()) {
        setGeometry(0, 0, host->width(), host->height());
        UIView::applyAlpha(m_contentView, 1.0);
        raise();
        show();
    }
}

void YFPlaceholderContainer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    setupConstraints();
}

void YFPlaceholderContainer::setYf_containerTapHandle(std::function<void()> handler) {
    m_tapHandle = std::move(handler);
    if (m_tapHandle) {
        // The action reads the member when it runs, so it uses the handler set at that time.
        UIAccessibility::setRole(this, QAccessible::Button, [this] { m_tapHandle(); });
    } else {
        UIAccessibility::setRole(this, QAccessible::Grouping);
    }
}

void YFPlaceholderContainer::mousePressEvent(QMouseEvent* event) {
    // A tap counts only when a left press on the panel is followed by a release inside it.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept(); // the panel covers the host: its touches stay here
}

void YFPlaceholderContainer::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (m_pressed && rect().contains(event->position().toPoint()) && m_tapHandle) {
        m_tapHandle();
    }
    m_pressed = false;
}
