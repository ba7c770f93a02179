#pragma once

#include "WQPaintLayer.h"

#include <QImage>
#include <QWidget>

class UIGestureRecognizer;
class UIPanGestureRecognizer;

// The canvas: the picture centred in the view, the drawing layer over it in the picture's
// coordinates, one-finger pans turned into strokes, and the flattened export.
class WQPaintView : public QWidget {
    Q_OBJECT
public:
    explicit WQPaintView(QWidget* parent = nullptr);
    ~WQPaintView() override;

    void setBackgroundImage(const QImage& image);
    [[nodiscard]] const QImage& backgroundImage() const { return m_backgroundImage; }
    void setPaintBrush(std::shared_ptr<WQPaintBrustProtocal> brush);
    [[nodiscard]] const std::shared_ptr<WQPaintBrustProtocal>& paintBrush() const;
    void clear();
    void undo();
    void redo();
    [[nodiscard]] bool canUndo() const { return m_paintingLayer->canUndo(); }
    [[nodiscard]] bool canRedo() const { return m_paintingLayer->canRedo(); }
    // Observers of the two flags (the editor's undo button).
    void setCanUndoChangedHandler(std::function<void(bool)> handler) {
        m_canUndoChanged = std::move(handler);
    }
    void setCanRedoChangedHandler(std::function<void(bool)> handler) {
        m_canRedoChanged = std::move(handler);
    }

    // The picture with the drawing, at the picture's on-screen size times the screen scale.
    [[nodiscard]] QImage getPaintedImage() const;
    // Writes the same image into the photo library off the main thread; the outcome is not told.
    void saveToPhotosAlbum() const;

    // The view's own size before its zoom: strokes, the picture's place and the export are in
    // these points, whatever the zoom shows them at.
    [[nodiscard]] QSizeF bounds() const;
    // The zoom the canvas is shown at (a uniform transform about its top-left corner); the
    // widget's size is the bounds times this scale.
    void setTransformScale(double scale);
    [[nodiscard]] double transformScale() const { return m_transformScale; }

    [[nodiscard]] QRectF imageLayerFrame() const { return m_imageFrame; }
    [[nodiscard]] WQPaintLayer* paintingLayer() const { return m_paintingLayer; }
    [[nodiscard]] UIPanGestureRecognizer* panRecognizer() const { return m_pan; }

    // Where a picture of that point size goes in bounds of that size.
    [[nodiscard]] static QRectF imageFrameFor(QSizeF picture, QSizeF bounds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void panGesture(UIGestureRecognizer* recognizer);
    [[nodiscard]] QImage renderedImage() const;

    WQPaintLayer* m_paintingLayer;
    UIPanGestureRecognizer* m_pan;
    QImage m_backgroundImage;
    QRectF m_imageFrame;
    QSizeF m_bounds;
    double m_transformScale = 1.0;
    bool m_touchShouldBegin = false;
    std::function<void(bool)> m_canUndoChanged;
    std::function<void(bool)> m_canRedoChanged;
};
