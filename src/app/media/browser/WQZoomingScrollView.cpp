/*
 * Fits one asset's picture into a scrolling view, zooms it, and swaps in sharper or smaller copies
 * as size and zoom demand. A new asset goes through updateDisplayImageIfNeed, which chooses the
 * image, and displayImage, which installs it and has the zoom limits worked out again. Pinch,
 * double tap and resize all change the scale through applyZoomScale, so that content size, picture
 * frame and crop overlay stay in step. Scrolling restarts a timer that lays the crop of the
 * full-size image over the visible area. Shrinking runs in the background and comes back to the
 * main thread, where a generation number tells whether its result may still be shown.
 */
#include "WQZoomingScrollView.h"

#include "AnimatedImage.h"
#include "Clock.h"
#include "Dispatch.h"
#include "ImageUtilities.h"
#include "NotificationCenter.h"
#include "RingLoadingView.h"
#include "UIAccessibility.h"
#include "UIPinchGestureRecognizer.h"
#include "UIView.h"
#include "WQAsset.h"

#include <QEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kZoomAnimationSeconds = 0.3;
// What a tap on the picture does for its page: it leaves the browser.
const QString kTapName = QStringLiteral("关闭大图");

// Multiplied as doubles: 50000 x 50000 is 2.5e9, more than a 32-bit int holds.
double area(QSizeF size) {
    return size.width() * size.height();
}

} // namespace

WQZoomingScrollView::WQZoomingScrollView(QWidget* parent) : UIScrollView(parent) {
    m_tapView = new WQGestureDetectingView(contentView());
    m_tapView->setGestureDetectingDelegate(this);
    UIView::setBackgroundColor(m_tapView, Qt::black);
    auto* imageView = new WQGestureDetectingImageView(contentView());
    imageView->setGestureDetectingDelegate(this);
    imageView->setBackgroundColor(Qt::black);
    imageView->setContentMode(UIViewContentMode::ScaleToFill);
    m_assetImageView = imageView;
    // A tap beside the picture closes it as one on it does; for a screen reader and the keyboard
    // the picture alone is 关闭大图, not a second stop of that name laid around it.
    UIAccessibility::setElementsHidden(m_tapView, true);
    makeTappableForAccessibility(imageView);

    // Inside this view until it has a parent to sit in: a view without one shows as a window of
    // its own, which takes the activation (and with it the focus) from the client's window.
    m_loadingIndicator = new RingLoadingView(RingLoadingView::Style::Progress, this);
    m_loadingIndicator->setLineWidth(4);
    m_loadingIndicator->setRadius(13);
    m_loadingIndicator->setStrokeColor(Qt::white);
    m_loadingIndicator->resize(40, 40);
    m_loadingIndicator->hide();

    setBackgroundColor(Qt::black);
    // The view is its own scroll delegate; scrollViewDidScroll is what gets the sharp crop
    // scheduled.
    setDelegate(this);
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);

    auto* pinch = new UIPinchGestureRecognizer([this](UIGestureRecognizer* g) {
        auto* recognizer = static_cast<UIPinchGestureRecognizer*>(g);
        if (recognizer->state() == UIGestureRecognizer::State::Began) {
            // The recognizer's scale counts from the start of the pinch, so it multiplies the
            // scale held then, not the current one: from 0.5, a factor of 2 gives 1.0.
            // setZoomScale keeps the result within the limits.
            m_pinchStartScale = m_zoomScale;
            hideCropOverlay();
        }
        if (recognizer->state() == UIGestureRecognizer::State::Began ||
            recognizer->state() == UIGestureRecognizer::State::Changed) {
            setZoomScale(m_pinchStartScale * recognizer->scale());
        }
    });
    addGestureRecognizer(this, pinch);

    NotificationCenter::defaultCenter().addObserver(
        WQAssetLoadingPregressNotification, this, [this](const Notification& note) {
            const QVariantMap info = note.object.toMap();
            // The notification arrives for other assets' loads too; only this view's asset may
            // move the ring.
            if (!m_asset || WQAsset::fromNotificationObject(info.value(kLoadingAssetKey)) != m_asset) {
                return;
            }
            m_loadingIndicator->setProgress(
                std::clamp(info.value(kAssetLoadedProgressKey).toDouble(), 0.0, 1.0));
        });
}

