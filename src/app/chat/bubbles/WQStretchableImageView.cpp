#include "WQStretchableImageView.h"

#include "ImageUtilities.h"

#include <QPaintEvent>
#include <QPainter>

WQStretchableImageView::WQStretchableImageView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void WQStretchableImageView::setImage(const QImage& image, const UIEdgeInsets& caps) {
    m_image = image;
    m_caps = caps;
    update();
}

void WQStretchableImageView::setHighlightedImage(const QImage& image, const UIEdgeInsets& caps) {
    m_highlightedImage = image;
    m_highlightedCaps = caps;
    update();
}

void WQStretchableImageView::clearImages() {
    m_image = {};
    m_highlightedImage = {};
    update();
}

void WQStretchableImageView::setHighlighted(bool highlighted) {
    if (m_highlighted != highlighted) {
        m_highlighted = highlighted;
        update();
    }
}

void WQStretchableImageView::paintEvent(QPaintEvent* event) {
    const bool useHighlighted = m_highlighted && !m_highlightedImage.isNull();
    const QImage& image = useHighlighted ? m_highlightedImage : m_image;
    if (image.isNull()) {
        return;
    }
    const UIEdgeInsets& caps = useHighlighted ? m_highlightedCaps : m_caps;
    // The 9-patch works in image pixels; drawing in pixel space keeps a 2x picture's corners
    // at their size in points.
    const double ratio = image.devicePixelRatio();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(1.0 / ratio, 1.0 / ratio);
    const UIEdgeInsets pixelCaps{caps.top * ratio, caps.left * ratio, caps.bottom * ratio,
                                 caps.right * ratio};
    const QRectF exposed(QPointF(event->rect().topLeft()) * ratio, QSizeF(event->rect().size()) * ratio);
    image_utilities::drawNinePatch(&painter, QRectF(QPointF(0, 0), QSizeF(size()) * ratio), image, pixelCaps,
                                   exposed);
}
