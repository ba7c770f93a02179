#include "UIFocusRing.h"

#include <QPainter>

#include <utility>

namespace {
constexpr int kWidth = 2;
// A white line on either side of the coloured one, so that the ring stands out on any
// background: where its colour is close to what lies under it, the white is not.
constexpr int kHalo = 1;
constexpr int kOutset = kWidth + 2 * kHalo; // the ring's band, just outside the element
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
    setGeometry(bounds.adjusted(-kOutset, -kOutset, kOutset, kOutset) & parentWidget()->rect());
    m_parts.clear();
    for (const QRect& part : parts) {
        if (!part.isEmpty()) {
            m_parts << part.adjusted(-kOutset, -kOutset, kOutset, kOutset).translated(-pos());
        }
    }
    raise();
    show();
    update();
}

void UIFocusRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // Both pens run along the middle of the band: the white one fills it, the coloured one
    // leaves a halo on either side.
    const double middle = kOutset / 2.0;
    for (const auto& [color, width] : {std::pair{QColor(Qt::white), kOutset}, std::pair{m_color, kWidth}}) {
        painter.setPen(QPen(color, width));
        for (const QRect& part : m_parts) {
            painter.drawRoundedRect(QRectF(part).adjusted(middle, middle, -middle, -middle), kRadius,
                                    kRadius);
        }
    }
}
