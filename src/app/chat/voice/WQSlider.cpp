/*
 * Draws a horizontal slider and turns presses and drags into values. Mouse input goes through
 * setValueFromX(), which stores the value by way of setValue() and then emits valueChanged();
 * setValue() and setRange() called from code only repaint. Painting derives the thumb from the
 * value and ends the filled track at the thumb's centre.
 */
#include "WQSlider.h"

#include "UIAccessibility.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr double kThumbSide = 31.0; // the platform thumb, before the 10 pt inset on each side

} // namespace

WQSlider::WQSlider(QWidget* parent) : QWidget(parent) {
    UIAccessibility::setRole(this, QAccessible::Slider);
    setAccessibleName(QStringLiteral("播放进度"));
}

void WQSlider::setSliderHeight(double height) {
    m_sliderHeight = height;
    update();
}

void WQSlider::setValue(double value) {
    m_value = std::clamp(value, m_minimum, m_maximum);
    update();
}

void WQSlider::setRange(double minimum, double maximum) {
    m_minimum = minimum;
    // A maximum below the minimum is raised to it, because std::clamp needs ordered bounds; the
    // current value is then clamped to the new range.
    m_maximum = std::max(minimum, maximum);
    setValue(m_value);
}

void WQSlider::setThumbImage(const QImage& image) {
    m_thumb = image;
    update();
}

void WQSlider::setMinimumTrackTintColor(const QColor& color) {
    m_minimumTrack = color;
    update();
}

void WQSlider::setMaximumTrackTintColor(const QColor& color) {
    m_maximumTrack = color;
    update();
}

QRectF WQSlider::trackRectForBounds(const QRectF&) const {
    return {0, 0, double(width()), m_sliderHeight};
}

QRectF WQSlider::thumbRectForBounds(const QRectF& bounds, const QRectF& trackRect, double value) const {
    // The platform's thumb for a track 2 pt further left and 4 pt wider, inset by 10 pt.
    const QRectF track = trackRect.adjusted(-2, 0, 2, 0);
    // An empty range puts the thumb at the left end instead of dividing by zero. With a width of
    // 200 and a value halfway, x is -2 + 0.5 * (204 - 31) = 84.5, and the inset leaves an 11 pt
    // square centred on 100.
    const double span = m_maximum > m_minimum ? (value - m_minimum) / (m_maximum - m_minimum) : 0;
    const double x = track.left() + span * (track.width() - kThumbSide);
    const double y = bounds.center().y() - kThumbSide / 2;
    return QRectF(x, y, kThumbSide, kThumbSide).adjusted(10, 10, -10, -10);
}

void WQSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    QRectF track = trackRectForBounds(bounds);
    // trackRectForBounds() returns a rectangle at the top edge, so it is centred vertically here.
    track.moveTop(bounds.center().y() - m_sliderHeight / 2);
    const QRectF thumb = thumbRectForBounds(bounds, track, m_value);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_maximumTrack);
    painter.drawRoundedRect(track, m_sliderHeight / 2, m_sliderHeight / 2);
    painter.setBrush(m_minimumTrack);
    painter.drawRoundedRect(
        QRectF(track.left(), track.top(), thumb.center().x() - track.left(), track.height()),
        m_sliderHeight / 2, m_sliderHeight / 2);
    // Grows the 11 pt thumb rectangle to a 19 pt picture without moving its centre.
    const QRectF picture = thumb.adjusted(-4, -4, 4, 4);
    if (!m_thumb.isNull()) {
        painter.drawImage(picture, m_thumb);
    } else {
        painter.setBrush(Qt::white);
        painter.drawEllipse(picture);
    }
}

void WQSlider::setValueFromX(double x) {
    // Positions outside the widget count as its ends. At x = 50 of 200 with a range of 0 to 60,
    // the ratio 0.25 gives 15.
    const double ratio = width() > 0 ? std::clamp(x / width(), 0.0, 1.0) : 0.0;
    setValue(m_minimum + ratio * (m_maximum - m_minimum));
    emit valueChanged(m_value);
}

void WQSlider::mousePressEvent(QMouseEvent* event) {
    setValueFromX(event->position().x());
}

void WQSlider::mouseMoveEvent(QMouseEvent* event) {
    setValueFromX(event->position().x());
}
