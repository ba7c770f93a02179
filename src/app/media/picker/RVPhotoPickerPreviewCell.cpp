/*
 * Shows one media item as a zoomable page and loads its content in two stages. setModel clears
 * what the former item left, fits the new one to the page and asks for a quick first picture;
 * requestHDImage later fetches the full content by the item's type. Library requests of both
 * stages share m_requestID, so the second stage cancels the first. Loading callbacks carry the
 * item they were started for and touch the page only while isShowing still matches it, which lets
 * a page be reused for another item. Pinches, double taps and refits all end in applyZoom.
 */
#include "RVPhotoPickerPreviewCell.h"

#include "AnimatedImage.h"
#include "AnimatedImageView.h"
#include "ClipPlayer.h"
#include "ImageAssets.h"
#include "PhotoImageManager.h"
#include "RVButton.h"
#include "RVCircleProgressView.h"
#include "RVPhotoPickerHelper.h"
#include "UIAccessibility.h"
#include "UIImageView.h"
#include "UIPinchGestureRecognizer.h"
#include "UIScrollView.h"
#include "UITapGestureRecognizer.h"
#include "UIView.h"
#include "ViewAnimator.h"

#include <algorithm>

namespace {

const QString kPlayImage = QStringLiteral("icon_message_cell_videoPlay_gray");
const QString kPageName = QStringLiteral("预览图片");
const QString kPlayName = QStringLiteral("播放视频");
const QString kPauseName = QStringLiteral("暂停视频");

// A picture taller than 17:9 of its width counts as a long one.
bool isLong(double height, double width) {
    // The limit is strict: at width 900 it is 1700, so a height of 1700 is not long and 1701 is.
    return height > width / 9 * 17;
}

// A null item counts as no video, so callers can pass m_model unchecked.
bool isVideoItem(const RVPhotoItemPtr& item) {
    return item && item->subType == RVPhotoItem::kSubTypeVideo;
}

} // namespace

RVPhotoPickerPreviewCell::RVPhotoPickerPreviewCell(const QString& reuseIdentifier, QWidget* parent)
    : UICollectionViewCell(reuseIdentifier, parent) {
    setup();
}

RVPhotoPickerPreviewCell::~RVPhotoPickerPreviewCell() {
    // Runs while the child views still exist: the base class deletes them only after this body,
    // and cancelRequest touches several of them.
    cancelRequest();
}

void RVPhotoPickerPreviewCell::setup() {
    m_scrollView = new UIScrollView(contentView());
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    m_scrollView->setShowsVerticalScrollIndicator(false);
    m_scrollView->setAlwaysBounceVertical(false);

    // Takes the taps for the whole page. The picture views let mouse events through, and
    // placeZoomedView keeps this view as large as the scrolled content, so the margins beside a
    // picture respond too.
    m_tapView = new QWidget(m_scrollView->contentView());
    m_tapView->setAccessibleName(kPageName);
    UIAccessibility::setRole(m_tapView, QAccessible::Button, [this] { singleTap(); });
    m_imageView = new AnimatedImageView(m_scrollView->contentView());
    m_imageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_imageView->setContentMode(UIViewContentMode::ScaleToFill);

    // Lives outside the scroll view, so the frames and the play button keep the frame fitImage
    // gives them and do not follow the zoom.
    m_playerView = new UIImageView(contentView());
    m_playerView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_playerView->setContentMode(UIViewContentMode::ScaleAspectFill);
    m_playerView->hide();

    m_videoPlayBtn = new RVButton(contentView());
    // Checked means playing, and the picture and the spoken name follow from that in the toggled
    // handler.
    m_videoPlayBtn->setCheckable(true);
    m_videoPlayBtn->setImageNamed(kPlayImage);
    m_videoPlayBtn->setImageNamed(kPlayImage, RVButton::State::Highlighted);
    m_videoPlayBtn->setAccessibleName(kPlayName);
    // A click has already flipped the checked state when this runs. stopPlayer unchecks the button
    // from code, which emits toggled but not clicked, so the screen hears only of real clicks.
    connect(m_videoPlayBtn, &QAbstractButton::clicked, this, [this] { didPlayBtnClick(); });
    // A playing video shows no button over it; the whole picture stays the pause target.
    connect(m_videoPlayBtn, &QAbstractButton::toggled, this, [this](bool playing) {
        const QImage image = playing ? QImage() : ImageAssets::image(kPlayImage);
        m_videoPlayBtn->setImage(image);
        m_videoPlayBtn->setImage(image, RVButton::State::Highlighted);
        m_videoPlayBtn->setAccessibleName(playing ? kPauseName : kPlayName);
    });
    m_videoPlayBtn->hide();

    m_progressView = new RVCircleProgressView(contentView());
    m_progressView->hide();

    auto* single = new UITapGestureRecognizer([this](UIGestureRecognizer*) { singleTap(); });
    // The position is taken in the view that is zoomed at the time of the tap, because a Live
    // Photo may have replaced the still picture since setup.
    auto* twice = new UITapGestureRecognizer(
        [this](UIGestureRecognizer* g) { doubleTap(g->locationInView(zoomedView())); });
    twice->setNumberOfTapsRequired(2);
    // Without this the first tap of a double tap would already reach the screen's tap handler.
    single->requireGestureRecognizerToFail(twice);
    addGestureRecognizer(m_tapView, single);
    addGestureRecognizer(m_tapView, twice);
    auto* pinch = new UIPinchGestureRecognizer([this](UIGestureRecognizer* g) {
        auto* recognizer = static_cast<UIPinchGestureRecognizer*>(g);
        if (recognizer->state() == UIGestureRecognizer::State::Began) {
            // The recognizer's scale counts from the start of the gesture, so it multiplies this
            // remembered value: a pinch begun at 1.5 that reports 1.2 gives 1.8. Multiplying the
            // current scale instead would compound with each change.
            m_pinchStartScale = m_zoomScale;
        }
        if (recognizer->state() == UIGestureRecognizer::State::Began ||
            recognizer->state() == UIGestureRecognizer::State::Changed) {
            setZoomScale(m_pinchStartScale * recognizer->scale(), false);
        }
    });
    addGestureRecognizer(m_scrollView, pinch);
}

