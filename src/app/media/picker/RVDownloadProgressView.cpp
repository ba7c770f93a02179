/*
 * Draws a veil with a hole, a disc and a percent figure, and runs two motions over them.
 * startAnima begins the pulse, in which pulseStep sets the scale and schedules itself again.
 * setProgress hands over to animationComplete once the value reaches 1; that stops the pulse
 * first, because both motions write centerScale. The animated values pass through setters that
 * store and repaint, and paintEvent reads whatever is current.
 */
#include "RVDownloadProgressView.h"

#include "Clock.h"
#include "Dispatch.h"
#include "UIView.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr double kPulseSeconds = 1.0;
constexpr double kPulseFrame = 1.0 / 30.0;
constexpr double kShrinkSeconds = 0.3;
constexpr double kHoleSeconds = 0.7;
constexpr double kVeilAlpha = 0.7;

// The pulse's keyframes 0.9, 1.1, 0.95, 1.05 over one second, played forwards then backwards.
double pulseScale(double elapsed) {
    // Three segments join the four values, so phase is stretched to 0..3. At 0.5 s the position is
    // 1.5, halfway from 1.1 to 0.95, which gives 1.025; at 1.5 s the phase folds back to 0.5 and
    // gives the same scale.
    static const double kValues[] = {0.9, 1.1, 0.95, 1.05};
    double phase = std::fmod(elapsed, 2 * kPulseSeconds) / kPulseSeconds;
    if (phase > 1) {
        phase = 2 - phase;
    }
    const double position = phase * 3;
    // At phase 1 the position is 3, and index at + 1 would run past the array. Capped at 2, t
    // becomes 1 and the result is the last value, 1.05.
    const int at = std::min(2, int(position));
    const double t = position - at;
    return kValues[at] + (kValues[at + 1] - kValues[at]) * t;
}

} // namespace

RVDownloadProgressView::RVDownloadProgressView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

RVDownloadProgressView::~RVDownloadProgressView() {
    // Pending pulse steps hold a bare pointer to this view, so they must be gone before it is.
    dispatch::cancelAll(this);
}

double RVDownloadProgressView::showRadius() const {
    return std::min(width(), height()) / 2.0;
}

QRectF RVDownloadProgressView::centerRect() const {
    // For a view of 100 x 100 the disc is 58.5 wide, a radius of 29.25. The hole at rest has a
    // radius of 0.65 x 50 = 32.5, so a clear ring of 3.25 shows between disc and veil.
    const double side = 0.6 * height() - 1.5;
    return QRectF(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side);
}

void RVDownloadProgressView::setProgress(double progress) {
    m_progress = progress;
    // The cast cuts instead of rounding: 0.999 shows 99%, so 100% is not announced early.
    m_text = QStringLiteral("%1%").arg(int(progress * 100));
    update();
    if (progress >= 1) {
        animationComplete();
    }
}

void RVDownloadProgressView::startAnima() {
    // Drops a step still waiting from an earlier start; otherwise two chains of steps would run
    // side by side.
    dispatch::cancelAll(this);
    m_pulsing = true;
    m_pulseStart = Clock::nowSeconds();
    pulseStep();
}

void RVDownloadProgressView::pulseStep() {
    if (!m_pulsing) {
        return;
    }
    setCenterScale(pulseScale(Clock::nowSeconds() - m_pulseStart));
    dispatch::mainAfter(
        kPulseFrame, [this] { pulseStep(); }, this);
}

void RVDownloadProgressView::resetState() {
    setHoleProgress(0);
}

void RVDownloadProgressView::animationComplete() {
    m_text.clear();
    // The pulse has to end before the shrink begins, or its next step would overwrite the scale
    // being animated.
    m_pulsing = false;
    dispatch::cancelAll(this);
    UIView::animate(
        kShrinkSeconds,
        [this] {
            UIView::setAnimatedProperty(this, "tintAlpha", 0.0);
            UIView::setAnimatedProperty(this, "centerScale", 0.0);
        },
        [this](bool finished) {
            // The first animation to end hides the view.
            if (finished) {
                hide();
                resetState();
            }
        });
    UIView::animate(kHoleSeconds, [this] { UIView::setAnimatedProperty(this, "holeProgress", 1.0); });
}

QPainterPath RVDownloadProgressView::bezierWithRadius(double radius, double progressValue) const {
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addRect(QRectF(rect()));
    // At progress 1 the radius grows by the full width. In a 100 x 100 view that is 132.5, beyond
    // the corners at about 70.7, so the veil has left the view entirely.
    const double r = 0.65 * radius + width() * progressValue;
    path.addEllipse(QPointF(width() / 2.0, height() / 2.0), r, r);
    return path;
}

void RVDownloadProgressView::setCenterScale(double scale) {
    m_centerScale = scale;
    update();
}

void RVDownloadProgressView::setTintAlpha(double alpha) {
    m_tintAlpha = alpha;
    update();
}

void RVDownloadProgressView::setHoleProgress(double progress) {
    m_holeProgress = progress;
    update();
}

void RVDownloadProgressView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor::fromRgbF(1, 1, 1, m_tintAlpha));
    painter.fillPath(bezierWithRadius(showRadius(), m_holeProgress), QColor::fromRgbF(0, 0, 0, kVeilAlpha));
    const QRectF disc = centerRect();
    painter.save();
    // Scaling happens about the disc's centre. The text is drawn under the same transform, so the
    // figure grows and shrinks with the disc.
    painter.translate(disc.center());
    painter.scale(m_centerScale, m_centerScale);
    painter.translate(-disc.center());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, kVeilAlpha));
    painter.drawEllipse(disc);
    QFont font = painter.font();
    font.setPixelSize(15);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(disc, Qt::AlignCenter, m_text);
    painter.restore();
}
