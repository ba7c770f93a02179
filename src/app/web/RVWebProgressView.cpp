/*
 * Paints a bar whose width is a share of the widget's own, either gliding to a new value or
 * jumping there. setProgress stores the clamped target, and the animation moves the shown value
 * towards it, repainting at each step.
 */
#include "RVWebProgressView.h"

#include <QPainter>
#include <QVariantAnimation>

RVWebProgressView::RVWebProgressView(QWidget* parent)
    : QWidget(parent), m_animation(new QVariantAnimation(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_animation->setDuration(250);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shown = value.toDouble();
        update();
    });
}

void RVWebProgressView::setProgress(double progress, bool animated) {
    m_target = std::clamp(progress, 0.0, 1.0);
    // A running animation would overwrite a value set directly at its next step.
    m_animation->stop();
    if (animated) {
        // Starts from what is on screen, so a change of target halfway does not make the line
        // jump.
        m_animation->setStartValue(m_shown);
        m_animation->setEndValue(m_target);
        m_animation->start();
        return;
    }
    m_shown = m_target;
    update();
}

void RVWebProgressView::setProgressTintColor(const QColor& color) {
    m_tint = color;
    update();
}

void RVWebProgressView::paintEvent(QPaintEvent*) {
    if (m_shown <= 0) {
        return;
    }
    QPainter painter(this);
    // At 0.25 a widget 400 wide gets a bar of 100.
    painter.fillRect(QRectF(0, 0, width() * m_shown, height()), m_tint);
}