void RVPhotoPickerPreviewCell::resizeEvent(QResizeEvent* event) {
    UICollectionViewCell::resizeEvent(event);
    m_scrollView->setGeometry(rect());
    m_scrollView->setContentSize(size());
    m_progressView->move(width() / 2 - RVCircleProgressView::kSide / 2,
                         height() / 2 - RVCircleProgressView::kSide / 2);
    // Fitting again also returns the zoom to 1, since the old offset and limit belonged to the
    // former page size. Without an item there is nothing to fit until setModel.
    if (m_model) {
        fitImage();
    }
}

QWidget* RVPhotoPickerPreviewCell::zoomedView() const {
    // The Live Photo view is created once and afterwards only hidden, so the pointer alone does
    // not tell; the held picture does.
    return m_livePhotoView && !m_livePhoto.isNull() ? static_cast<QWidget*>(m_livePhotoView) : m_imageView;
}

bool RVPhotoPickerPreviewCell::isPlaying() const {
    // Asks the player rather than the button.
    return m_player && m_player->rate() > 0;
}

// ---- Fitting and zooming ----

void RVPhotoPickerPreviewCell::fitImage() {
    // Fits the whole picture into the page, by width first and by height when that would overflow,
    // and leaves it centred at scale 1.
    const double w = width();
    const double h = height();
    const QSizeF imageSize = m_model ? m_model->imageSize() : QSizeF();
    // An item without a usable size fills the page rather than dividing by zero.
    if (imageSize.width() <= 0 || imageSize.height() <= 0 || w <= 0 || h <= 0) {
        m_fittedSize = QSizeF(std::max(0.0, w), std::max(0.0, h));
        m_maximumZoomScale = kDefaultMaximumZoomScale;
    } else {
        const double fittedHeight = w / imageSize.width() * imageSize.height();
        if (fittedHeight > h) {
            // On a 400 x 800 page a 1000 x 5000 picture would be 2000 high at full width, so it is
            // fitted to 160 x 800. Spanning the page then takes a zoom of 400 / 160 = 2.5, and the
            // extra 0.5 makes the limit 3.
            m_fittedSize = QSizeF(imageSize.width() * h / imageSize.height(), h);
            m_maximumZoomScale = w / m_fittedSize.width() + kLongImageExtraZoom;
        } else {
            // On the same page a 4000 x 3000 picture becomes 400 x 300 and keeps the default
            // limit.
            m_fittedSize = QSizeF(w, fittedHeight);
            m_maximumZoomScale = kDefaultMaximumZoomScale;
        }
    }
    applyZoom(1, QPointF());
    // Read after applyZoom, which has just placed the image view at scale 1; player and button
    // take over that centred frame.
    const QRect frame = m_imageView->geometry();
    m_playerView->setGeometry(frame);
    m_videoPlayBtn->setGeometry(frame);
}

