#pragma once

#include "UIScrollView.h"
#include "UIScrollViewDelegate.h"
#include "WQGestureDetectingView.h"

#include <QImage>
#include <QPointer>

#include "RingLoadingView.h"
class UIImageView;
class WQAsset;
class WQZoomingScrollView;

class WQZoomingScrollViewDelegate {
public:
    virtual ~WQZoomingScrollViewDelegate() = default;
    virtual void zoomScrollViewDidSingleTaped(WQZoomingScrollView* view) { (void)view; }
    virtual void zoomScrollViewDidDoubleTaped(WQZoomingScrollView* view) { (void)view; }
    // Every state change of the long press, not only its start.
    virtual void zoomScrollViewDidLongPressed(WQZoomingScrollView* view) { (void)view; }
};

// The zoomable picture area of the picture and GIF pages: shows an asset's placeholder, then
// its picture or playing GIF, fitted and centred; pinch and double tap zoom between a minimum
// that fits the picture and a maximum; a ring shows the asset's loading progress; very large
// pictures are shrunk off the main thread, and a sharp crop of the full-size picture covers the
// visible area once the user has zoomed in and stopped for 0.5 s.
class WQZoomingScrollView : public UIScrollView,
                            private UIScrollViewDelegate,
                            private WQGestureDetectingViewDelegate,
                            private WQGestureDetectingImageViewDelegate {
    Q_OBJECT
    Q_PROPERTY(double zoomProgress READ zoomProgress WRITE setZoomProgress)
public:
    explicit WQZoomingScrollView(QWidget* parent = nullptr);
    ~WQZoomingScrollView() override;

    void setGestureDetectingDelegate(WQZoomingScrollViewDelegate* delegate) { m_gestureDelegate = delegate; }
    [[nodiscard]] WQAsset* asset() const { return m_asset; }
    // Null cancels what the earlier asset was loading.
    void setAsset(WQAsset* asset);
    [[nodiscard]] UIImageView* assetImageView() const { return m_assetImageView; }
    [[nodiscard]] UIImageView* cropedImageView() const { return m_cropedImageView; }
    [[nodiscard]] RingLoadingView* loadingIndicator() const { return m_loadingIndicator; }

    void prepareForReuse();
    void updateDisplayImageIfNeed();
    void displayImage(const QImage& image);
    void showLoadingIndicator();
    void hideLoadingIndicator();

    [[nodiscard]] double zoomScale() const { return m_zoomScale; }
    void setZoomScale(double scale, bool animated = false);
    [[nodiscard]] double minimumZoomScale() const { return m_minimumZoomScale; }
    [[nodiscard]] double maximumZoomScale() const { return m_maximumZoomScale; }
    [[nodiscard]] double initialZoomScaleWithMinScale() const { return m_minimumZoomScale; }
    // Zooms so that the rectangle (picture coordinates) fills the view.
    void zoomToRect(const QRectF& rect, bool animated);
    void setMaxMinZoomScalesForCurrentBounds();
    // The double tap at a point in picture coordinates.
    void handleDoubleTap(QPointF point);

    // The copy with a 3000-point longer side of a picture of 16,000,000 square points or more.
    [[nodiscard]] static QImage compressIfNeededForSourceImage(const QImage& image);
    static constexpr double kLargeImageArea = 16'000'000;
    static constexpr double kCompressedSide = 3000;
    static constexpr double kCropSide = 4000;
    static constexpr double kCropDelay = 0.5;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    [[nodiscard]] double zoomProgress() const { return m_zoomProgress; }
    void setZoomProgress(double progress);
    void applyZoomScale(double scale);
    void layoutZoomedView();
    void replaceAssetImageView(UIImageView* view);
    void makeTappableForAccessibility(QWidget* view);
    void compressSourceImage(const QImage& image);
    void displayImageCropedIfNeeded();
    void hideCropOverlay();
    void placeLoadingIndicator();
    [[nodiscard]] QSizeF pictureSize() const { return m_pictureSize; }
    [[nodiscard]] bool isLongPicture() const;
    [[nodiscard]] bool isGif() const;

    void scrollViewDidScroll(UIScrollView* scrollView) override;
    void viewSingleTapDetected(QWidget* view, UIGestureRecognizer* touch) override;
    void viewDoubleTapDetected(QWidget* view, UIGestureRecognizer* touch) override;
    void viewLongPressDetected(QWidget* view, UIGestureRecognizer* touch) override;
    void imageViewSingleTapDetected(QWidget* view, UIGestureRecognizer* touch) override;
    void imageViewDoubleTapDetected(QWidget* view, UIGestureRecognizer* touch) override;
    void imageViewLongPressDetected(QWidget* view, UIGestureRecognizer* touch) override;

    QPointer<WQAsset> m_asset;
    WQZoomingScrollViewDelegate* m_gestureDelegate = nullptr;
    WQGestureDetectingView* m_tapView = nullptr;
    UIImageView* m_assetImageView = nullptr;
    UIImageView* m_cropedImageView = nullptr;
    QPointer<RingLoadingView> m_loadingIndicator;
    QImage m_shownImage;
    QSizeF m_pictureSize;
    double m_zoomScale = 1;
    double m_minimumZoomScale = 1;
    double m_maximumZoomScale = 1;
    // The zoom animation: from the start scale and offset to the target ones.
    double m_zoomProgress = 0;
    double m_zoomFrom = 1;
    double m_zoomTo = 1;
    QPointF m_offsetFrom;
    QPointF m_offsetTo;
    double m_pinchStartScale = 1;
    quint64 m_cropTask = 0;
    quint64 m_compressGeneration = 0;
};
