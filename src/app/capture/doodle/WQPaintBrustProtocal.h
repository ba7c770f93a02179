#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>

class QPainter;

// A brush of the doodle canvas: takes the points of one stroke, says what to redraw after each,
// and draws the stroke.
class WQPaintBrustProtocal {
public:
    virtual ~WQPaintBrustProtocal() = default;
    virtual void drawInContext(QPainter& context) = 0;
    virtual void beginAtPoint(const QPointF& point) = 0;
    virtual void moveToPoint(const QPointF& point) = 0;
    virtual void end() = 0;
    [[nodiscard]] virtual double lineWidth() const = 0;
    virtual void setLineWidth(double width) = 0;
    [[nodiscard]] virtual QColor lineColor() const = 0;
    virtual void setLineColor(const QColor& color) = 0;
    [[nodiscard]] virtual QRectF redrawRect() const = 0;
    [[nodiscard]] virtual bool needsDraw() const = 0;
};
