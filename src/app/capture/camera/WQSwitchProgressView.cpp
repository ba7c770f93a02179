/*
 * Paints the record button and passes its gestures on. Tap and long press reach the same delegate
 * method, which tells them apart by the recognizer it receives. A long press also animates two
 * separate scales: the ring scale resizes the widget itself, while the inner scale changes just
 * what paintEvent() draws. Progress is set from outside and causes a repaint, not a change of
 * size.
 */
#include "WQSwitchProgressView.h"

#include "UIAccessibility.h"
#include "UIColorXXKit.h"
#include "UILongPressGestureRecognizer.h"
#include "UITapGestureRecognizer.h"
#include "UIView.h"

#include <QPainter>

namespace {

constexpr double kGrowSeconds = 0.3;
constexpr int kInnerInset = 20;

} // namespace

WQSwitchProgressView::WQSwitchProgressView(QWidget* parent) : QWidget(parent) {
    m_tap = new UITapGestureRecognizer([this](UIGestureRecognizer* r) { tapAction(r); });
    addGestureRecognizer(this, m_tap);
    m_longPress = new UILongPressGestureRecognizer([this](UIGestureRecognizer* r) { longPress(r); });
    addGestureRecognizer(this, m_longPress);
    setAccessibleName(QStringLiteral("拍摄"));
    UIAccessibility::setRole(this, QAccessible::Button, [this] {
        // An accessibility press is delivered with the tap recognizer, so the delegate handles it
        // on the same path as a touch.
        if (m_delegate) {
            m_delegate->switchProgressViewGestureRecognizer(this, m_tap);
        }
    });
}

void WQSwitchProgressView::setCurrentProgress(double progress) {
    m_progress = progress;
    update();
}

void WQSwitchProgressView::setBaseFrame(const QRect& frame) {
    m_baseFrame = frame;
    // Applies the current scale again, so a new layout during a hold keeps the ring enlarged.
    setRingScale(m_ringScale);
}

void WQSwitchProgressView::setRingScale(double scale) {
    m_ringScale = scale;
    // The centre comes from the resting frame, not from the current geometry, so rounding can't
    // add up over the steps of an animation. The conversion to QRectF matters too: for a frame 80
    // wide at 0 it gives 40, where QRect::center() gives 39.
    const QPointF centre = QRectF(m_baseFrame).center();
    const double width = m_baseFrame.width() * scale;
    const double height = m_baseFrame.height() * scale;
    setGeometry(QRectF(centre.x() - width / 2, centre.y() - height / 2, width, height).toRect());
    update();
}

void WQSwitchProgressView::setInnerScale(double scale) {
    m_innerScale = scale;
    update();
}

void WQSwitchProgressView::tapAction(UIGestureRecognizer* recognizer) {
    if (m_delegate) {
        m_delegate->switchProgressViewGestureRecognizer(this, recognizer);
    }
}

void WQSwitchProgressView::longPress(UIGestureRecognizer* recognizer) {
    // The delegate hears of each state the recognizer reports, before any animation starts,
    // including states the branches below ignore.
    if (m_delegate) {
        m_delegate->switchProgressViewGestureRecognizer(this, recognizer);
    }
    const auto state = recognizer->state();
    if (state == UIGestureRecognizer::State::Began) {
        UIView::animate(kGrowSeconds, [this] {
            // These strings have to match the Q_PROPERTY names in the header.
            UIView::setAnimatedProperty(this, "ringScale", kHeldRingScale);
            UIView::setAnimatedProperty(this, "innerScale", kHeldInnerScale);
        });
    } else if (state == UIGestureRecognizer::State::Ended || state == UIGestureRecognizer::State::Cancelled) {
        // A cancelled press shrinks the button as a finished one does; otherwise it would stay
        // enlarged.
        UIView::animate(kGrowSeconds, [this] {
            UIView::setAnimatedProperty(this, "ringScale", 1.0);
            UIView::setAnimatedProperty(this, "innerScale", 1.0);
        });
    }
}

void WQSwitchProgressView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(UIColorXXKit::colorWithHexString(QStringLiteral("#d9d4d1")));
    painter.drawEllipse(bounds);
    // The centre disc is 20 points smaller than the ring at rest and scales on its own.
    const double inner = (m_baseFrame.width() - kInnerInset) * m_innerScale;
    // The disc is sized from the resting frame, so the ring's growth doesn't enlarge it. With a
    // frame 80 wide it measures 60 at rest and 60 * 0.48 = 28.8 when held.
    painter.setBrush(Qt::white);
    painter.drawEllipse(bounds.center(), inner / 2, inner / 2);
    if (m_progress <= 0) {
        return;
    }
    // Half the pen lies outside the radius, so the line width is taken off first. At a width of 80
    // the radius is 38.25, and the stroke's outer edge falls exactly at 40.
    const double radius = (bounds.width() - kLineWidth) / 2;
    QPen pen(UIColorXXKit::textGreenColor(), kLineWidth);
    // Qt's default square cap would carry the arc past its true angle.
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // drawArc() counts in sixteenths of a degree: progress 0.25 spans 1440 units, and values above
    // 1 stop at a full circle.
    const QRectF arc(bounds.center().x() - radius, bounds.center().y() - radius, 2 * radius, 2 * radius);
    // From the top, clockwise.
    painter.drawArc(arc, 90 * 16, -int(std::min(1.0, m_progress) * 360 * 16));
}