WQZoomingScrollView::~WQZoomingScrollView() {
    // The pending callback uses this view, so it must not outlive it.
    if (m_cropTask) {
        Clock::cancel(m_cropTask);
    }
    // The ring may be a child of this view's parent, in which case Qt would not delete it along
    // with this view. If the parent has deleted it already, the QPointer is null and the delete
    // does nothing.
    delete m_loadingIndicator.data();
}

bool WQZoomingScrollView::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange && m_loadingIndicator) {
        // setParent hides a widget, so the ring's state is read before the move and put back after
        // it. isVisibleTo gives the ring's own state even while the window around it is not on
        // screen.
        const bool shown = m_loadingIndicator->isVisibleTo(m_loadingIndicator->parentWidget());
        m_loadingIndicator->setParent(parentWidget() ? parentWidget() : this);
        m_loadingIndicator->setVisible(shown);
        placeLoadingIndicator();
    }
    return UIScrollView::event(event);
}

// With a picture shown, working out the limits again also returns the zoom to the minimum, so a
// resize ends any zoom the user had.
void WQZoomingScrollView::resizeEvent(QResizeEvent* event) {
    UIScrollView::resizeEvent(event);
    if (!m_shownImage.isNull()) {
        setMaxMinZoomScalesForCurrentBounds();
    }
    layoutZoomedView();
    placeLoadingIndicator();
}

void WQZoomingScrollView::placeLoadingIndicator() {
    if (m_loadingIndicator) {
        QRect frame(0, 0, 40, 40);
        // The centre must be in the coordinates of the ring's parent. For a 400 x 800 view at x =
        // 100 it is (199, 399) inside this view but (299, 399) beside it.
        frame.moveCenter(m_loadingIndicator->parentWidget() == this ? rect().center() : geometry().center());
        m_loadingIndicator->setGeometry(frame);
    }
}

bool WQZoomingScrollView::isLongPicture() const {
    return m_asset && m_asset->resolutionType() == WQAsset::Long;
}

bool WQZoomingScrollView::isGif() const {
    return m_asset && m_asset->type() == WQAsset::Gif;
}

// Only null cancels the earlier load; going from one asset to another leaves it running. Null also
// leaves the last picture on screen, since displayImage keeps what it has when given a null image.
void WQZoomingScrollView::setAsset(WQAsset* asset) {
    if (!asset && m_asset) {
        m_asset->cancelAnyLoading();
    }
    m_asset = asset;
    // Makes a shrink still running for the earlier call stale, so that it cannot replace what is
    // shown from here on.
    ++m_compressGeneration;
    // The change of view goes one way: a GIF view stays in place for later still pictures, which
    // displayImage gives it through setImage.
    if (asset && asset->type() == WQAsset::Gif &&
        !qobject_cast<WQGestureDetectingGifView*>(m_assetImageView)) {
        auto* gifView = new WQGestureDetectingGifView(contentView());
        gifView->setGestureDetectingDelegate(this);
        gifView->setBackgroundColor(Qt::black);
        replaceAssetImageView(gifView);
    }
    updateDisplayImageIfNeed();
    // Must follow the display update, because displayImage hides the ring.
    if (asset && asset->loadingInProgress()) {
        showLoadingIndicator();
    }
}

void WQZoomingScrollView::makeTappableForAccessibility(QWidget* view) {
    view->setAccessibleName(kTapName);
    // An accessibility press has no recognizer; viewSingleTapDetected uses neither argument, so
    // null will do.
    UIAccessibility::setRole(view, QAccessible::Button,
                             [this, view] { viewSingleTapDetected(view, nullptr); });
}

void WQZoomingScrollView::replaceAssetImageView(UIImageView* view) {
    makeTappableForAccessibility(view);
    delete m_assetImageView;
    m_assetImageView = view;
    // The new view is still empty. Forgetting the shown image keeps displayImage from taking the
    // same picture as already displayed and skipping it.
    m_shownImage = QImage();
    view->show();
    view->raise();
    // Raising the new picture would otherwise cover the sharp crop.
    if (m_cropedImageView) {
        m_cropedImageView->raise();
    }
}

