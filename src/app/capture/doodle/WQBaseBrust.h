#pragma once

#include "WQPaintBrustProtocal.h"

#include <QPainterPath>

#include <memory>

// The common brush: tracks the stroke's points and strokes whatever path its subclass adds.
class WQBaseBrust : public WQPaintBrustProtocal {
public:
    enum Type { Pencil = 0, Eraser = 1, Mosaic = 2 };

    // A new brush of the type; null for an unknown type.
    [[nodiscard]] static std::shared_ptr<WQPaintBrustProtocal> brushWithType(unsigned type);

    void drawInContext(QPainter& context) override;
    void beginAtPoint(const QPointF& point) override;
    void moveToPoint(const QPointF& point) override;
    void end() override;
    [[nodiscard]] double lineWidth() const override { return m_lineWidth; }
    void setLineWidth(double width) override { m_lineWidth = width; }
    [[nodiscard]] QColor lineColor() const override { return m_lineColor; }
    void setLineColor(const QColor& color) override { m_lineColor = color; }
    [[nodiscard]] QRectF redrawRect() const override;
    [[nodiscard]] bool needsDraw() const override { return m_needsDraw; }

    [[nodiscard]] QPointF startPoint() const { return m_startPoint; }
    [[nodiscard]] QPointF previousPoint() const { return m_previousPoint; }
    [[nodiscard]] QPointF currentPoint() const { return m_currentPoint; }

protected:
    // Sets the painter up and adds the brush's path to stroke.
    virtual void configureContext(QPainter& context, QPainterPath& path);
    // The rectangle holding the points, grown by half the line width.
    [[nodiscard]] QRectF boundsOf(std::initializer_list<QPointF> points) const;

    bool m_needsDraw = false;
    double m_lineWidth = 0;
    QColor m_lineColor;
    QPointF m_startPoint;
    QPointF m_previousPoint;
    QPointF m_currentPoint;
};
