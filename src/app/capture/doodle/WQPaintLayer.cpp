/*
 * Turns the phases of a finger's movement into a drawing held in two images. The bitmap has the
 * finished strokes, and the contents are that bitmap plus the stroke in progress, rebuilt by
 * redraw. When a stroke ends, the contents become the new bitmap and go to WQPaintImageManager;
 * undo and redo swap the bitmap for a stored one. Handlers tell the owner which area to repaint
 * and when undo or redo becomes possible or impossible.
 */
#include "WQPaintLayer.h"

#include "DeviceProfile.h"
#include "WQPaintImageManager.h"

#include <QPainter>

WQPaintLayer::WQPaintLayer(QObject* parent) : QObject(parent) {}

double WQPaintLayer::scale() const {
    return DeviceProfile::current().scale;
}

void WQPaintLayer::setBounds(const QSizeF& size) {
    m_bounds = size;
    redraw(QRectF(QPointF(), size));
}

void WQPaintLayer::setCanUndo(bool can) {
    // The handler runs only on a real change, so an owner that attaches late is not told the
    // current value.
    if (m_canUndo != can) {
        m_canUndo = can;
        if (m_canUndoChanged) {
            m_canUndoChanged(can);
        }
    }
}

void WQPaintLayer::setCanRedo(bool can) {
    if (m_canRedo != can) {
        m_canRedo = can;
        if (m_canRedoChanged) {
            m_canRedoChanged(can);
        }
    }
}

void WQPaintLayer::drawInContext(QPainter& context) {
    const QRectF bounds(QPointF(), m_bounds);
    if (!m_bitmap.isNull()) {
        // Drawing into the bounds rather than at a point makes the bitmap's own pixel ratio
        // irrelevant, which matters for snapshots read back from PNG.
        context.drawImage(bounds, m_bitmap);
    }
    if (m_brushShouldDraw && m_paintBrush) {
        m_paintBrush->drawInContext(context);
    }
}

void WQPaintLayer::redraw(const QRectF& rect) {
    // The whole drawing is composed again (the bitmap once, the stroke in progress on top), but
    // only the changed part is shown again.
    const QSize pixels = (m_bounds * scale()).toSize();
    if (pixels.isEmpty()) {
        m_contents = {};
    } else {
        // The buffer is reused while the pixel size stays the same. At scale 2, 300 by 200 points
        // need 600 by 400 pixels, and the pixel ratio lets brushes go on drawing in points.
        if (m_contents.size() != pixels) {
            m_contents = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            m_contents.setDevicePixelRatio(scale());
        }
        // Old pixels must go first, or translucent edges would build up with each pass. If the
        // bitmap shares this data after a stroke, QImage detaches here and the bitmap keeps its
        // pixels.
        m_contents.fill(Qt::transparent);
        QPainter painter(&m_contents);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        drawInContext(painter);
    }
    if (m_needsDisplay) {
        m_needsDisplay(rect);
    }
}

void WQPaintLayer::panGestureAction(Phase phase, const QPointF& point) {
    if (!m_paintBrush) {
        return;
    }
    switch (phase) {
    case Phase::Began:
        m_brushShouldDraw = true;
        m_paintBrush->beginAtPoint(point);
        break;
    case Phase::Changed:
        m_paintBrush->moveToPoint(point);
        break;
    case Phase::Ended:
    case Phase::Cancelled: {
        // The snapshot is the layer as shown: the earlier drawing and the finished stroke.
        const QImage shown = m_contents;
        m_paintBrush->end();
        // Switched off before the redraw below; the bitmap already holds the stroke, which would
        // otherwise be drawn twice.
        m_brushShouldDraw = false;
        setCanUndo(true);
        // A new stroke replaces whatever had been undone, matching the total that addImage cuts
        // back.
        setCanRedo(false);
        m_bitmap = shown;
        WQPaintImageManager::sharedImageManger().addImage(m_bitmap);
        redraw(QRectF(QPointF(), m_bounds));
        return;
    }
    }
    // Only Began and Changed get here, and the brush decides whether there is anything new to
    // show.
    if (m_paintBrush->needsDraw()) {
        redraw(m_paintBrush->redrawRect());
    }
}

void WQPaintLayer::clear() {
    if (m_bitmap.isNull()) {
        return;
    }
    m_bitmap = {};
    setCanUndo(false);
    setCanRedo(false);
    WQPaintImageManager::sharedImageManger().removeAllImages();
    redraw(QRectF(QPointF(), m_bounds));
}

void WQPaintLayer::undo() {
    if (!m_canUndo) {
        return;
    }
    auto& manager = WQPaintImageManager::sharedImageManger();
    // Null after the first stroke is undone, which drawInContext shows as an empty layer.
    m_bitmap = manager.imageForUndo();
    setCanUndo(manager.canUndo());
    setCanRedo(true);
    redraw(QRectF(QPointF(), m_bounds));
}

void WQPaintLayer::redo() {
    if (!m_canRedo) {
        return;
    }
    auto& manager = WQPaintImageManager::sharedImageManger();
    m_bitmap = manager.imageForRedo();
    // The manager has already moved its index, so this asks whether a further snapshot follows the
    // one just restored.
    setCanRedo(manager.canRedo());
    setCanUndo(true);
    redraw(QRectF(QPointF(), m_bounds));
}