void WQZoomingScrollView::prepareForReuse() {
    setZoomScale(m_minimumZoomScale);
    setContentOffset(QPointF(0, 0));
    // applyZoomScale hides the overlay only when the scale changes, so it is hidden here whatever
    // the scale was.
    hideCropOverlay();
}

void WQZoomingScrollView::updateDisplayImageIfNeed() {
    if (!m_asset) {
        displayImage(QImage());
        return;
    }
    QImage picture = m_asset->underlyingImage();
    if (picture.isNull()) {
        displayImage(m_asset->placeholderImage());
        return;
    }
    // A 5000 x 4000 picture has 20,000,000 points and is replaced by its shrunk copy. Long
    // pictures are exempt: 1000 x 20000 would shrink to 150 x 3000, too narrow to read at full
    // width.
    if (area(picture.size()) >= kLargeImageArea && m_asset->resolutionType() != WQAsset::Long) {
        if (!m_asset->compressedImage().isNull()) {
            picture = m_asset->compressedImage();
        } else {
            compressSourceImage(picture);
            // What is on screen stays, ring included, until the shrunk copy reaches displayImage;
            // the placeholder fills in only when nothing has been shown yet.
            if (!m_shownImage.isNull()) {
                return;
            }
            picture = m_asset->placeholderImage();
        }
    }
    displayImage(picture);
}

void WQZoomingScrollView::displayImage(const QImage& image) {
    // A null image does not clear the view: the earlier picture stays and is fitted again.
    if (image.isNull()) {
        hideLoadingIndicator();
        setMaxMinZoomScalesForCurrentBounds();
        layoutZoomedView();
        return;
    }
    // An equal cache key means the same pixels, so only the fit is renewed. GIFs are let through
    // because their data may have arrived while the still image stayed the same.
    if (!isGif() && image.cacheKey() == m_shownImage.cacheKey()) {
        hideLoadingIndicator();
        setMaxMinZoomScalesForCurrentBounds();
        layoutZoomedView();
        return;
    }
    // The old picture's zoom is undone before the new size is known. applyZoomScale still
    // multiplies by the old picture size, hence the content size set to zero after it.
    m_minimumZoomScale = m_maximumZoomScale = 1;
    applyZoomScale(1);
    setContentSize(QSizeF(0, 0));
    hideLoadingIndicator();
    auto* gifView = qobject_cast<AnimatedImageView*>(m_assetImageView);
    if (isGif() && gifView && m_asset && !m_asset->imageData().isEmpty()) {
        // The placeholder is set first as the still image, then the animation made from the data.
        // The size used for zooming comes from the image passed in, not from the animation.
        gifView->setImage(m_asset->placeholderImage());
        gifView->setAnimatedImage(AnimatedImage::animatedImageWithGIFData(m_asset->imageData()));
    } else {
        m_assetImageView->setImage(image);
    }
    m_shownImage = image;
    m_pictureSize = image.size();
    m_assetImageView->show();
    // Needs m_shownImage and m_pictureSize, both set just above, and applies the minimum scale to
    // them.
    setMaxMinZoomScalesForCurrentBounds();
    layoutZoomedView();
}

void WQZoomingScrollView::setMaxMinZoomScalesForCurrentBounds() {
    // Without a picture or a view size the divisions below have no meaning, so the earlier limits
    // stay.
    if (m_shownImage.isNull() || m_pictureSize.isEmpty() || width() <= 0 || height() <= 0) {
        return;
    }
    const double xScale = width() / m_pictureSize.width();
    const double yScale = height() / m_pictureSize.height();
    const double fit = std::min(xScale, yScale);
    double minimum;
    if (isLongPicture()) {
        // A long picture is fitted by width alone and scrolls vertically: 800 wide in a 400 wide
        // view starts at 0.5, whatever its height.
        minimum = xScale <= 1 ? xScale : 1 / xScale;
    } else {
        // Small pictures are not enlarged at the minimum. In a 400 x 800 view, 200 x 200 stays at
        // 1, while 1000 x 1000 gets min(0.4, 0.8) = 0.4.
        minimum = xScale >= 1 && yScale >= 1 ? 1 : fit;
    }
    // Keeps the maximum above the minimum, as std::clamp needs. In a 400 x 800 view, 1000 x 1000
    // gets 1 / 0.4 = 2.5; for 200 x 200, 1 / 2 is below the minimum of 1, so it gets 1 + 3 = 4.
    const double maximum = 1 / fit > minimum ? 1 / fit : minimum + 3;
    m_maximumZoomScale = maximum;
    m_minimumZoomScale = minimum;
    applyZoomScale(minimum);
}

