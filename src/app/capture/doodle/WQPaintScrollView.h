#pragma once

#include "UIScrollView.h"

#include <QImage>

class UIGestureRecognizer;
class UIPinchGestureRecognizer;
class WQPaintView;

// Sizes the canvas to the picture, scaled down (never up) to fit the screen's width and its
// height less the editor's 100 points of menus, and centres it. Two fingers zoom the canvas
// between the minimum and maximum zoom scales; one finger always draws, so it never scrolls.
class WQPaintScrollView : public UIScrollView {
    Q_OBJECT
public:
    explicit WQPaintScrollView(QWidget* parent = nullptr);

    void setContentImage(const QImage& image);
    [[nodiscard]] const QImage& contentImage() const { return m_contentImage; }
    [[nodiscard]] WQPaintView* paintingView() const { return m_paintingView; }
    [[nodiscard]] UIPinchGestureRecognizer* pinchRecognizer() const { return m_pinch; }

    [[nodiscard]] double zoomScale() const { return m_zoomScale; }
    // Clamped to the minimum and maximum; the visible centre stays where it was.
    void setZoomScale(double scale);
    [[nodiscard]] double minimumZoomScale() const { return m_minimumZoomScale; }
    [[nodiscard]] double maximumZoomScale() const { return m_maximumZoomScale; }

    // The canvas size for a picture of that point size on the current screen.
    [[nodiscard]] static QSizeF fittedSize(QSizeF picture);
    // How far a picture of that point size may be zoomed: 2, or more for a picture with many
    // points per displayed point, so that its detail can be reached.
    [[nodiscard]] static double maximumZoomScaleFor(QSizeF picture);

    static constexpr int kMenuHeight = 100;
    static constexpr double kMinimumZoomScale = 0.5;
    static constexpr double kDefaultMaximumZoomScale = 2.0;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void pinchGesture(UIGestureRecognizer* recognizer);
    void centrePaintingView();

    WQPaintView* m_paintingView;
    UIPinchGestureRecognizer* m_pinch;
    QImage m_contentImage;
    double m_zoomScale = 1.0;
    double m_minimumZoomScale = kMinimumZoomScale;
    double m_maximumZoomScale = kDefaultMaximumZoomScale;
    double m_pinchStartZoomScale = 1.0;
};
