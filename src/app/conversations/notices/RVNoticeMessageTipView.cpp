/*
 * Draws a tappable strip with a centred text over a nearly opaque white background. A mouse
 * release and the accessible button role both lead to the one callback given at construction,
 * which may be empty. The label follows the widget's size, so the text stays centred.
 */
#include "RVNoticeMessageTipView.h"

#include "NavigationButtons.h"
#include "UIAccessibility.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

RVNoticeMessageTipView::RVNoticeMessageTipView(std::function<void()> tapped, QWidget* parent)
    : QWidget(parent), m_label(new QLabel(QStringLiteral("您有新消息"), this)), m_tapped(std::move(tapped)) {
    m_label->setFont(UIFontCustomFont::systemFontOfSize(14));
    m_label->setAlignment(Qt::AlignCenter);
    setLabelColor(m_label, UIColorXXKit::colorWithHexString(QStringLiteral("#ffaa24")));
    UIAccessibility::setRole(this, QAccessible::Button, [this] {
        if (m_tapped) {
            m_tapped();
        }
    });
    // Taken from the label so that the spoken name and the visible text cannot differ.
    setAccessibleName(m_label->text());
}

void RVNoticeMessageTipView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor background(Qt::white);
    // The remaining 0.05 lets what lies beneath the strip show through faintly.
    background.setAlphaF(0.95);
    painter.fillRect(rect(), background);
}

void RVNoticeMessageTipView::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the strip does nothing, so a press can be cancelled by dragging away. The
    // label covers the whole strip, but a plain QLabel ignores mouse events and they reach this
    // widget.
    if (rect().contains(event->position().toPoint()) && m_tapped) {
        m_tapped();
    }
}

void RVNoticeMessageTipView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_label->setGeometry(rect());
}