void WQZoomingScrollView::setZoomScale(double scale, bool animated) {
    scale = std::clamp(scale, m_minimumZoomScale, m_maximumZoomScale);
    if (!animated) {
        applyZoomScale(scale);
        return;
    }
    const QSizeF target = m_pictureSize * scale;
    // The animated zoom holds the point in the middle of the view. With a width of 400, an offset
    // of 100 and a doubled scale, the centre goes from 300 to 600 and the offset to 400, then is
    // limited to the content's edges.
    const QPointF centre = contentOffset() + QPointF(width() / 2.0, height() / 2.0);
    const double ratio = m_zoomScale > 0 ? scale / m_zoomScale : 1;
    QPointF offset = centre * ratio - QPointF(width() / 2.0, height() / 2.0);
    offset.setX(std::clamp(offset.x(), 0.0, std::max(0.0, target.width() - width())));
    offset.setY(std::clamp(offset.y(), 0.0, std::max(0.0, target.height() - height())));
    m_zoomFrom = m_zoomScale;
    m_zoomTo = scale;
    m_offsetFrom = contentOffset();
    m_offsetTo = offset;
    m_zoomProgress = 0;
    UIView::animate(kZoomAnimationSeconds,
                    [this] { UIView::setAnimatedProperty(this, "zoomProgress", 1.0); });
}

void WQZoomingScrollView::zoomToRect(const QRectF& rect, bool animated) {
    // An empty rectangle would divide by zero below.
    if (rect.isEmpty()) {
        return;
    }
    // The smaller ratio keeps the whole rectangle in view: 200 x 200 in a 400 x 800 view gives
    // min(2, 4) = 2, before the zoom limits apply.
    const double scale = std::clamp(std::min(width() / rect.width(), height() / rect.height()),
                                    m_minimumZoomScale, m_maximumZoomScale);
    const QSizeF target = m_pictureSize * scale;
    QPointF offset = rect.center() * scale - QPointF(width() / 2.0, height() / 2.0);
    offset.setX(std::clamp(offset.x(), 0.0, std::max(0.0, target.width() - width())));
    offset.setY(std::clamp(offset.y(), 0.0, std::max(0.0, target.height() - height())));
    m_zoomFrom = m_zoomScale;
    m_zoomTo = scale;
    m_offsetFrom = contentOffset();
    m_offsetTo = offset;
    if (!animated) {
        // Full progress puts the target scale and offset in place at once, by the same path as the
        // animation.
        setZoomProgress(1);
        return;
    }
    m_zoomProgress = 0;
    UIView::animate(kZoomAnimationSeconds,
                    [this] { UIView::setAnimatedProperty(this, "zoomProgress", 1.0); });
}

void WQZoomingScrollView::setZoomProgress(double progress) {
    m_zoomProgress = progress;
    // The scale goes first, so that the content has this step's size before the offset is set
    // within it.
    applyZoomScale(m_zoomFrom + (m_zoomTo - m_zoomFrom) * progress);
    setContentOffset(m_offsetFrom + (m_offsetTo - m_offsetFrom) * progress);
}

// The one place that changes m_zoomScale. The crop overlay was cut for the old scale and would lie
// wrongly over the picture at a new one.
void WQZoomingScrollView::applyZoomScale(double scale) {
    if (scale != m_zoomScale) {
        hideCropOverlay();
    }
    m_zoomScale = scale;
    setContentSize(m_pictureSize * scale);
    layoutZoomedView();
}

void WQZoomingScrollView::layoutZoomedView() {
    const QSizeF frameSize = m_pictureSize * m_zoomScale;
    // A picture smaller than the view is centred on that axis, rounded down to a whole point; a
    // larger one starts at 0 and is scrolled.
    const double x = frameSize.width() < width() ? std::floor(float((width() - frameSize.width()) / 2)) : 0;
    const double y =
        frameSize.height() < height() ? std::floor(float((height() - frameSize.height()) / 2)) : 0;
    const QRect frame(int(x), int(y), int(std::lround(frameSize.width())),
                      int(std::lround(frameSize.height())));
    if (m_assetImageView->geometry() != frame) {
        m_assetImageView->setGeometry(frame);
    }
    m_tapView->setGeometry(contentView()->rect());
    // The background lies beneath the picture, so it takes only the taps that fall beside it.
    m_tapView->lower();
}

