#include "WQBubbleAnimationView.h"

#include "UIFontCustomFont.h"

#include <QLineF>
#include <QPainter>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Adds an arc around centre from one angle to another (radians, y down, increasing angles run
// clockwise on screen), as the platform's clockwise arcs do.
void addArc(QPainterPath& path, QPointF centre, double radius, double from, double to) {
    double sweep = to - from;
    while (sweep < 0) {
        sweep += 2 * kPi;
    }
    while (sweep > 2 * kPi) {
        sweep -= 2 * kPi;
    }
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Qt measures angles in degrees counter-clockwise with y up; negate for y down.
    path.arcTo(box, -from * 180 / kPi, -sweep * 180 / kPi);
}

QPointF onCircle(QPointF centre, double radius, double angle) {
    return centre + radius * QPointF(std::cos(angle), std::sin(angle));
}

} // namespace

WQBubbleAnimationView::WQBubbleAnimationView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void WQBubbleAnimationView::setOringinCenter(QPointF center) {
    m_oringinCenter = center;
    setCurrentMovingPoint(center);
}

void WQBubbleAnimationView::setCurrentMovingPoint(QPointF point) {
    m_currentMovingPoint = point;
    setCurrentDistance(float(QLineF(m_oringinCenter, point).length()));
    updateRadius();
}

void WQBubbleAnimationView::setRadius(float radius) {
    m_radius = radius;
    m_maxDistance = radius * 8;
}

void WQBubbleAnimationView::setCurrentDistance(float distance) {
    m_currentDistance = distance;
    if (distance > m_maxDistance) {
        m_currentState = kSnapped;
    }
}

QColor WQBubbleAnimationView::borderColor() const {
    return m_borderColor.isValid() ? m_borderColor : QColor(0xFF, 0x3B, 0x30);
}

void WQBubbleAnimationView::updateRadius() {
    const double d = QLineF(m_oringinCenter, m_currentMovingPoint).length();
    m_fromRadius = float(m_radius - 0.09 * d);
    m_toRadius = float(m_radius - 0.05 * d);
    m_viscosity = m_maxDistance > 0 ? float(1 - d / m_maxDistance) : 0;
    update();
}

void WQBubbleAnimationView::clearViewState() {
    m_currentState = kAttached;
}

QPainterPath WQBubbleAnimationView::bezierPathWithFromPoint(QPointF from, QPointF to, double r1, double r2,
                                                            double scale) {
    QPainterPath path;
    const double dx = to.x() - from.x();
    const double dy = to.y() - from.y();
    const double distance = std::sqrt(dx * dx + dy * dy);
    const double difference = std::abs(r1 - r2);
    if (distance <= difference) {
        const QPointF centre = r1 < r2 ? to : from;
        const double radius = r1 < r2 ? r2 : r1;
        path.addEllipse(centre, radius, radius);
        return path;
    }
    const double t = dx == 0 ? (dy >= 0 ? kPi / 2 : -kPi / 2) : std::atan(dy / dx);
    const double alpha = dx < 0 ? t + kPi : t;
    const double beta = dx < 0 ? t : t + kPi;
    const double phi = std::acos(difference / distance);
    const double a1 = r1 < r2 ? kPi - phi : phi;
    const double a2 = r1 < r2 ? phi : kPi - phi;
    const QPointF start = onCircle(from, r1, alpha + a1);
    path.moveTo(start);
    addArc(path, from, r1, alpha + a1, alpha - a1);
    if (distance <= r1 + r2) {
        addArc(path, to, r2, beta + a2, beta - a2);
        path.closeSubpath();
        return path;
    }
    const QPointF middle = (from + to) / 2;
    const double k = (r1 + r2) / 2;
    const QPointF end = onCircle(to, r2, beta + a2);
    path.quadTo(middle + k * scale * QPointF(std::sin(alpha), -std::cos(alpha)), end);
    addArc(path, to, r2, beta + a2, beta - a2);
    path.quadTo(middle + k * scale * QPointF(std::sin(beta), -std::cos(beta)), start);
    path.closeSubpath();
    return path;
}

void WQBubbleAnimationView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = borderColor();
    if (m_currentDistance <= m_maxDistance && m_currentState != kSnapped) {
        const QPainterPath neck = bezierPathWithFromPoint(m_oringinCenter, m_currentMovingPoint, m_fromRadius,
                                                          m_toRadius, m_viscosity);
        painter.setPen(QPen(color, 1));
        painter.setBrush(color);
        painter.drawPath(neck);
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(m_currentMovingPoint, m_radius + 1, m_radius + 1);
    const bool capped = m_badgeNumber > 99;
    const QString text = capped ? QStringLiteral("99+") : QString::number(m_badgeNumber);
    painter.setFont(UIFontCustomFont::boldSystemFontOfSize(capped ? 10 : (m_radius >= 9 ? 12 : 10)));
    painter.setPen(Qt::white);
    const double shift = m_radius < 9 ? 1 : (capped ? 2 : 0);
    const QRectF square(m_currentMovingPoint.x() - m_radius, m_currentMovingPoint.y() - m_radius + shift,
                        2 * m_radius, 2 * m_radius);
    painter.drawText(square, Qt::AlignCenter, text);
}
