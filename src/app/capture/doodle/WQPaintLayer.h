#pragma once

#include "WQPaintBrustProtocal.h"

#include <QImage>
#include <QObject>
#include <QSizeF>

#include <functional>
#include <memory>

// The drawing over the picture: feeds one finger's points to the brush, keeps the drawing as one
// bitmap between strokes, and records a snapshot in the undo history after every stroke. Its
// contents are transparent where nothing is drawn; points are in its own coordinates (points).
class WQPaintLayer : public QObject {
public:
    enum class Phase { Began, Changed, Ended, Cancelled };

    explicit WQPaintLayer(QObject* parent = nullptr);

    void setBounds(const QSizeF& size);
    [[nodiscard]] QSizeF bounds() const { return m_bounds; }
    void setPaintBrush(std::shared_ptr<WQPaintBrustProtocal> brush) { m_paintBrush = std::move(brush); }
    [[nodiscard]] const std::shared_ptr<WQPaintBrustProtocal>& paintBrush() const { return m_paintBrush; }
    [[nodiscard]] const QImage& bitmap() const { return m_bitmap; }
    [[nodiscard]] bool brushShouldDraw() const { return m_brushShouldDraw; }
    [[nodiscard]] bool canUndo() const { return m_canUndo; }
    [[nodiscard]] bool canRedo() const { return m_canRedo; }

    // One event of the stroke; ignored without a brush.
    void panGestureAction(Phase phase, const QPointF& point);
    void clear();
    void undo();
    void redo();

    // The drawing as displayed now, at the screen's scale.
    [[nodiscard]] const QImage& contents() const { return m_contents; }
    void drawInContext(QPainter& context);

    // Told when a part of the layer (its coordinates) must be shown again.
    void setNeedsDisplayHandler(std::function<void(const QRectF& rect)> handler) {
        m_needsDisplay = std::move(handler);
    }
    void setCanUndoChangedHandler(std::function<void(bool)> handler) {
        m_canUndoChanged = std::move(handler);
    }
    void setCanRedoChangedHandler(std::function<void(bool)> handler) {
        m_canRedoChanged = std::move(handler);
    }

private:
    void setCanUndo(bool can);
    void setCanRedo(bool can);
    void redraw(const QRectF& rect);
    [[nodiscard]] double scale() const;

    QSizeF m_bounds;
    std::shared_ptr<WQPaintBrustProtocal> m_paintBrush;
    QImage m_bitmap;
    QImage m_contents;
    bool m_brushShouldDraw = false;
    bool m_canUndo = false;
    bool m_canRedo = false;
    std::function<void(const QRectF&)> m_needsDisplay;
    std::function<void(bool)> m_canUndoChanged;
    std::function<void(bool)> m_canRedoChanged;
};
