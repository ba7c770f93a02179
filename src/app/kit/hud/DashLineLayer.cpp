/*
 * Paints a line across the widget's own rectangle, so its slope and length follow the geometry the
 * widget is given.
 */
#include "DashLineLayer.h"

#include <QPainter>

DashLineLayer::DashLineLayer(QWidget* parent, double thickness, double dashLength, const QColor& color)
    : QWidget(parent), m_thickness(thickness), m_dashLength(dashLength), m_color(color) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DashLineLayer::paintEvent(QPaintEvent*) {
    // This also keeps the division by the thickness below from dividing by zero.
    if (m_thickness <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, m_thickness);
    pen.setJoinStyle(Qt::RoundJoin);
    // A dash length of 0 or less leaves the pen solid.
    if (m_dashLength > 0) {
        // Qt measures dash patterns in pen widths.
        pen.setDashPattern({m_dashLength / m_thickness, m_dashLength / m_thickness});
    }
    painter.setPen(pen);
    painter.drawLine(QPointF(0, 0), QPointF(width(), height()));
}