// The page hears of the tap whichever way the zoom goes. Away from the minimum the tap zooms back
// out; at the minimum it zooms in around the point.
void WQZoomingScrollView::handleDoubleTap(QPointF point) {
    if (m_gestureDelegate) {
        m_gestureDelegate->zoomScrollViewDidDoubleTaped(this);
    }
    if (!qFuzzyCompare(m_zoomScale, m_minimumZoomScale)) {
        setZoomScale(m_minimumZoomScale, true);
        return;
    }
    const double w = m_pictureSize.width();
    const double h = m_pictureSize.height();
    if (w <= 0 || h <= 0) {
        return;
    }
    double scale;
    // At the minimum, the tap fills an axis that still has a gap, width first; the 1-point margin
    // absorbs rounding. In a 400 x 800 view, 1000 x 1000 at 0.4 fills the width but is only 400
    // high, so it goes to 800 / 1000 = 0.8.
    if (w * m_zoomScale - width() < -1) {
        scale = width() / w;
    } else if (h * m_zoomScale - height() < -1) {
        scale = height() / h;
    } else {
        // With both axes filled, the tap goes halfway between the limits: 1000 x 2000 in a 400 x
        // 800 view has 0.4 and 2.5, giving 1.45.
        scale = (m_maximumZoomScale + m_minimumZoomScale) / 2;
    }
    // The part of the picture the view can show at that scale, 500 x 1000 for 0.8, so zoomToRect
    // arrives at the same scale again.
    const QSizeF size(width() / scale, height() / scale);
    zoomToRect(QRectF(point - QPointF(size.width() / 2, size.height() / 2), size), true);
}

// Touches no members, which lets compressSourceImage run it on a background thread. 8000 x 4000
// becomes 3000 x 1500; smaller pictures come back unchanged, as does the original if scaling
// fails.
QImage WQZoomingScrollView::compressIfNeededForSourceImage(const QImage& image) {
    if (image.isNull() || area(image.size()) < kLargeImageArea) {
        return image;
    }
    const double w = image.width();
    const double h = image.height();
    const QSize target = w > h ? QSize(int(kCompressedSide), int(h * kCompressedSide / w))
                               : QSize(int(w * kCompressedSide / h), int(kCompressedSide));
    QImage shrunk = image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return shrunk.isNull() ? image : shrunk;
}

void WQZoomingScrollView::compressSourceImage(const QImage& image) {
    if (image.isNull() || area(image.size()) < kLargeImageArea || !m_asset) {
        return;
    }
    QPointer<WQZoomingScrollView> self(this);
    QPointer<WQAsset> asset(m_asset.data());
    // Also tells apart two setAsset calls with the same asset, which comparing the pointers alone
    // would not.
    const quint64 generation = m_compressGeneration;
    // The image is captured by value, so its pixels last as long as the work. The QPointers are
    // only tested back on the main thread, where the view or the asset may have gone in the
    // meantime.
    dispatch::globalAsync([self, asset, generation, image] {
        const QImage shrunk = compressIfNeededForSourceImage(image);
        dispatch::mainAsync([self, asset, generation, shrunk] {
            // The copy is kept on the asset even if this view has moved on, so the next display
            // finds it ready.
            if (asset) {
                asset->setCompressedImage(shrunk);
            }
            // Only onto the page still showing that asset: the view may have been given another.
            if (self && asset && self->m_asset == asset && self->m_compressGeneration == generation) {
                self->displayImage(shrunk);
            }
        });
    });
}

void WQZoomingScrollView::scrollViewDidScroll(UIScrollView*) {
    // Each scroll restarts the wait: scrolls at 0, 0.2 and 0.4 s lead to one crop, at 0.9 s.
    if (m_cropTask) {
        Clock::cancel(m_cropTask);
    }
    m_cropTask = Clock::schedule(
        kCropDelay,
        [this] {
            // Cleared first, so that later code does not cancel a task that has already run.
            m_cropTask = 0;
            displayImageCropedIfNeeded();
        },
        this);
}