void RVPhotoPickerPreviewCell::placeZoomedView() {
    // Each axis on which the picture is smaller than the page is centred, the other starts at 0. A
    // fitted size of 400 x 300 at scale 2 on a 400 x 800 page gives 800 x 600 at (0, 100).
    const QSizeF zoomed = m_fittedSize * m_zoomScale;
    const double x = zoomed.width() < width() ? (width() - zoomed.width()) / 2 : 0;
    const double y = zoomed.height() < height() ? (height() - zoomed.height()) / 2 : 0;
    const QRect frame = QRectF(QPointF(x, y), zoomed).toRect();
    m_imageView->setGeometry(frame);
    if (m_livePhotoView) {
        m_livePhotoView->setGeometry(frame);
    }
    // The content is never smaller than the page, so the centring margin is part of it and that
    // axis has nothing to scroll. The example above has 800 x 800 of content.
    const QSizeF content(std::max<double>(width(), zoomed.width()),
                         std::max<double>(height(), zoomed.height()));
    m_scrollView->setContentSize(content);
    m_tapView->setGeometry(QRect(QPoint(), content.toSize()));
    m_tapView->lower();
}

// Finds the scroll offset that brings a point, in picture coordinates at scale 1, to a given place
// on the page at the given scale. With a fitted size of 400 x 300, a 400 x 800 page, scale 2 and
// the page centre as the place, the point (350, 150) gives (500, 0), which the limits turn into
// (400, 0).
QPointF RVPhotoPickerPreviewCell::offsetFor(double scale, QPointF point, QPointF pointOnScreen) const {
    const QSizeF zoomed = m_fittedSize * scale;
    const QPointF origin(zoomed.width() < width() ? (width() - zoomed.width()) / 2 : 0,
                         zoomed.height() < height() ? (height() - zoomed.height()) / 2 : 0);
    QPointF offset = origin + point * scale - pointOnScreen;
    // The upper bound is held at 0 or more because std::clamp needs ordered bounds, and a picture
    // smaller than the page would make it negative.
    offset.setX(std::clamp(offset.x(), 0.0, std::max(0.0, zoomed.width() - width())));
    offset.setY(std::clamp(offset.y(), 0.0, std::max(0.0, zoomed.height() - height())));
    return offset;
}

void RVPhotoPickerPreviewCell::applyZoom(double scale, QPointF offset) {
    m_zoomScale = scale;
    // The offset refers to the content size of the new scale, so the views are resized before it
    // is set.
    placeZoomedView();
    m_scrollView->setContentOffset(offset);
}

void RVPhotoPickerPreviewCell::resetScale() {
    // A running zoom animation would call setZoomProgress again at its next step and undo the
    // reset.
    ViewAnimator::shared().removeTweens(this, "zoomProgress");
    applyZoom(1, QPointF());
}

void RVPhotoPickerPreviewCell::setZoomScale(double scale, bool animated) {
    // The picture cannot be pinched below its fitted size. The bounds stay in order because
    // fitImage sets no limit below 1.
    scale = std::clamp(scale, 1.0, m_maximumZoomScale);
    const QPointF centre(width() / 2.0, height() / 2.0);
    const QPointF zoomedOrigin = m_imageView->geometry().topLeft();
    // Turns the page centre into picture coordinates at scale 1, so that the same spot stays in
    // the middle after zooming. With offset (400, 0), centre (200, 400), picture origin (0, 100)
    // and scale 2 the point is (300, 150).
    const QPointF point = (m_scrollView->contentOffset() + centre - zoomedOrigin) / m_zoomScale;
    m_zoomFrom = m_zoomScale;
    m_zoomTo = scale;
    m_offsetFrom = m_scrollView->contentOffset();
    m_offsetTo = offsetFor(scale, point, centre);
    if (!animated) {
        // A jump is the end of the same interpolation, so both ways share the values stored above.
        setZoomProgress(1);
        return;
    }
    // Written straight to the field, as the setter would also move the picture.
    m_zoomProgress = 0;
    UIView::animate(kZoomSeconds, [this] { UIView::setAnimatedProperty(this, "zoomProgress", 1.0); });
}

