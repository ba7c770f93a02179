/*
 * Paints a rounded fill and, over it, a rounded border that stays within the widget's bounds. The
 * setters store a value and ask for a repaint, so several changes in a row can end in a single
 * paint. paintEvent works from the stored values alone.
 */
#include "RVRoundedBoxView.h"

#include <QPainter>
#include <QPainterPath>

RVRoundedBoxView::RVRoundedBoxView(QWidget* parent, double cornerRadius)
    : QWidget(parent), m_cornerRadius(cornerRadius) {}

void RVRoundedBoxView::setFillColor(const QColor& color) {
    m_fillColor = color;
    update();
}

void RVRoundedBoxView::setCornerRadius(double radius) {
    m_cornerRadius = radius;
    update();
}

void RVRoundedBoxView::setBorder(double width, const QColor& color) {
    m_borderWidth = width;
    m_borderColor = color;
    update();
}

void RVRoundedBoxView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    painter.setPen(Qt::NoPen);
    // A fully transparent fill, the default, is skipped, which leaves just the border.
    if (m_fillColor.alpha() > 0) {
        painter.setBrush(m_fillColor);
        painter.drawRoundedRect(bounds, m_cornerRadius, m_cornerRadius);
    }
    if (m_borderWidth > 0 && m_borderColor.alpha() > 0) {
        // The border lies inside the edge, over what the box holds, as a layer's border does.
        QPainterPath outer;
        outer.addRoundedRect(bounds, m_cornerRadius, m_cornerRadius);
        // The inner corner shrinks by the border's width so that both curves share a centre:
        // radius 10 and width 2 give 8. A border wider than the radius gives 0, a square inner
        // corner.
        const double inner = std::max(0.0, m_cornerRadius - m_borderWidth);
        QPainterPath hole;
        hole.addRoundedRect(bounds.adjusted(m_borderWidth, m_borderWidth, -m_borderWidth, -m_borderWidth),
                            inner, inner);
        // Filling the ring between the two outlines, instead of stroking a line, keeps half the
        // border from falling outside the bounds.
        painter.fillPath(outer.subtracted(hole), m_borderColor);
    }
}
