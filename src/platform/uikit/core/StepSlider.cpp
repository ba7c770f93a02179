/*
 * Draws a slider with discrete stops and turns mouse input into a stop index. Painting, dragging
 * and the accessible items take their positions from stopCenter(), so they agree on where a stop
 * is. Press and move only store a temporary knob position in m_dragX; release picks the nearest
 * stop and hands it to moveTo(), which ends the drag and reports a change.
 */
#include "StepSlider.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

StepSlider::StepSlider(QWidget* parent) : QWidget(parent) {
    installPaintedAccessibleFactory();
    setMinimumHeight(60);
}

void StepSlider::setMaxCount(int count) {
    // At least two stops, because stopCenter() divides by m_maxCount - 1. Shrinking pulls the
    // index in without a signal: index 4 becomes 2 when the count drops to 3.
    m_maxCount = std::max(2, count);
    m_index = std::clamp(m_index, 0, m_maxCount - 1);
    update();
}

void StepSlider::setIndex(int index) {
    // Out-of-range values are clamped, and valueChanged is not emitted here; only moveTo() does
    // that.
    m_index = std::clamp(index, 0, m_maxCount - 1);
    update();
}

void StepSlider::setLabels(const QStringList& labels) {
    m_labels = labels;
    // An empty list removes the captions but keeps the number of stops. A single caption still
    // gives two stops, the second without text.
    if (!labels.isEmpty()) {
        setMaxCount(int(labels.size()));
    }
    update();
}

void StepSlider::setTrackHeight(double height) {
    m_trackHeight = height;
    update();
}
void StepSlider::setTrackColor(const QColor& color) {
    m_trackColor = color;
    update();
}
void StepSlider::setTintColor(const QColor& color) {
    m_tintColor = color;
    update();
}
void StepSlider::setTrackCircleRadius(double radius) {
    m_trackCircleRadius = radius;
    update();
}
void StepSlider::setSliderCircleColor(const QColor& color) {
    m_circleColor = color;
    update();
}
void StepSlider::setSliderCircleRadius(double radius) {
    m_sliderCircleRadius = radius;
    update();
}
void StepSlider::setSliderCircleImage(const QImage& image) {
    m_circleImage = image;
    update();
}
void StepSlider::setLabelColor(const QColor& color) {
    m_labelColor = color;
    update();
}
void StepSlider::setLabelFont(const QFont& font) {
    m_labelFont = font;
    update();
}
void StepSlider::setLabelOffset(double offset) {
    m_labelOffset = offset;
    update();
}
void StepSlider::setLabelOrientation(LabelOrientation orientation) {
    m_orientation = orientation;
    update();
}

double StepSlider::trackY() const {
    if (m_labels.isEmpty()) {
        return height() / 2.0;
    }
    // The knob and the captions together are centred, so the captions stay inside the slider.
    const double captions = m_labelOffset + QFontMetricsF(m_labelFont).height();
    // With height 60, radius 8, offset 10 and a font height of 14, captions take 24 and top is (60
    // - 16 - 24) / 2 = 10. The track then lies at 18 with captions below, or at 42 with captions
    // above.
    const double top = (height() - 2 * m_sliderCircleRadius - captions) / 2.0;
    return m_orientation == LabelOrientation::Down ? top + m_sliderCircleRadius
                                                   : top + captions + m_sliderCircleRadius;
}

QPointF StepSlider::stopCenter(int index) const {
    const double inset = m_sliderCircleRadius;
    // The inset of one knob radius keeps the knob whole at both ends. For width 216, radius 8 and
    // five stops, the span is 200 and the centres are 8, 58, 108, 158 and 208.
    const double span = std::max(0.0, width() - 2 * inset);
    return {inset + span * index / double(m_maxCount - 1), trackY()};
}

int StepSlider::nearestStop(double x) const {
    const double inset = m_sliderCircleRadius;
    // The span is at least 1 here since it is a divisor. With the same five stops, x = 90 gives 82
    // / 200 * 4 = 1.64, which rounds to stop 2; points beyond the ends clamp to the outer stops.
    const double span = std::max(1.0, width() - 2 * inset);
    return std::clamp(int(std::lround((x - inset) / span * (m_maxCount - 1))), 0, m_maxCount - 1);
}