void RVPhotoPickerPreviewCell::zoomToRect(const QRectF& rect, bool animated) {
    // An empty rectangle would divide by zero below.
    if (rect.isEmpty()) {
        return;
    }
    // The smaller ratio wins so that the whole rectangle stays visible: 200 x 200 on a 400 x 800
    // page gives min(2, 4) = 2.
    const double scale =
        std::clamp(std::min(width() / rect.width(), height() / rect.height()), 1.0, m_maximumZoomScale);
    m_zoomFrom = m_zoomScale;
    m_zoomTo = scale;
    m_offsetFrom = m_scrollView->contentOffset();
    m_offsetTo = offsetFor(scale, rect.center(), QPointF(width() / 2.0, height() / 2.0));
    if (!animated) {
        setZoomProgress(1);
        return;
    }
    m_zoomProgress = 0;
    UIView::animate(kZoomSeconds, [this] { UIView::setAnimatedProperty(this, "zoomProgress", 1.0); });
}

// Moves scale and offset by the same fraction so that they arrive together: from scale 1 to 2.5, a
// progress of 0.4 gives 1.6.
void RVPhotoPickerPreviewCell::setZoomProgress(double progress) {
    m_zoomProgress = progress;
    applyZoom(m_zoomFrom + (m_zoomTo - m_zoomFrom) * progress,
              m_offsetFrom + (m_offsetTo - m_offsetFrom) * progress);
}

// ---- Gestures and playback ----

void RVPhotoPickerPreviewCell::singleTap() {
    if (m_cellTapClick) {
        m_cellTapClick();
    }
}

void RVPhotoPickerPreviewCell::doubleTap(QPointF pointInZoomedView) {
    // Any zoom, even a slight one from a pinch, goes back to the fitted size first.
    if (m_zoomScale > 1) {
        setZoomScale(1, true);
        return;
    }
    const QPointF point = pointInZoomedView / m_zoomScale;
    // A rectangle of the page size divided by the limit makes zoomToRect land exactly on that
    // limit: 400 x 800 and 2.5 give 160 x 320, and both ratios are 2.5 again.
    const QSizeF size(width() / m_maximumZoomScale, height() / m_maximumZoomScale);
    zoomToRect(QRectF(point - QPointF(size.width() / 2, size.height() / 2), size), true);
}

void RVPhotoPickerPreviewCell::didPlayBtnClick() {
    const bool playing = m_videoPlayBtn->isChecked();
    if (m_player) {
        playing ? m_player->play() : m_player->pause();
    }
    // The screen is told even when no player is loaded.
    if (m_cellDidPlayVideoBtn) {
        m_cellDidPlayVideoBtn(playing);
    }
}

void RVPhotoPickerPreviewCell::pausePlayerAndShowNaviBar() {
    if (!m_player) {
        return;
    }
    QPointer<RVPhotoPickerPreviewCell> self(this);
    // Loops the clip: it is rewound and played again once the seek has finished. The player is
    // looked up anew then, because stopPlayer may have dropped it meanwhile.
    m_player->seek(0, [self](bool) {
        if (self && self->m_player) {
            self->m_player->play();
        }
    });
}

// Prepares the clip but makes no play call; that comes from the button.
void RVPhotoPickerPreviewCell::startPlayer(const QString& path) {
    m_player = std::make_unique<ClipPlayer>();
    QPointer<RVPhotoPickerPreviewCell> self(this);
    // The handlers are in place before the source is set, so nothing reported while opening is
    // lost.
    m_player->setFrameHandler([self](const QImage& frame) {
        if (self) {
            self->m_playerView->setImage(frame);
        }
    });
    m_player->setDidPlayToEndHandler([self] {
        if (self) {
            self->pausePlayerAndShowNaviBar();
        }
    });
    m_player->setSource(path);
    m_playerView->show();
    // Frames go above the picture and the button above the frames, in this order, or the button
    // would be covered.
    m_playerView->raise();
    m_videoPlayBtn->raise();
}

