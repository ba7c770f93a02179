/*
 * Paints a progress fraction as filled wedges and discs laid over one another. A new fraction only
 * schedules a repaint; paintEvent() then picks the layers by style, and later layers cover earlier
 * ones, so their order matters.
 */
#include "SBPieChartView.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

SBPieChartView::SBPieChartView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SBPieChartView::updateDownloadedBytes(double downloadBytes) {
    m_downloadBytes = downloadBytes;
    update();
}

// A fraction of 0.25 sweeps from 12 to 3 o'clock. The centre comes from the rect's size alone, so
// the rect should start at the origin. Nothing is drawn once the margin uses up the radius.
void SBPieChartView::drawFillPie(QPainter& painter, const QRectF& rect, double margin, const QColor& color,
                                 double percentage) {
    const double radius = std::min(rect.height(), rect.width()) * 0.5 - margin;
    if (radius <= 0) {
        return;
    }
    const QPointF centre(rect.width() * 0.5, rect.height() * 0.5);
    const QRectF circle(centre.x() - radius, centre.y() - radius, radius * 2, radius * 2);
    QPainterPath wedge(centre);
    // Qt measures angles counter-clockwise from 3 o'clock: start at 12, sweep clockwise.
    wedge.arcTo(circle, 90.0, -percentage * 360.0);
    wedge.closeSubpath();
    painter.fillPath(wedge, color);
}

void SBPieChartView::drawProgressBgLine(QPainter& painter, const QRectF& rect, const QColor& color,
                                        double lineWidth) {
    painter.save();
    painter.setPen(QPen(color, lineWidth));
    painter.setBrush(Qt::NoBrush);
    // Half a point off each side keeps a stroke 1 wide within the rect.
    painter.drawEllipse(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.restore();
}

void SBPieChartView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    switch (m_pieChartType) {
    case 1:
        drawFillPie(painter, bounds, 0, m_circleBackgroundColor, 1.0);
        drawFillPie(painter, bounds, 0, m_progressColor, m_downloadBytes);
        // The centre disc leaves a ring 3 * m_radiusOffset wide: at the default offset of 3, a 60
        // by 60 view shows a disc of radius 21 on a pie of radius 30.
        drawFillPie(painter, bounds, 3 * m_radiusOffset, m_progressBackgroundColor, 1.0);
        break;
    case 2:
        drawFillPie(painter, bounds, m_radiusOffset, m_progressColor, m_downloadBytes);
        break;
    case 3:
        drawProgressBgLine(painter, bounds, m_circleBackgroundColor, 1.0);
        drawFillPie(painter, bounds, m_radiusOffset, m_progressBackgroundColor, 1.0);
        drawFillPie(painter, bounds, m_radiusOffset, m_progressColor, m_downloadBytes);
        break;
    default:
        break;
    }
}
