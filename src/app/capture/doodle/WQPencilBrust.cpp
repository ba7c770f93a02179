#include "WQPencilBrust.h"

#include <QPainter>

void WQPencilBrust::beginAtPoint(const QPointF& point) {
    m_needsDraw = true;
    m_previousPoint = m_previousMiddlePoint = m_currentMiddlePoint = point;
    m_path = QPainterPath(point);
    m_path->lineTo(point);
}

void WQPencilBrust::moveToPoint(const QPointF& point) {
    const QPointF delta = point - m_previousPoint;
    const double squared = delta.x() * delta.x() + delta.y() * delta.y();
    if (squared < m_lineWidth * m_lineWidth * 0.25) {
        m_needsDraw = false;
        return;
    }
    m_needsDraw = true;
    m_previousMiddlePoint = m_currentMiddlePoint;
    m_currentMiddlePoint = (m_previousPoint + point) / 2;
    if (m_path) {
        m_path->quadTo(m_previousPoint, m_currentMiddlePoint);
    }
    m_previousPoint = point;
}

void WQPencilBrust::end() {
    m_path.reset();
    m_needsDraw = false;
}

void WQPencilBrust::configureContext(QPainter& context, QPainterPath& path) {
    WQBaseBrust::configureContext(context, path);
    if (m_path) {
        path = *m_path; // not addPath: it drops a path that is a single point (a tap's dot)
    }
}

void WQPencilBrust::drawInContext(QPainter& context) {
    WQBaseBrust::drawInContext(context);
}

QRectF WQPencilBrust::redrawRect() const {
    return boundsOf({m_currentMiddlePoint, m_previousMiddlePoint, m_previousPoint});
}