void StepSlider::moveTo(int index) {
    index = std::clamp(index, 0, m_maxCount - 1);
    // Ends the drag before the early return, so a knob released near its old stop still snaps back
    // to it.
    m_dragX = -1;
    update();
    if (index == m_index) {
        return;
    }
    // Stored before the notifications, so listeners that call index() read the new value.
    m_index = index;
    QAccessibleValueChangeEvent event(this, m_index);
    QAccessible::updateAccessibility(&event);
    emit valueChanged(m_index);
}

QString StepSlider::accessibleText() const {
    // A stop without a caption is announced by its number, counted from 1.
    return m_index < m_labels.size() ? m_labels.at(m_index) : QString::number(m_index + 1);
}

PaintedAccessibleSource::Item StepSlider::accessibleItem(int index) const {
    const QPointF center = stopCenter(index);
    // The accessible area is at least 24 wide and high, even around a smaller knob.
    const double r = std::max(m_sliderCircleRadius, 12.0);
    return {index < m_labels.size() ? m_labels.at(index) : QString::number(index + 1),
            QAccessible::RadioButton, QRectF(center.x() - r, center.y() - r, 2 * r, 2 * r).toAlignedRect(),
            index == m_index, true};
}

void StepSlider::mousePressEvent(QMouseEvent* event) {
    // Kept unclamped; paintEvent() limits it to the track when it draws.
    m_dragX = event->position().x();
    update();
}

void StepSlider::mouseMoveEvent(QMouseEvent* event) {
    m_dragX = std::clamp(event->position().x(), stopCenter(0).x(), stopCenter(m_maxCount - 1).x());
    update();
}

void StepSlider::mouseReleaseEvent(QMouseEvent* event) {
    moveTo(nearestStop(event->position().x()));
}

void StepSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF first = stopCenter(0);
    const QPointF last = stopCenter(m_maxCount - 1);
    // A negative m_dragX means no drag, and the knob then rests on the current stop.
    const double knobX = m_dragX >= 0 ? std::clamp(m_dragX, first.x(), last.x()) : stopCenter(m_index).x();
    painter.fillRect(QRectF(first.x(), trackY() - m_trackHeight / 2, last.x() - first.x(), m_trackHeight),
                     m_trackColor);
    // Painted over the full track, so the tint covers the part up to the knob.
    painter.fillRect(QRectF(first.x(), trackY() - m_trackHeight / 2, knobX - first.x(), m_trackHeight),
                     m_tintColor);
    painter.setFont(m_labelFont);
    const QFontMetricsF metrics(m_labelFont);
    for (int i = 0; i < m_maxCount; ++i) {
        const QPointF center = stopCenter(i);
        painter.setPen(Qt::NoPen);
        // Compared with the knob and not with m_index, so the stops change colour while the drag
        // is still going on.
        painter.setBrush(center.x() <= knobX ? m_tintColor : m_trackColor);
        painter.drawEllipse(center, m_trackCircleRadius, m_trackCircleRadius);
        if (i < m_labels.size()) {
            const double textHeight = metrics.height();
            const double y = m_orientation == LabelOrientation::Down
                                 ? center.y() + m_sliderCircleRadius + m_labelOffset
                                 : center.y() - m_sliderCircleRadius - m_labelOffset - textHeight;
            // Centred under its stop, but never cut by the slider's edges.
            const double textWidth = metrics.horizontalAdvance(m_labels.at(i));
            // A caption 40 wide around x = 8 would start at -12 and is moved to 0. The inner max
            // keeps the upper bound from falling below the lower one, which std::clamp requires,
            // when the text is wider than the slider.
            const double x = std::clamp(center.x() - textWidth / 2, 0.0, std::max(0.0, width() - textWidth));
            painter.setPen(m_labelColor);
            painter.drawText(QRectF(x, y, textWidth, textHeight), Qt::AlignCenter, m_labels.at(i));
        }
    }
    const QRectF knob(knobX - m_sliderCircleRadius, trackY() - m_sliderCircleRadius, 2 * m_sliderCircleRadius,
                      2 * m_sliderCircleRadius);
    if (!m_circleImage.isNull()) {
        painter.drawImage(knob, m_circleImage);
    } else {
        painter.setPen(QPen(QColor(0, 0, 0, 30), 0.5));
        painter.setBrush(m_circleColor);
        painter.drawEllipse(knob);
    }
}
