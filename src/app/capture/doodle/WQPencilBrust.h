#pragma once

#include "WQBaseBrust.h"

#include <optional>

// Smooth strokes: a quadratic curve through the midpoints of successive points, bending at the
// points themselves; moves shorter than half the width are ignored.
class WQPencilBrust : public WQBaseBrust {
public:
    void drawInContext(QPainter& context) override;
    void beginAtPoint(const QPointF& point) override;
    void moveToPoint(const QPointF& point) override;
    void end() override;
    [[nodiscard]] QRectF redrawRect() const override;

    [[nodiscard]] QPointF currentMiddlePoint() const { return m_currentMiddlePoint; }
    [[nodiscard]] QPointF previousMiddlePoint() const { return m_previousMiddlePoint; }
    [[nodiscard]] const std::optional<QPainterPath>& path() const { return m_path; }

protected:
    void configureContext(QPainter& context, QPainterPath& path) override;

private:
    QPointF m_currentMiddlePoint;
    QPointF m_previousMiddlePoint;
    std::optional<QPainterPath> m_path; // the stroke in progress; none between strokes
};