void RVPhotoPickerPreviewCell::stopPlayer() {
    if (!m_player) {
        return;
    }
    // Detached first, so that a late end cannot rewind the clip and a late frame cannot repaint
    // the view while it is being stopped.
    m_player->setDidPlayToEndHandler({});
    m_player->setFrameHandler({});
    m_player->pause();
    // Brings back the play picture through the toggled handler.
    m_videoPlayBtn->setChecked(false);
    m_player.reset();
    m_playerView->setImage(QImage());
}

// ---- Loading ----

void RVPhotoPickerPreviewCell::showCircle(double progress) {
    m_progressView->setProgress(progress);
    m_progressView->show();
    m_progressView->raise();
}

void RVPhotoPickerPreviewCell::hideCircle() {
    m_progressView->hide();
}

void RVPhotoPickerPreviewCell::showImage(const QImage& image) {
    // The animation goes first, so that a still picture never shares the view with a GIF.
    m_imageView->setAnimatedImage(nullptr);
    m_imageView->setImage(image);
}

void RVPhotoPickerPreviewCell::cancelPhotosRequest() {
    // Positive numbers are live requests; -1 stands for none.
    if (m_requestID > 0) {
        PhotoImageManager::shared().cancelImageRequest(m_requestID);
    }
    m_requestID = -1;
}

void RVPhotoPickerPreviewCell::setModel(const RVPhotoItemPtr& model) {
    // Set before cancelling, so that late answers for the former item already fail isShowing.
    // cancelRequest then goes by the new item's type, which is why the former item's GIF, Live
    // Photo and player are cleared separately below.
    m_model = model;
    cancelRequest();
    // What an earlier item left loaded is not this item's.
    m_gifImage.reset();
    m_gifFirstFrame = QImage();
    // A held Live Photo picture implies that its view exists, since requestHDImage creates the
    // view before storing the picture.
    if (!m_livePhoto.isNull()) {
        m_livePhoto = QImage();
        m_livePhotoView->hide();
    }
    stopPlayer();
    m_progressView->hide();
    m_progressView->setProgress(0);
    resetScale();
    // Comes before showFirstImage, which reads m_fittedSize when it chooses a request size.
    fitImage();
    m_imageView->show();
    showFirstImage();
    m_playerView->setVisible(isVideoItem(m_model));
    m_videoPlayBtn->hide();
}

void RVPhotoPickerPreviewCell::showFirstImage() {
    // Shows the best picture already held by the item and asks the library only when there is
    // none. The copied pointer keeps the item alive for the callbacks and is what isShowing
    // compares.
    const RVPhotoItemPtr item = m_model;
    if (!item) {
        showImage(QImage());
        return;
    }
    QPointer<RVPhotoPickerPreviewCell> self(this);
    auto shown = [self, item](const QImage& image, const PhotoRequestInfo&) {
        if (self && self->isShowing(item)) {
            self->showImage(image);
        }
    };
    auto showHeld = [this, item](const QImage& image) {
        showImage(image);
        // Must follow showImage: the argument can be tempImage itself, and clearing it first would
        // show nothing. The item then lets go of the picture, and a later visit uses the next
        // source.
        item->tempImage = QImage();
    };
    if (item->type == RVPhotoItem::kCameraPhoto || item->type == RVPhotoItem::kCameraVideo) {
        if (!item->networkPhotoUrl.isEmpty()) {
            loadNetworkPhoto();
        } else {
            showHeld(item->thumbPhoto);
        }
        return;
    }
    if (item->type == RVPhotoItem::kLivePhoto) {
        if (!item->tempImage.isNull()) {
            showHeld(item->tempImage);
        } else if (item->asset) {
            showImage(QImage());
            m_requestID = RVPhotoPickerHelper::getPhotoForPHAsset(*item->asset, QSizeF(size()) * 0.5, shown);
        }
        return;
    }
    if (!item->previewPhoto.isNull()) {
        showHeld(item->previewPhoto);
        return;
    }
    if (!item->tempImage.isNull()) {
        showHeld(item->tempImage);
        return;
    }
    // Blanks the page so that the former item's picture does not stay until the request answers.
    showImage(QImage());
    if (!item->asset) {
        return;
    }
    const QSizeF imageSize = item->imageSize();
    const QSizeF target =
        isLong(m_fittedSize.height(), imageSize.width()) ? QSizeF(size()) * 0.6 : item->endImageSize() * 0.8;
    m_requestID = RVPhotoPickerHelper::getPhotoForPHAsset(*item->asset, target, shown);
}

