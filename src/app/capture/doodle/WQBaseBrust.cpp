/*
 * Holds the brush factory and what the brushes share: point tracking, stroking and redraw bounds.
 * A stroke runs from beginAtPoint() through moveToPoint() to end(). To draw, drawInContext() has
 * configureContext() fill an empty path; the base version adds nothing to it, so the shape comes
 * from subclasses.
 */
#include "WQBaseBrust.h"

#include "WQEraserBrust.h"
#include "WQMosaicBrush.h"
#include "WQPencilBrust.h"

#include <QPainter>

#include <algorithm>

std::shared_ptr<WQPaintBrustProtocal> WQBaseBrust::brushWithType(unsigned type) {
    switch (type) {
    case Pencil:
        return std::make_shared<WQPencilBrust>();
    case Eraser:
        return std::make_shared<WQEraserBrust>();
    case Mosaic:
        return std::make_shared<WQMosaicBrush>();
    default:
        return nullptr;
    }
}

void WQBaseBrust::beginAtPoint(const QPointF& point) {
    // Setting all three points keeps the last stroke's positions out of the first redraw
    // rectangle.
    m_startPoint = m_currentPoint = m_previousPoint = point;
    m_needsDraw = true;
}

void WQBaseBrust::moveToPoint(const QPointF& point) {
    m_previousPoint = m_currentPoint;
    m_currentPoint = point;
}

void WQBaseBrust::end() {
    m_needsDraw = false;
}

void WQBaseBrust::configureContext(QPainter& context, QPainterPath&) {
    QPen pen(m_lineColor, m_lineWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    context.setPen(pen);
    context.setBrush(Qt::NoBrush);
}

void WQBaseBrust::drawInContext(QPainter& context) {
    QPainterPath path;
    // Subclasses may change more than the pen, such as the eraser's composition mode, so the whole
    // painter state is put back afterwards.
    context.save();
    configureContext(context, path);
    if (path.elementCount() > 0) {
        const QPointF first = path.elementAt(0);
        bool moved = false;
        for (int i = 1; i < path.elementCount() && !moved; ++i) {
            moved = QPointF(path.elementAt(i)) != first;
        }
        if (moved) {
            context.drawPath(path);
        } else {
            // A stroke that never moved is a round dot of the line's width.
            context.setBrush(context.pen().color());
            // The pen goes only after its colour has been copied to the brush; left on, it would
            // widen the dot.
            context.setPen(Qt::NoPen);
            context.drawEllipse(first, m_lineWidth / 2, m_lineWidth / 2);
        }
    }
    context.restore();
}

QRectF WQBaseBrust::boundsOf(std::initializer_list<QPointF> points) const {
    // The list must not be empty, since its first point seeds the limits. Points (10,10) and
    // (30,20) with width 6 give x 7, y 7, 26 wide and 16 high.
    double minX = points.begin()->x();
    double maxX = minX;
    double minY = points.begin()->y();
    double maxY = minY;
    for (const QPointF& p : points) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    const double w = m_lineWidth;
    return {minX - w / 2, minY - w / 2, maxX - minX + w, maxY - minY + w};
}

QRectF WQBaseBrust::redrawRect() const {
    return boundsOf({m_startPoint, m_previousPoint, m_currentPoint});
}
