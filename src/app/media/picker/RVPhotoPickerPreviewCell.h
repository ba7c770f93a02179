#pragma once

#include "RVPhotoItem.h"
#include "UICollectionViewCell.h"

#include <QImage>
#include <QPointer>
#include <QSizeF>

#include <functional>
#include <memory>

class AnimatedImage;
class AnimatedImageView;
class ClipPlayer;
class RVButton;
class RVCircleProgressView;
class UIImageView;
class UIScrollView;

// One full-screen page of the picker's previews: a first picture at once, then, when its screen
// asks, the full content by the item's kind (a large photo, a playing GIF, a Live Photo, a video
// with its play button), fetching cloud-only items behind a progress circle. The picture zooms
// by pinching and by double tap; a single tap is handed to the screen.
class RVPhotoPickerPreviewCell : public UICollectionViewCell {
    Q_OBJECT
    Q_PROPERTY(double zoomProgress READ zoomProgress WRITE setZoomProgress)

public:
    inline static const QString kReuseIdentifier = QStringLiteral("DatePreviewCellId");
    static constexpr double kDefaultMaximumZoomScale = 2.5;
    static constexpr double kLongImageExtraZoom = 0.5;
    static constexpr double kZoomSeconds = 0.3;

    explicit RVPhotoPickerPreviewCell(const QString& reuseIdentifier = kReuseIdentifier,
                                      QWidget* parent = nullptr);
    ~RVPhotoPickerPreviewCell() override;

    [[nodiscard]] const RVPhotoItemPtr& model() const { return m_model; }
    void setModel(const RVPhotoItemPtr& model);
    // Back to scale 1, at once.
    void resetScale();
    void requestHDImage();
    // Stops what the page loads or plays (see stopCancel).
    void cancelRequest();
    // The next cancelRequest leaves a GIF's animation and a video's player in place.
    void setStopCancel(bool stopCancel) { m_stopCancel = stopCancel; }
    [[nodiscard]] bool stopCancel() const { return m_stopCancel; }

    void setCellTapClick(std::function<void()> block) { m_cellTapClick = std::move(block); }
    void setCellDidPlayVideoBtn(std::function<void(bool playing)> block) {
        m_cellDidPlayVideoBtn = std::move(block);
    }
    void setCellDownloadICloudAssetComplete(std::function<void(RVPhotoPickerPreviewCell* cell)> block) {
        m_cellDownloadICloudAssetComplete = std::move(block);
    }

    // What the page shows.
    [[nodiscard]] UIScrollView* scrollView() const { return m_scrollView; }
    [[nodiscard]] AnimatedImageView* imageView() const { return m_imageView; }
    [[nodiscard]] UIImageView* livePhotoView() const { return m_livePhotoView; }
    [[nodiscard]] UIImageView* playerView() const { return m_playerView; }
    [[nodiscard]] RVButton* videoPlayBtn() const { return m_videoPlayBtn; }
    [[nodiscard]] RVCircleProgressView* progressView() const { return m_progressView; }
    [[nodiscard]] ClipPlayer* player() const { return m_player.get(); }
    [[nodiscard]] bool isPlaying() const;
    [[nodiscard]] int requestID() const { return m_requestID; }
    [[nodiscard]] const std::shared_ptr<AnimatedImage>& gifImage() const { return m_gifImage; }
    [[nodiscard]] const QImage& gifFirstFrame() const { return m_gifFirstFrame; }
    [[nodiscard]] bool hasLivePhoto() const { return !m_livePhoto.isNull(); }
    // How many times the Live Photo started playing from its beginning.
    [[nodiscard]] int livePhotoPlayCount() const { return m_livePhotoPlayCount; }
    [[nodiscard]] double zoomScale() const { return m_zoomScale; }
    [[nodiscard]] double maximumZoomScale() const { return m_maximumZoomScale; }
    // The picture's size on the page at scale 1.
    [[nodiscard]] QSizeF fittedImageSize() const { return m_fittedSize; }
    // The target size of the last high-definition photo request, in points.
    [[nodiscard]] QSizeF lastHDTargetSize() const { return m_lastHDTargetSize; }

    // Zooms so that the rectangle (picture coordinates at scale 1) fills the page.
    void zoomToRect(const QRectF& rect, bool animated);
    void setZoomScale(double scale, bool animated);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setup();
    void fitImage();
    void showFirstImage();
    void showImage(const QImage& image);
    void placeZoomedView();
    void singleTap();
    void doubleTap(QPointF pointInZoomedView);
    void didPlayBtnClick();
    void pausePlayerAndShowNaviBar();
    void startPlayer(const QString& path);
    void stopPlayer();
    void downloadICloudAssetComplete();
    void showCircle(double progress);
    void hideCircle();
    void cancelPhotosRequest();
    void loadNetworkPhoto();
    [[nodiscard]] QWidget* zoomedView() const;
    [[nodiscard]] bool isShowing(const RVPhotoItemPtr& item) const { return item && item == m_model; }
    [[nodiscard]] double zoomProgress() const { return m_zoomProgress; }
    void setZoomProgress(double progress);
    void applyZoom(double scale, QPointF offset);
    [[nodiscard]] QPointF offsetFor(double scale, QPointF point, QPointF pointOnScreen) const;

    RVPhotoItemPtr m_model;
    int m_requestID = -1;
    bool m_stopCancel = false;
    std::function<void()> m_cellTapClick;
    std::function<void(bool)> m_cellDidPlayVideoBtn;
    std::function<void(RVPhotoPickerPreviewCell*)> m_cellDownloadICloudAssetComplete;

    UIScrollView* m_scrollView = nullptr;
    QWidget* m_tapView = nullptr;
    AnimatedImageView* m_imageView = nullptr;
    UIImageView* m_livePhotoView = nullptr;
    UIImageView* m_playerView = nullptr;
    RVButton* m_videoPlayBtn = nullptr;
    RVCircleProgressView* m_progressView = nullptr;
    std::unique_ptr<ClipPlayer> m_player;
    std::shared_ptr<AnimatedImage> m_gifImage;
    QImage m_gifFirstFrame;
    QImage m_livePhoto;
    int m_livePhotoPlayCount = 0;

    QSizeF m_fittedSize;
    QSizeF m_lastHDTargetSize;
    double m_zoomScale = 1;
    double m_maximumZoomScale = kDefaultMaximumZoomScale;
    double m_pinchStartScale = 1;
    double m_zoomProgress = 0;
    double m_zoomFrom = 1;
    double m_zoomTo = 1;
    QPointF m_offsetFrom;
    QPointF m_offsetTo;
};