void WQZoomingScrollView::displayImageCropedIfNeeded() {
    if (!m_asset || m_asset->originImage().isNull() || qFuzzyCompare(m_zoomScale, m_minimumZoomScale)) {
        return;
    }
    const QImage origin = m_asset->originImage();
    // The crop is for large originals only, and only once the content covers the view on both
    // axes, since the overlay is as big as the view.
    if (area(origin.size()) <= kLargeImageArea || contentSize().width() < width() ||
        contentSize().height() < height()) {
        return;
    }
    // Origin pixels per content point. An 8000 wide origin in 1600 wide content gives 5, so a 400
    // x 800 view needs a 2000 x 4000 crop, just within kCropSide. At 1200 wide the height would
    // need about 5333, and no crop is made until the user zooms in further.
    const double r = origin.width() / contentSize().width();
    if (width() * r > kCropSide || height() * r > kCropSide) {
        return;
    }
    const QPointF offset = contentOffset();
    const QRect crop(int(offset.x() * r), int(offset.y() * r), int(width() * r), int(height() * r));
    if (!m_cropedImageView) {
        m_cropedImageView = new UIImageView(contentView());
        m_cropedImageView->hide();
    }
    // Placed at the scroll offset in content coordinates, the overlay covers just the visible area
    // and moves with the picture when scrolling goes on.
    m_cropedImageView->setGeometry(QRect(offset.toPoint(), size()));
    m_cropedImageView->setImage(image_utilities::cropped(origin, crop));
    if (m_cropedImageView->isHidden()) {
        m_cropedImageView->show();
        m_cropedImageView->raise();
    }
}

void WQZoomingScrollView::hideCropOverlay() {
    if (m_cropedImageView && !m_cropedImageView->isHidden()) {
        m_cropedImageView->lower();
        m_cropedImageView->hide();
    }
}

void WQZoomingScrollView::showLoadingIndicator() {
    if (!m_loadingIndicator) {
        return;
    }
    placeLoadingIndicator();
    m_loadingIndicator->show();
    // Once the ring sits beside this view rather than inside it, it could be left beneath it.
    m_loadingIndicator->raise();
    m_loadingIndicator->startAnimating();
}

void WQZoomingScrollView::hideLoadingIndicator() {
    if (!m_loadingIndicator) {
        return;
    }
    m_loadingIndicator->hide();
    // The next load starts with an empty ring instead of the last one's progress.
    m_loadingIndicator->setProgress(0);
    m_loadingIndicator->stopAnimating();
    m_loadingIndicator->lower();
}

void WQZoomingScrollView::viewSingleTapDetected(QWidget*, UIGestureRecognizer*) {
    if (m_gestureDelegate) {
        m_gestureDelegate->zoomScrollViewDidSingleTaped(this);
    }
}

void WQZoomingScrollView::viewDoubleTapDetected(QWidget*, UIGestureRecognizer* touch) {
    const QPointF inImage = touch->locationInView(m_assetImageView);
    // Dividing by the scale turns the position in the zoomed view into picture coordinates: 200 at
    // scale 0.4 is 500. A tap beside the picture gives a point outside it, and zoomToRect limits
    // the resulting offset.
    handleDoubleTap(inImage / (m_zoomScale > 0 ? m_zoomScale : 1));
}

void WQZoomingScrollView::viewLongPressDetected(QWidget*, UIGestureRecognizer*) {
    if (m_gestureDelegate) {
        m_gestureDelegate->zoomScrollViewDidLongPressed(this);
    }
}

// The picture and the background report through separate delegate interfaces; passing these on
// makes a gesture do the same on either.
void WQZoomingScrollView::imageViewSingleTapDetected(QWidget* view, UIGestureRecognizer* touch) {
    viewSingleTapDetected(view, touch);
}

void WQZoomingScrollView::imageViewDoubleTapDetected(QWidget* view, UIGestureRecognizer* touch) {
    viewDoubleTapDetected(view, touch);
}

void WQZoomingScrollView::imageViewLongPressDetected(QWidget* view, UIGestureRecognizer* touch) {
    viewLongPressDetected(view, touch);
}
