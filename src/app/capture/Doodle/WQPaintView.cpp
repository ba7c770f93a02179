/*
 * Draws a background picture with a layer of strokes over it, and can merge both into one image.
 * Pan gestures are turned into the layer's coordinates and passed on; the layer keeps the strokes
 * and their history and calls back when an area needs repainting or undo and redo become possible
 * or not. The image frame ties the two together: touches, repaints and drawing all use it, so it
 * and the layer's bounds must change together.
 */
#include "WQPaintView.h"

#include "DeviceProfile.h"
#include "UIPanGestureRecognizer.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

WQPaintView::WQPaintView(QWidget* parent) : QWidget(parent), m_paintingLayer(new WQPaintLayer(this)) {
    // The layer reports areas relative to its own origin, so they are shifted by the frame's
    // corner, rounded outwards and widened by a pixel on each side before the repaint.
    m_paintingLayer->setNeedsDisplayHandler([this](const QRectF& rect) {
        update(rect.translated(m_imageFrame.topLeft()).toAlignedRect().adjusted(-1, -1, 1, 1));
    });
    m_paintingLayer->setCanUndoChangedHandler([this](bool can) {
        if (m_canUndoChanged) {
            m_canUndoChanged(can);
        }
    });
    m_paintingLayer->setCanRedoChangedHandler([this](bool can) {
        if (m_canRedoChanged) {
            m_canRedoChanged(can);
        }
    });
    m_pan = new UIPanGestureRecognizer([this](UIGestureRecognizer* r) { panGesture(r); });
    addGestureRecognizer(this, m_pan);
}

WQPaintView::~WQPaintView() {
    // Taking the canvas down forgets its history when anything was drawn.
    m_canUndoChanged = nullptr;
    m_canRedoChanged = nullptr;
    // Both handlers are already null here, so a history change caused by this call reaches nobody
    // outside.
    m_paintingLayer->clear();
}

// Centres the picture in the bounds, shrinking it if needed but never enlarging it. A picture of
// 1000 by 333 in bounds of 300 by 300 scales to 300 by 99.9, is floored to 300 by 99 and lands at
// (0, 100.5).
QRectF WQPaintView::imageFrameFor(QSizeF picture, QSizeF bounds) {
    QSizeF size = picture;
    if (size.width() > bounds.width() || size.height() > bounds.height()) {
        size = picture.scaled(bounds, Qt::KeepAspectRatio);
        size = QSizeF(std::floor(size.width()), std::floor(size.height()));
    }
    // A null picture arrives as an invalid size of -1 by -1, so it takes the full bounds in both
    // directions.
    if (size.width() <= 0) {
        size.setWidth(bounds.width());
    }
    if (size.height() <= 0) {
        size.setHeight(bounds.height());
    }
    return {(bounds.width() - size.width()) / 2, (bounds.height() - size.height()) / 2, size.width(),
            size.height()};
}

void WQPaintView::setBackgroundImage(const QImage& image) {
    if (image.isNull() && m_backgroundImage.isNull()) {
        return;
    }
    // The old strokes belong to the old frame, so they go before the picture and the layer's
    // bounds change.
    m_paintingLayer->clear();
    m_backgroundImage = image;
    m_imageFrame = imageFrameFor(image.isNull() ? QSizeF() : image.deviceIndependentSize(), size());
    m_paintingLayer->setBounds(m_imageFrame.size());
    update();
}

void WQPaintView::resizeEvent(QResizeEvent*) {
    // Only an empty frame is filled from the widget's size; one that is already set stays as it
    // is.
    if (m_imageFrame.isEmpty()) {
        m_imageFrame = rect();
        m_paintingLayer->setBounds(m_imageFrame.size());
    }
}

void WQPaintView::setPaintBrush(std::shared_ptr<WQPaintBrustProtocal> brush) {
    m_paintingLayer->setPaintBrush(std::move(brush));
}

const std::shared_ptr<WQPaintBrustProtocal>& WQPaintView::paintBrush() const {
    return m_paintingLayer->paintBrush();
}

void WQPaintView::clear() {
    m_paintingLayer->clear();
}

void WQPaintView::undo() {
    m_paintingLayer->undo();
}

void WQPaintView::redo() {
    m_paintingLayer->redo();
}

void WQPaintView::panGesture(UIGestureRecognizer* recognizer) {
    const QPointF point = recognizer->locationInView(this) - m_imageFrame.topLeft();
    WQPaintLayer::Phase phase;
    switch (recognizer->state()) {
    case UIGestureRecognizer::State::Began:
        // Decided once at the start and kept for the whole gesture: a stroke begun inside the
        // picture may run out of it, while one begun outside draws nothing.
        m_touchShouldBegin = QRectF(QPointF(), m_imageFrame.size()).contains(point);
        phase = WQPaintLayer::Phase::Began;
        break;
    case UIGestureRecognizer::State::Changed:
        phase = WQPaintLayer::Phase::Changed;
        break;
    case UIGestureRecognizer::State::Ended:
        phase = WQPaintLayer::Phase::Ended;
        break;
    case UIGestureRecognizer::State::Cancelled:
        phase = WQPaintLayer::Phase::Cancelled;
        break;
    default:
        return;
    }
    // Steps made with more than one finger are not passed to the layer.
    if (m_touchShouldBegin && recognizer->numberOfTouches() <= 1) {
        m_paintingLayer->panGestureAction(phase, point);
    }
}

QImage WQPaintView::getPaintedImage() const {
    const double scale = DeviceProfile::current().scale;
    const QSizeF size = m_backgroundImage.isNull() ? QSizeF(this->size()) : m_imageFrame.size();
    QImage image((size * scale).toSize(), QImage::Format_RGB32);
    // With this ratio the painter works in points while the image holds full device pixels.
    image.setDevicePixelRatio(scale);
    // The format has no alpha, so see-through parts of the picture come out over black.
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds(QPointF(), size);
    if (!m_backgroundImage.isNull()) {
        painter.drawImage(bounds, m_backgroundImage);
    }
    if (!m_paintingLayer->contents().isNull()) {
        painter.drawImage(bounds, m_paintingLayer->contents());
    }
    painter.end();
    // Back at a ratio of 1 the result counts in pixels: a frame of 300 by 400 at scale 3 gives 900
    // by 1200.
    image.setDevicePixelRatio(1.0);
    return image;
}

void WQPaintView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_backgroundImage.isNull()) {
        painter.drawImage(m_imageFrame, m_backgroundImage);
    }
    if (!m_paintingLayer->contents().isNull()) {
        painter.drawImage(m_imageFrame, m_paintingLayer->contents());
    }
}
