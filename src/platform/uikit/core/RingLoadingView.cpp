/*
 * Draws a faint full ring with a stronger arc over it, either turned by the ticker or as long as
 * the progress. startAnimating() records the wish to spin, while the ticker itself runs only when
 * the view is also visible. The show and hide events therefore start and stop it without touching
 * m_animating, and a view shown again goes on spinning.
 */
#include "RingLoadingView.h"

#include <QPainter>

#include <cmath>

RingLoadingView::RingLoadingView(Style style, QWidget* parent)
    : QWidget(parent), m_ticker(this), m_style(style) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QStringLiteral("加载中"));
}

void RingLoadingView::setLineWidth(double width) {
    m_lineWidth = width;
    update();
}

void RingLoadingView::setRadius(double radius) {
    m_radius = radius;
    update();
}

void RingLoadingView::setStrokeColor(const QColor& color) {
    m_strokeColor = color;
    update();
}

void RingLoadingView::setProgress(double progress) {
    m_progress = std::clamp(progress, 0.0, 1.0);
    update();
}

void RingLoadingView::startAnimating() {
    m_animating = true;
    if (isVisible()) {
        spin();
    }
}

void RingLoadingView::stopAnimating() {
    m_animating = false;
    m_ticker.stop();
}

void RingLoadingView::spin() {
    if (m_ticker.isRunning()) {
        return;
    }
    // The ring resumes from the angle where it stopped instead of jumping to 0. With 300 kept here
    // and 0.25 s elapsed, the angle is 300 + 90 = 390, wrapped to 30.
    m_rotationAtStart = m_rotation;
    m_ticker.start([this](double elapsed) {
        m_rotation = std::fmod(m_rotationAtStart + elapsed / kTurnSeconds * 360.0, 360.0);
        update();
        return true;
    });
}

void RingLoadingView::showEvent(QShowEvent*) {
    if (m_animating) {
        spin();
    }
}

void RingLoadingView::hideEvent(QHideEvent*) {
    m_ticker.stop();
}

void RingLoadingView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF center = QRectF(rect()).center();
    const QRectF ring(center.x() - m_radius, center.y() - m_radius, 2 * m_radius, 2 * m_radius);
    QColor track = m_strokeColor;
    track.setAlphaF(0.25);
    painter.setPen(QPen(track, m_lineWidth));
    painter.drawEllipse(ring);
    painter.setPen(QPen(m_strokeColor, m_lineWidth, Qt::SolidLine, Qt::RoundCap));
    if (m_style == Style::Spinning) {
        // A quarter ring, turned by the spin; Qt counts angles anticlockwise in 1/16 degrees.
        painter.drawArc(ring, int((90 - m_rotation) * 16), -90 * 16);
    } else if (m_progress > 0) {
        // Starts at twelve o'clock; the negative span runs clockwise. A progress of 0.25 gives
        // -1440, a quarter turn.
        painter.drawArc(ring, 90 * 16, -int(std::lround(m_progress * 360 * 16)));
    }
}
