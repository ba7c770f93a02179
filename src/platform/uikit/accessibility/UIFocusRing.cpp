#include "UIFocusRing.h"

#include <QPainter>

namespace {
constexpr int kWidth = 2;
constexpr double kRadius = 4;
} // namespace

UIFocusRing::UIFocusRing(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void UIFocusRing::setColor(const QColor& color) {
    if (color != m_color) {
        m_color = color;
        update();
    }
}

void UIFocusRing::surround(const QRect& rect) {
    surround(QList<QRect>{rect});
}

void UIFocusRing::surround(const QList<QRect>& parts) {
    QRect bounds;
    for (const QRect& part : parts) {
        bounds |= part;
    }
    if (bounds.isEmpty()) {
        hide();
        return;
    }
    // The ring lies just outside the element, but inside the window.
    setGeometry(bounds.adjusted(-kWidth, -kWidth, kWidth, kWidth) & parentWidget()->rect());
    m_parts.clear();
    for (const QRect& part : parts) {
        if (!part.isEmpty()) {
            m_parts << part.adjusted(-kWidth, -kWidth, kWidth, kWidth).translated(-pos());
        }
    }
    raise();
    show();
    update();
}

void UIFocusRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, kWidth);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const double half = kWidth / 2.0;
    for (const QRect& part : m_parts) {
        painter.drawRoundedRect(QRectF(part).adjusted(half, half, -half, -half), kRadius, kRadius);
    }
}