void RVPhotoPickerPreviewCell::loadNetworkPhoto() {
    const RVPhotoItemPtr item = m_model;
    if (!item->downloadComplete) {
        // The counters live on the item, so a page that comes back resumes at the fraction
        // reached: 300 of 1200 bytes shows 0.25. An unknown total counts as 0 instead of dividing
        // by zero.
        showCircle(item->expectedSize > 0 ? double(item->receivedSize) / double(item->expectedSize) : 0);
    }
    QPointer<RVPhotoPickerPreviewCell> self(this);
    m_imageView->setImageWithURL(
        item->networkPhotoUrl, item->thumbPhoto,
        [self, item](qint64 received, qint64 expected) {
            // Stored even when the page has moved on to another item, for its next visit.
            item->receivedSize = received;
            item->expectedSize = expected;
            if (self && self->isShowing(item) && expected > 0) {
                self->m_progressView->setProgress(double(received) / double(expected));
            }
        },
        [self, item](const QImage& image, const QString& error, const QUrl&) {
            if (!self || !self->isShowing(item)) {
                return;
            }
            if (!error.isEmpty() || image.isNull()) {
                item->downloadError = true;
                self->m_progressView->show();
                self->m_progressView->showError();
                return;
            }
            item->downloadComplete = true;
            self->m_progressView->setProgress(1);
            self->hideCircle();
            // The true size is known only now, so the picture is fitted a second time.
            item->setImageSize(image.size());
            self->fitImage();
        });
}

void RVPhotoPickerPreviewCell::downloadICloudAssetComplete() {
    hideCircle();
    // Runs after every successful library load, but an item that was not cloud-only just loses its
    // circle. Clearing isICloud makes the screen's callback fire once per item.
    if (m_model && m_model->isICloud) {
        m_model->iCloudDownloading = false;
        m_model->isICloud = false;
        if (m_cellDownloadICloudAssetComplete) {
            m_cellDownloadICloudAssetComplete(this);
        }
    }
}

