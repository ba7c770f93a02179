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

// The ring's outer edge moved in on the one side that keeps the most of it, so that it leaves
// the rectangle clear; as it was when no side can (the rectangle lies over the whole ring).
QRect keptClearOf(const QRect& ring, const QRect& clear) {
    if (!ring.intersects(clear)) {
        return ring;
    }
    QRect best = ring;
    qint64 bestArea = -1;
    const QRect cuts[] = {
        QRect(QPoint(clear.right() + 1, ring.top()), ring.bottomRight()),
        QRect(ring.topLeft(), QPoint(clear.left() - 1, ring.bottom())),
        QRect(QPoint(ring.left(), clear.bottom() + 1), ring.bottomRight()),
        QRect(ring.topLeft(), QPoint(ring.right(), clear.top() - 1)),
    };
    for (const QRect& cut : cuts) {
        // A ring needs room for its band on both sides.
        if (cut.width() <= 2 * kOutset || cut.height() <= 2 * kOutset) {
            continue;
        }
        const qint64 area = qint64(cut.width()) * cut.height();
        if (area > bestArea) {
            best = cut;
            bestArea = area;
        }
    }
    return best;
}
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

void UIFocusRing::surround(const QList<QRect>& parts, const QList<QRect>& keepClear) {
    // The ring lies just outside the element, but inside the window.
    QList<QRect> rings;
    QRect bounds;
    for (const QRect& part : parts) {
        if (part.isEmpty()) {
            continue;
        }
        QRect ring = part.adjusted(-kOutset, -kOutset, kOutset, kOutset);
        for (const QRect& clear : keepClear) {
            ring = keptClearOf(ring, clear);
        }
        rings << ring;
        bounds |= ring;
    }
    if (bounds.isEmpty()) {
        hide();
        return;
    }
    setGeometry(bounds & parentWidget()->rect());
    m_parts.clear();
    for (const QRect& ring : rings) {
        m_parts << ring.translated(-pos());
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
