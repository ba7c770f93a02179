/*
 * Paints a ring of twelve fading spokes and turns it by moving the brightest one a step at a time.
 * startAnimating() schedules the first step(), and step() then schedules its own successor until
 * stopAnimating() cancels the pending task.
 */
#include "UIActivityIndicatorView.h"

#include "Clock.h"

#include <QPainter>

UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("activityIndicator"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_color = style == UIActivityIndicatorViewStyle::Gray ? QColor(153, 153, 153) : QColor(Qt::white);
    m_diameter = style == UIActivityIndicatorViewStyle::WhiteLarge ? 37 : 20;
    resize(sizeHint());
    // Hidden at first under the default m_hidesWhenStopped; startAnimating() shows it.
    setVisible(!m_hidesWhenStopped && parent);
}

UIActivityIndicatorView::~UIActivityIndicatorView() {
    // The pending callback captures this, so it must not outlive the view.
    if (m_task) {
        Clock::cancel(m_task);
    }
}

QSize UIActivityIndicatorView::sizeHint() const {
    return {m_diameter, m_diameter};
}

void UIActivityIndicatorView::startAnimating() {
    // A second start would otherwise set up a parallel chain of steps and double the speed.
    if (m_animating) {
        return;
    }
    m_animating = true;
    show();
    m_task = Clock::schedule(
        kStepSeconds, [this] { step(); }, this);
}

void UIActivityIndicatorView::stopAnimating() {
    m_animating = false;
    if (m_task) {
        Clock::cancel(m_task);
        m_task = 0;
    }
    if (m_hidesWhenStopped) {
        hide();
    }
}

void UIActivityIndicatorView::setHidesWhenStopped(bool hides) {
    m_hidesWhenStopped = hides;
    if (!m_animating) {
        setVisible(!hides);
    }
}

void UIActivityIndicatorView::setColor(const QColor& color) {
    m_color = color;
    update();
}

void UIActivityIndicatorView::step() {
    // This task has already fired, so its id is cleared before anything could try to cancel it.
    m_task = 0;
    if (!m_animating) {
        return;
    }
    m_phase = (m_phase + 1) % 12;
    update();
    m_task = Clock::schedule(
        kStepSeconds, [this] { step(); }, this);
}

void UIActivityIndicatorView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    const double spokeWidth = side * 0.09;
    QPen pen(m_color, spokeWidth, Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < 12; ++i) {
        // The brightest spoke leads; the ones behind it fade out.
        const int age = (m_phase - i + 12) % 12;
        QColor color = m_color;
        // Opacity falls by a twelfth per step of age: with phase 0, spoke 11 has age 1 and gets
        // 11/12. From age 9 on it stays at a quarter, so the whole ring remains visible.
        color.setAlphaF(m_color.alphaF() * std::max(0.25, 1.0 - age / 12.0));
        pen.setColor(color);
        painter.setPen(pen);
        painter.save();
        painter.rotate(i * 30.0);
        // Drawn upwards from the centre; the rotation by 30 degrees per spoke puts it in its
        // place.
        painter.drawLine(QPointF(0, -side * 0.27), QPointF(0, -side * 0.45));
        painter.restore();
    }
}