void RVPhotoPickerPreviewCell::requestHDImage() {
    cancelPhotosRequest();
    const RVPhotoItemPtr item = m_model;
    if (!item || !item->asset) {
        // Without a library asset only a recorded video in a local file has more to load. An
        // existing player is kept instead of being opened again.
        if (item && item->type == RVPhotoItem::kCameraVideo && !m_player && item->videoURL.isLocalFile()) {
            m_videoPlayBtn->show();
            startPlayer(item->videoURL.toLocalFile());
        }
        return;
    }
    const QSizeF imageSize = item->imageSize();
    // A long picture is sized by the page, 600 x 1200 for a 400 x 800 page, and others by their
    // own display size.
    const QSizeF target =
        isLong(imageSize.height(), imageSize.width()) ? QSizeF(size()) * 1.5 : item->endImageSize() * 2.5;
    QPointer<RVPhotoPickerPreviewCell> self(this);
    // Start and progress are the same for every kind: the circle is for cloud items only.
    auto start = [self, item](RVPhotoPickerHelper::RequestId id) {
        if (!self || !self->isShowing(item)) {
            return;
        }
        // Keeps the number current, so that cancelPhotosRequest reaches the request now running.
        self->m_requestID = id;
        if (item->isICloud) {
            // Starts from the value already shown, so the circle does not jump back to 0.
            self->showCircle(self->m_progressView->progress());
        }
        if (isVideoItem(item)) {
            self->m_videoPlayBtn->hide();
        }
    };
    auto progress = [self, item](double fraction) {
        if (self && self->isShowing(item) && item->isICloud) {
            self->showCircle(fraction);
        }
    };
    auto failed = [self, item](const PhotoRequestInfo&) {
        if (!self || !self->isShowing(item)) {
            return;
        }
        self->hideCircle();
        if (isVideoItem(item)) {
            self->m_videoPlayBtn->show();
        }
    };
    switch (item->type) {
    case RVPhotoItem::kLivePhoto:
        if (!m_livePhoto.isNull()) {
            ++m_livePhotoPlayCount;
            return;
        }
        if (item->iCloudRequestID != 0) {
            PhotoImageManager::shared().cancelImageRequest(item->iCloudRequestID);
            item->iCloudRequestID = -1;
        }
        m_requestID = RVPhotoPickerHelper::getLivePhotoForAsset(
            *item->asset, item->endImageSize(), start, progress,
            [self, item](const QImage& livePhoto) {
                if (!self || !self->isShowing(item)) {
                    return;
                }
                self->downloadICloudAssetComplete();
                if (!self->m_livePhotoView) {
                    self->m_livePhotoView = new UIImageView(self->m_scrollView->contentView());
                    self->m_livePhotoView->setAttribute(Qt::WA_TransparentForMouseEvents);
                    self->m_livePhotoView->setContentMode(UIViewContentMode::ScaleAspectFill);
                }
                self->m_livePhoto = livePhoto;
                // The image view's frame already includes the current zoom, so the Live Photo
                // appears exactly over the still.
                self->m_livePhotoView->setGeometry(self->m_imageView->geometry());
                self->m_livePhotoView->setImage(livePhoto);
                self->m_livePhotoView->show();
                // The still is hidden under the Live Photo until cancelRequest or setModel shows
                // it again.
                self->m_imageView->hide();
                ++self->m_livePhotoPlayCount;
            },
            [failed] { failed({}); });
        return;
    case RVPhotoItem::kPhoto:
        m_lastHDTargetSize = target;
        m_requestID = RVPhotoPickerHelper::getHighQualityFormatPhoto(
            *item->asset, target, start, progress,
            [self, item](const QImage& image) {
                if (self && self->isShowing(item)) {
                    self->downloadICloudAssetComplete();
                    self->showImage(image);
                }
            },
            failed);
        return;
    case RVPhotoItem::kGif:
        // An animation kept by setStopCancel is put back without loading the data again.
        if (m_gifImage) {
            m_imageView->setAnimatedImage(m_gifImage);
            return;
        }
        m_requestID = RVPhotoPickerHelper::getImageData(
            *item->asset, start, progress,
            [self, item](const QByteArray& data, int) {
                if (!self || !self->isShowing(item)) {
                    return;
                }
                self->downloadICloudAssetComplete();
                auto animated = AnimatedImage::animatedImageWithGIFData(data);
                const bool valid = animated && animated->isValid();
                // Data that does not decode as an animation is tried as an ordinary picture. The
                // frame is kept because cancelRequest shows it when the animation is dropped.
                self->m_gifFirstFrame = valid ? animated->posterImage() : QImage::fromData(data);
                item->tempImage = QImage();
                if (valid) {
                    self->m_imageView->setAnimatedImage(animated);
                    self->m_gifImage = animated;
                } else {
                    self->showImage(self->m_gifFirstFrame);
                }
            },
            failed);
        return;
    case RVPhotoItem::kVideo:
        // A player that survived cancelRequest keeps its clip, so nothing is fetched again.
        if (m_player) {
            return;
        }
        m_requestID = RVPhotoPickerHelper::getAVAssetWithPHAsset(
            *item->asset, start, progress,
            [self, item](const RVPhotoPickerHelper::VideoPtr& video) {
                if (!self || !self->isShowing(item) || !video) {
                    return;
                }
                self->downloadICloudAssetComplete();
                self->m_videoPlayBtn->show();
                self->startPlayer(video->filePath);
            },
            failed);
        return;
    default:
        return;
    }
}

void RVPhotoPickerPreviewCell::cancelRequest() {
    cancelPhotosRequest();
    m_videoPlayBtn->hide();
    m_progressView->hide();
    m_progressView->setProgress(0);
    if (!m_model) {
        m_stopCancel = false;
        return;
    }
    // Only the Live Photo's picture is released; its view stays for the next load, and the still
    // comes back in its place.
    if (m_model->type == RVPhotoItem::kLivePhoto && !m_livePhoto.isNull()) {
        m_livePhoto = QImage();
        m_livePhotoView->setImage(QImage());
        m_livePhotoView->hide();
        m_imageView->show();
    } else if (m_model->type == RVPhotoItem::kGif) {
        // Kept GIFs go on as they are; otherwise the animation is freed and its first frame stays
        // on the page.
        if (m_stopCancel) {
            m_stopCancel = false;
        } else {
            m_gifImage.reset();
            showImage(m_gifFirstFrame);
        }
    }
    if (isVideoItem(m_model) && m_player && !m_stopCancel) {
        stopPlayer();
    }
    // The request to keep content holds for one call only, whatever the item's type.
    m_stopCancel = false;
}
