#include "GRLabel.h"

#include <QFontMetricsF>
#include <QPainter>

GRLabel::GRLabel(QWidget* parent) : QLabel(parent) {
    setWordWrap(true);
}

void GRLabel::setVerticalAlignment(int alignment) {
    m_verticalAlignment = alignment;
    update();
}

void GRLabel::setNumberOfLines(int lines) {
    m_numberOfLines = std::max(0, lines);
    update();
}

QRectF GRLabel::textRectForBounds(const QRectF& bounds, int numberOfLines) const {
    const QFontMetricsF metrics(font());
    const int flags = Qt::TextWordWrap | (alignment() & Qt::AlignHorizontal_Mask);
    QRectF needed = metrics.boundingRect(QRectF(0, 0, bounds.width(), 1e6), flags, text());
    double height = needed.height();
    if (numberOfLines > 0) {
        height = std::min(height, metrics.lineSpacing() * numberOfLines);
    }
    height = std::min(height, bounds.height());
    double y = bounds.y() + (bounds.height() - height) / 2;
    if (m_verticalAlignment == Top) {
        y = bounds.y();
    } else if (m_verticalAlignment == Bottom) {
        y = bounds.y() + bounds.height() - height;
    }
    return {bounds.x(), y, bounds.width(), height};
}

void GRLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    const QRectF textRect = textRectForBounds(contentsRect(), m_numberOfLines);
    painter.setClipRect(textRect);
    painter.drawText(textRect, Qt::TextWordWrap | Qt::AlignTop | (alignment() & Qt::AlignHorizontal_Mask),
                     text());
}
