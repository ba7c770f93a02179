#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QWidget>

// Draws a badge drag over the whole window: while attached, a sticky neck from the badge's place
// to the finger that thins as it stretches; once the finger has gone past 8 radii, a free blob
// with the count under the finger, for the rest of that drag.
class WQBubbleAnimationView : public QWidget {
    Q_OBJECT
public:
    enum State : qint64 { kAttached = 1, kSnapped = 2 };

    explicit WQBubbleAnimationView(QWidget* parent = nullptr);

    // Also moves the finger point there.
    void setOringinCenter(QPointF center);
    [[nodiscard]] QPointF oringinCenter() const { return m_oringinCenter; }
    void setCurrentMovingPoint(QPointF point);
    [[nodiscard]] QPointF currentMovingPoint() const { return m_currentMovingPoint; }
    void setRadius(float radius);
    [[nodiscard]] float radius() const { return m_radius; }
    [[nodiscard]] float maxDistance() const { return m_maxDistance; }
    void setCurrentDistance(float distance);
    [[nodiscard]] float currentDistance() const { return m_currentDistance; }
    [[nodiscard]] float fromRadius() const { return m_fromRadius; }
    [[nodiscard]] float toRadius() const { return m_toRadius; }
    [[nodiscard]] float viscosity() const { return m_viscosity; }
    [[nodiscard]] qint64 currentState() const { return m_currentState; }
    void setBadgeNumber(qint32 number) { m_badgeNumber = number; }
    [[nodiscard]] qint32 badgeNumber() const { return m_badgeNumber; }
    void setBorderColor(const QColor& color) { m_borderColor = color; }
    [[nodiscard]] QColor borderColor() const;

    void updateRadius();
    void clearViewState();

    // The neck's outline between a circle of r1 around `from` and one of r2 around `to`; scale
    // bows the sides outwards (straight at 0).
    [[nodiscard]] static QPainterPath bezierPathWithFromPoint(QPointF from, QPointF to, double r1, double r2,
                                                              double scale);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointF m_oringinCenter;
    QPointF m_currentMovingPoint;
    float m_radius = 0;
    float m_maxDistance = 0;
    float m_currentDistance = 0;
    float m_fromRadius = 0;
    float m_toRadius = 0;
    float m_viscosity = 1;
    qint64 m_currentState = kAttached;
    qint32 m_badgeNumber = 0;
    QColor m_borderColor;
};
