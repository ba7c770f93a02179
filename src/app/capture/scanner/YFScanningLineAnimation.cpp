/*
 * Moves a line widget through five keyframes with a clock task that reschedules itself 30 times a
 * second. A start builds the keyframes from the crop window, and each tick works out the position
 * from the time since that start, so late ticks add no drift. A line without a parent belongs to
 * the animation; a placed one belongs to its Qt parent.
 */
#include "YFScanningLineAnimation.h"

#include "Clock.h"
#include "UIView.h"

#include <QWidget>

#include <cmath>

namespace {

constexpr double kFrameInterval = 1.0 / 30.0;

} // namespace

YFScanningLineAnimation::YFScanningLineAnimation(QObject* parent) : QObject(parent) {}

YFScanningLineAnimation::~YFScanningLineAnimation() {
    Clock::cancel(m_tickTask);
    if (m_lineView && !m_lineView->parent()) {
        delete m_lineView;
    }
}

std::shared_ptr<YFScanningLineAnimation> YFScanningLineAnimation::defaultScanningLineAnimation() {
    return std::make_shared<YFScanningLineAnimation>();
}

void YFScanningLineAnimation::setLineView(QWidget* view) {
    if (m_lineView == view) {
        return;
    }
    if (m_lineView && !m_lineView->parent()) {
        delete m_lineView;
    }
    m_lineView = view;
}

void YFScanningLineAnimation::startAnimationInView(QWidget* view, const QRectF& limitRect) {
    if (!m_lineView) {
        auto* line = new QWidget;
        line->setGeometry(QRectF(limitRect.x(), limitRect.y() + 1, limitRect.width() - 4, 1).toRect());
        UIView::setBackgroundColor(line, Qt::green);
        m_lineView = line;
    }
    m_lineView->hide();
    m_lineView->setParent(view);
    // A line wider than the window is cut to it, a narrower one is centred: in a window 255 wide
    // the default line is 251 wide and starts 2 in.
    const double width = std::min(limitRect.width(), double(m_lineView->width()));
    const double height = m_lineView->height();
    const QRectF frame(limitRect.x() + (limitRect.width() - width) / 2, limitRect.y() + 1, width, height);
    m_lineView->setGeometry(frame.toRect());
    m_lineView->show();
    m_lineView->raise();

    // Replaces a run under way, so a second start begins again from the top.
    const double x = frame.center().x();
    const double top = frame.y();
    const double h = limitRect.height();
    // For a window at y = 206 with h = 255, top is 207 and the downward run passes 207, 270.75,
    // 334.5, 398.25 and 461.
    m_values =
        m_lineAnimationType == 1
            ? QList<QPointF>{{x, top}, {x, top + h / 2}, {x, top + h - 1}, {x, top + h / 2}, {x, top}}
            : QList<QPointF>{
                  {x, top}, {x, top + h / 4}, {x, top + h / 2}, {x, top + 3 * h / 4}, {x, top + h - 1}};
    Clock::cancel(m_tickTask);
    m_startSeconds = Clock::nowSeconds();
    tick();
}

void YFScanningLineAnimation::stopAnimation() {
    Clock::cancel(m_tickTask);
    m_tickTask = 0;
    if (m_lineView) {
        m_lineView->hide();
        // Taking the line off the view hands it back to the animation, which can reuse it at the
        // next start.
        m_lineView->setParent(nullptr);
    }
}

QPointF YFScanningLineAnimation::positionAt(double seconds) const {
    if (m_values.size() < 2) {
        return {};
    }
    // The lower limit keeps a zero or negative speed from dividing by zero.
    const double cycle = kDuration / std::max(m_speed, 1e-6);
    double t = std::fmod(std::max(0.0, seconds), cycle) / cycle;
    if (m_timingFunction) {
        t = m_timingFunction->valueForProgress(t);
    }
    const double scaled = t * double(m_values.size() - 1);
    // At t = 1 the index would be 4, with no point after it; the cap makes it 3 with part = 1. By
    // default 0.25 s eases to t = 0.125, so scaled is 0.5: halfway between the first two points.
    const int index = std::min(int(scaled), int(m_values.size()) - 2);
    const double part = scaled - index;
    return m_values[index] + (m_values[index + 1] - m_values[index]) * part;
}

void YFScanningLineAnimation::tick() {
    // Cleared first, so a line that has lost its parent ends the run and isAnimating turns false.
    m_tickTask = 0;
    if (!m_lineView || !m_lineView->parent()) {
        return;
    }
    const QPointF centre = positionAt(Clock::nowSeconds() - m_startSeconds);
    m_lineView->move(int(std::lround(centre.x() - m_lineView->width() / 2.0)), int(std::lround(centre.y())));
    m_tickTask = Clock::schedule(
        kFrameInterval, [this] { tick(); }, this);
}
