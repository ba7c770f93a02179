/*
 * Draws a fixed-size progress mark from two pieces of state, a progress value and an error flag.
 * The setters only store and ask for a repaint; paintEvent then builds its paths anew from the
 * current geometry. The ring is drawn in both states, and the flag chooses whether the pie or the
 * cross goes on top.
 */
#include "RVCircleProgressView.h"

#include <QPainter>

#include <algorithm>
#include <numbers>

namespace {

constexpr double kRingRadius = 25;
// With a height of 50 the pie's radius is 25 - 2.5 = 22.5, which leaves a gap of 2.5 to the ring.
constexpr double kPieInset = 2.5;
constexpr double kBarLength = 30;
constexpr double kBarThickness = 5;
const QColor kLight(255, 255, 255, 204);
const QColor kShade(0, 0, 0, 51);

} // namespace

RVCircleProgressView::RVCircleProgressView(QWidget* parent) : RVCircleProgressView(QPoint(), parent) {}

RVCircleProgressView::RVCircleProgressView(const QPoint& origin, QWidget* parent) : QWidget(parent) {
    setGeometry(QRect(origin, QSize(kSide, kSide)));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RVCircleProgressView::setProgress(double progress) {
    m_progress = progress;
    // A value that arrives after showError brings the pie back, so callers need no separate call
    // to clear the error.
    m_showingError = false;
    update();
}

void RVCircleProgressView::showError() {
    m_showingError = true;
    update();
}

QPainterPath RVCircleProgressView::circlePath() const {
    QPainterPath path;
    path.addEllipse(QRectF(rect()).center(), kRingRadius, kRingRadius);
    return path;
}

QPainterPath RVCircleProgressView::pathForProgress(double progress) const {
    const QPointF centre = QRectF(rect()).center();
    const double radius = height() / 2.0 - kPieInset;
    // The wedge starts at the centre, runs up to twelve o'clock, follows the arc and closes back
    // to the centre. Progress 0.25 gives a sweep of -90 degrees and ends at three o'clock; 0 gives
    // a wedge without area.
    QPainterPath path(centre);
    path.lineTo(centre.x(), centre.y() - radius);
    // Qt counts angles anticlockwise from three o'clock: twelve o'clock is 90 degrees and a
    // clockwise sweep is negative.
    const double sweep = -std::clamp(progress, 0.0, 1.0) * 360.0;
    path.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 90, sweep);
    path.closeSubpath();
    return path;
}

QPainterPath RVCircleProgressView::errorPath() const {
    const double w = width();
    QPainterPath path;
    // The two bars overlap in a 5 x 5 square at the centre. Under the default odd-even rule that
    // square would be left as a hole.
    path.setFillRule(Qt::WindingFill);
    path.addRect(QRectF(w / 2 - kBarThickness / 2, (w - kBarLength) / 2, kBarThickness, kBarLength));
    path.addRect(QRectF((w - kBarLength) / 2, w / 2 - kBarThickness / 2, kBarLength, kBarThickness));
    return path;
}

void RVCircleProgressView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kLight, 1));
    painter.setBrush(kShade);
    painter.drawPath(circlePath());
    painter.setPen(Qt::NoPen);
    painter.setBrush(kLight);
    if (m_showingError) {
        const QPointF centre = QRectF(rect()).center();
        // QPainter applies the transform added last first: the centre moves to the origin, the
        // cross turns there, and then it moves back.
        painter.translate(centre);
        painter.rotate(45);
        painter.translate(-centre);
        painter.drawPath(errorPath());
    } else {
        painter.drawPath(pathForProgress(m_progress));
    }
}
