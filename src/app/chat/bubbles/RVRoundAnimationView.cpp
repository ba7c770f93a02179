/*
 * Draws a full ring with an arc turning over it, the arc's angle worked out from elapsed time.
 * Ticks run only while the view is started, not paused and visible; startTicking() checks all
 * three, so start, resume and show can simply call it. Pausing or hiding ends the ticks but keeps
 * m_rotation, and the turn goes on from there.
 */
#include "RVRoundAnimationView.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

RVRoundAnimationView::RVRoundAnimationView(QWidget* parent) : QWidget(parent), m_ticker(this) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RVRoundAnimationView::updateWithConfigure(
    const std::function<void(RVRoundAnimationViewConfigure&)>& block) {
    if (block) {
        block(m_configure);
    }
    // Keeps the arc no wider than the ring, so the amount ringRadius() takes off for positions 1
    // and 2 is never negative.
    m_configure.inLineWidth = std::min(m_configure.inLineWidth, m_configure.outLineWidth);
    update();
}

// At height 45, with a ring 5 wide and an arc 3 wide, the ring's radius is 20. The arc's is 21, 20
// or 19 for positions 0, 1 and 2, which puts its outer edge, centre line or inner edge on the
// ring's.
double RVRoundAnimationView::ringRadius(bool outLayer) const {
    const double lineWidth = outLayer ? m_configure.outLineWidth : m_configure.inLineWidth;
    double extra = 0;
    if (!outLayer && m_configure.position == 1) {
        extra = m_configure.outLineWidth - m_configure.inLineWidth;
    } else if (!outLayer && m_configure.position == 2) {
        extra = 2 * (m_configure.outLineWidth - m_configure.inLineWidth);
    }
    // The radius follows the height, as the ring's shape always has.
    return (height() - lineWidth - extra) * 0.5;
}

void RVRoundAnimationView::startAnimation() {
    m_started = true;
    m_isPause = false;
    m_rotation = 0;
    startTicking();
    update();
}

void RVRoundAnimationView::stopAnimation() {
    m_started = false;
    m_ticker.stop();
    update();
}

void RVRoundAnimationView::pauseAnimation() {
    if (m_isPause) {
        return;
    }
    m_isPause = true;
    m_ticker.stop();
}

void RVRoundAnimationView::resumeAnimation() {
    if (!m_isPause) {
        return;
    }
    m_isPause = false;
    startTicking();
}

void RVRoundAnimationView::startTicking() {
    if (!m_started || m_isPause || !isVisible()) {
        return;
    }
    // Elapsed time counts from this start, so the angle already reached is added: from 90 degrees,
    // 0.2 s at 0.8 s a turn gives 180.
    m_rotationAtStart = m_rotation;
    m_ticker.start([this](double elapsed) {
        const double turn = m_configure.duration > 0 ? elapsed / m_configure.duration : 0;
        m_rotation = std::fmod(m_rotationAtStart + turn * 360.0, 360.0);
        update();
        return true;
    });
}

void RVRoundAnimationView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    startTicking();
}

void RVRoundAnimationView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_ticker.stop();
}

void RVRoundAnimationView::paintEvent(QPaintEvent*) {
    if (!m_started) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() * 0.5, height() * 0.5);
    const auto ring = [&](bool outLayer, const QColor& color, double start, double end) {
        const double radius = ringRadius(outLayer);
        if (radius <= 0 || color.alpha() == 0) {
            return;
        }
        QPen pen(color, outLayer ? m_configure.outLineWidth : m_configure.inLineWidth);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        const QRectF circle(centre.x() - radius, centre.y() - radius, radius * 2, radius * 2);
        if (end - start >= 1.0) {
            painter.drawEllipse(circle);
            return;
        }
        // From 3 o'clock, clockwise on screen (Qt counts counter-clockwise, in 1/16 degrees).
        painter.drawArc(circle, int(-start * 360 * 16), int(-(end - start) * 360 * 16));
    };
    // The ring goes first so that the arc lies over it; only the arc needs the painter turned
    // about the centre.
    ring(true, m_configure.outBackgroundColor, 0, 1);
    painter.translate(centre);
    painter.rotate(m_rotation);
    painter.translate(-centre);
    ring(false, m_configure.inBackgroundColor, m_configure.strokeStart, m_configure.strokeEnd);
}
