/*
 * Shows a picture with the drawing layer on top and turns one-finger pans into strokes. Three
 * coordinate systems meet here: widget pixels affected by zoom, unzoomed bounds, and the layer's
 * own points starting at the picture's corner. Touches are converted inwards before they reach
 * WQPaintLayer, and its repaint areas are converted outwards. Exported pictures are composed
 * separately from the same two images, without the zoom.
 */
#include "WQPaintView.h"

#include "DeviceProfile.h"
#include "Dispatch.h"
#include "PhotoLibrary.h"
#include "UIPanGestureRecognizer.h"

#include <QBuffer>

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

WQPaintView::WQPaintView(QWidget* parent) : QWidget(parent), m_paintingLayer(new WQPaintLayer(this)) {
    m_paintingLayer->setNeedsDisplayHandler([this](const QRectF& rect) {
        // Layer to widget: first shift by the picture's corner, then zoom. With the corner at (10,
        // 20) and zoom 2, a 10 by 10 area at (5, 5) becomes 20 by 20 at (30, 50).
        const QRectF shown = QTransform::fromScale(m_transformScale, m_transformScale)
                                 .mapRect(rect.translated(m_imageFrame.topLeft()));
        // The extra pixel on each side covers edges blurred by smooth scaling.
        update(shown.toAlignedRect().adjusted(-1, -1, 1, 1));
    });
    // The owner's handler is looked up at call time, so it can be set or removed after
    // construction.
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
    m_paintingLayer->clear();
}

QRectF WQPaintView::imageFrameFor(QSizeF picture, QSizeF bounds) {
    QSizeF size = picture;
    if (size.width() > bounds.width() || size.height() > bounds.height()) {
        size = picture.scaled(bounds, Qt::KeepAspectRatio);
        // Rounded down to whole points so the scaled picture never exceeds the bounds.
        size = QSizeF(std::floor(size.width()), std::floor(size.height()));
    }
    // A missing picture has an invalid, negative size, so the frame takes the full bounds.
    if (size.width() <= 0) {
        size.setWidth(bounds.width());
    }
    if (size.height() <= 0) {
        size.setHeight(bounds.height());
    }
    // Centred: a 400 by 300 picture in 200 by 200 bounds becomes 200 by 150, placed at (0, 25).
    return {(bounds.width() - size.width()) / 2, (bounds.height() - size.height()) / 2, size.width(),
            size.height()};
}

void WQPaintView::setBackgroundImage(const QImage& image) {
    if (image.isNull() && m_backgroundImage.isNull()) {
        return;
    }
    // Strokes belong to the old picture, so they go before the layer takes its new size.
    m_paintingLayer->clear();
    m_backgroundImage = image;
    m_imageFrame = imageFrameFor(image.isNull() ? QSizeF() : image.deviceIndependentSize(), bounds());
    m_paintingLayer->setBounds(m_imageFrame.size());
    update();
}

void WQPaintView::resizeEvent(QResizeEvent*) {
    m_bounds = bounds();
    // Only an empty frame is filled in; once set, it survives later resizes, including those
    // caused by zooming.
    if (m_imageFrame.isEmpty()) {
        m_imageFrame = QRectF(QPointF(), m_bounds);
        m_paintingLayer->setBounds(m_imageFrame.size());
    }
}

QSizeF WQPaintView::bounds() const {
    // A resize from outside sets new bounds; the rounding of a zoomed size must not.
    return size() == (m_bounds * m_transformScale).toSize() ? m_bounds : QSizeF(size()) / m_transformScale;
}

void WQPaintView::setTransformScale(double scale) {
    if (scale <= 0 || scale == m_transformScale) {
        return;
    }
    // Must be read under the old scale, since bounds() relates the current size to it.
    m_bounds = bounds();
    m_transformScale = scale;
    resize((m_bounds * scale).toSize());
    update();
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
    // The inverse of the repaint conversion: at zoom 2 with the picture's corner at (10, 0), a
    // touch at (120, 80) becomes (50, 40).
    const QPointF point = recognizer->locationInView(this) / m_transformScale - m_imageFrame.topLeft();
    WQPaintLayer::Phase phase;
    switch (recognizer->state()) {
    case UIGestureRecognizer::State::Began:
        // Decided once per gesture. A pan that starts outside the picture draws nothing even if it
        // moves inside, while one that starts inside may run past the edge.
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
    // Events with more than one touch are kept from the brush, as two fingers are for zooming.
    if (m_touchShouldBegin && recognizer->numberOfTouches() <= 1) {
        m_paintingLayer->panGestureAction(phase, point);
    }
}

QImage WQPaintView::getPaintedImage() const {
    return renderedImage();
}

void WQPaintView::saveToPhotosAlbum() const {
    // The capture is evaluated here, before the task is queued, because rendering reads the
    // widget's state. Only the encoding and saving run in the background.
    dispatch::globalAsync([image = renderedImage()] {
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 90);
        PhotoLibrary::shared().saveImageData(data, QStringLiteral("jpg"), {});
    });
}

QImage WQPaintView::renderedImage() const {
    const double scale = DeviceProfile::current().scale;
    // Uses the unzoomed size, so the result does not depend on the current zoom. A 300 by 200
    // frame at scale 2 gives 600 by 400 pixels.
    const QSizeF size = m_backgroundImage.isNull() ? bounds() : m_imageFrame.size();
    QImage image((size * scale).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    // The format has no alpha, so transparent parts of the picture come out black.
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
    // Back to 1 so that receivers see a size in pixels; the painter is ended first because the
    // image must not change under it.
    image.setDevicePixelRatio(1.0);
    return image;
}

void WQPaintView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setClipRegion(event->region());
    // From here on drawing is in unzoomed points, so the picture and the layer share m_imageFrame
    // and stay aligned at any zoom.
    painter.scale(m_transformScale, m_transformScale);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_backgroundImage.isNull()) {
        painter.drawImage(m_imageFrame, m_backgroundImage);
    }
    if (!m_paintingLayer->contents().isNull()) {
        painter.drawImage(m_imageFrame, m_paintingLayer->contents());
    }
}
