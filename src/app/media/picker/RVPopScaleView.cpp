/*
 * Paints an image and a text under one scale about the centre, and pops by animating that scale up
 * to 1. Each setter stores its value and schedules a repaint, so the animation only has to write
 * the popScale property for the widget to redraw.
 */
#include "RVPopScaleView.h"

#include "UIView.h"

#include <QPainter>

namespace {

constexpr double kPopFrom = 0.1;
constexpr double kPopDuration = 0.7;
constexpr double kPopDamping = 0.4;
constexpr double kPopVelocity = 0.4;

} // namespace

RVPopScaleView::RVPopScaleView(QWidget* parent) : QWidget(parent) {
    // Mouse events go to the widget beneath, so the mark does not take clicks meant for it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RVPopScaleView::setImage(const QImage& image) {
    m_image = image;
    update();
}

void RVPopScaleView::setText(const QString& text) {
    m_text = text;
    update();
}

void RVPopScaleView::setTextHidden(bool hidden) {
    m_textHidden = hidden;
    update();
}

void RVPopScaleView::setTextColor(const QColor& color) {
    m_textColor = color;
    update();
}

void RVPopScaleView::setTextFont(const QFont& font) {
    m_font = font;
    update();
}

void RVPopScaleView::setPopScale(double scale) {
    m_scale = scale;
    update();
}

void RVPopScaleView::pop() {
    // Earlier animations go first, so that a previous pop cannot overwrite the reset scale.
    UIView::removeAllAnimations(this);
    setPopScale(kPopFrom);
    UIView::animateWithSpring(kPopDuration, 0, kPopDamping, kPopVelocity,
                              [this] { UIView::setAnimatedProperty(this, "popScale", 1.0); });
}

void RVPopScaleView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre = QRectF(rect()).center();
    // The transforms reach a point in reverse order: centre to origin, scale, then back. At scale
    // 0.5 in a 20 wide widget, the left edge moves from 0 to 5.
    painter.translate(centre);
    painter.scale(m_scale, m_scale);
    painter.translate(-centre);
    if (!m_image.isNull()) {
        painter.drawImage(QRectF(rect()), m_image);
    }
    if (!m_textHidden && !m_text.isEmpty()) {
        // Shrinking works on a copy, so m_font keeps its full size for a later, shorter text.
        QFont font = m_font;
        // The text shrinks to fit the width, as a label that adjusts its font size.
        while (font.pointSizeF() > 6 && QFontMetricsF(font).horizontalAdvance(m_text) > width() - 2) {
            font.setPointSizeF(font.pointSizeF() - 1);
        }
        painter.setFont(font);
        painter.setPen(m_textColor);
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }
}
