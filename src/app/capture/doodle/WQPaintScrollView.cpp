/*
 * Fits the canvas to a picture and zooms it by pinching. setContentImage returns the zoom to 1,
 * sizes the canvas, gives it the picture and works out the zoom limit. Each pinch then goes
 * through setZoomScale, which resizes the canvas and corrects the scroll offset. Content size,
 * canvas size and zoom scale have to change together, since centring and offset limits are
 * computed from them.
 */
#include "WQPaintScrollView.h"

#include "DeviceProfile.h"
#include "RVPhotoPickerHelper.h"
#include "UIPinchGestureRecognizer.h"
#include "UIView.h"
#include "WQPaintView.h"

#include <algorithm>

WQPaintScrollView::WQPaintScrollView(QWidget* parent)
    : UIScrollView(parent), m_paintingView(new WQPaintView(contentView())) {
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
    setScrollEnabled(false);
    setBounces(false);
    m_paintingView->setGeometry(rect());
    m_pinch = new UIPinchGestureRecognizer([this](UIGestureRecognizer* r) { pinchGesture(r); });
    addGestureRecognizer(this, m_pinch);
}

QSizeF WQPaintScrollView::fittedSize(QSizeF picture) {
    const DeviceProfile& device = DeviceProfile::current();
    // On a 400 by 800 screen the box is 400 by 700. A picture of 800 by 600 becomes 400 by 300,
    // while one of 300 by 200 keeps its size.
    const QSizeF box(device.screenWidth, device.screenHeight - kMenuHeight);
    if (picture.width() <= box.width() && picture.height() <= box.height()) {
        return picture;
    }
    return picture.scaled(box, Qt::KeepAspectRatio);
}

double WQPaintScrollView::maximumZoomScaleFor(QSizeF picture) {
    const QSizeF display = RVPhotoPickerHelper::calculateDisplaySize(picture);
    // Guards the divisions below against an empty picture.
    if (display.width() <= 0 || display.height() <= 0) {
        return kDefaultMaximumZoomScale;
    }
    double z = 3 * picture.width() / display.width();
    if (display.width() > display.height()) {
        // A wide picture may also be zoomed according to how many times its displayed height fits
        // in the screen's height.
        z = std::max(z, DeviceProfile::current().screenHeight / display.height());
    }
    // The integer division gives a whole-number limit. A picture 1000 wide shown 400 wide gives z
    // = 7.5; half is above 2, and 7 / 2 yields 3.
    return z / 2 > kDefaultMaximumZoomScale ? double(int(z) / 2) : kDefaultMaximumZoomScale;
}

void WQPaintScrollView::setContentImage(const QImage& image) {
    m_contentImage = image;
    // The zoom is undone first, so that the resize below is in unzoomed points.
    m_paintingView->setTransformScale(1.0);
    m_zoomScale = 1.0;
    const QSizeF size = fittedSize(image.deviceIndependentSize());
    m_paintingView->resize(size.toSize());
    setContentSize(size);
    centrePaintingView();
    // Comes after the resize because the canvas places the picture within its current bounds. It
    // also clears the earlier drawing.
    m_paintingView->setBackgroundImage(image);
    m_maximumZoomScale = maximumZoomScaleFor(image.deviceIndependentSize());
}

void WQPaintScrollView::setZoomScale(double scale) {
    // The range is valid for clamp because maximumZoomScaleFor never returns less than 2, above
    // the minimum of 0.5.
    scale = std::clamp(scale, m_minimumZoomScale, m_maximumZoomScale);
    if (scale == m_zoomScale) {
        return;
    }
    // Measured before anything changes, in the content's old coordinates.
    const QPointF visibleCentre = contentOffset() + QPointF(width(), height()) / 2;
    const double change = scale / m_zoomScale;
    m_zoomScale = scale;
    m_paintingView->setTransformScale(scale);
    setContentSize(m_paintingView->size());
    centrePaintingView();
    // In a view 400 wide at offset 100, the centre is 300. Doubling the zoom moves that point to
    // 600, so the new offset is 400, subject to the limits below.
    const QPointF target = visibleCentre * change - QPointF(width(), height()) / 2;
    const QPointF end = maximumContentOffset();
    // The inner max keeps the upper limit from falling below 0 when the content is smaller than
    // the view.
    setContentOffset(QPointF(std::clamp(target.x(), 0.0, std::max(0.0, end.x())),
                             std::clamp(target.y(), 0.0, std::max(0.0, end.y()))));
}

void WQPaintScrollView::pinchGesture(UIGestureRecognizer* recognizer) {
    const auto* pinch = static_cast<UIPinchGestureRecognizer*>(recognizer);
    switch (pinch->state()) {
    case UIGestureRecognizer::State::Began:
        // Later factors multiply this starting zoom, not the latest one, so they do not compound:
        // from 1.5, a factor of 0.5 gives 0.75.
        m_pinchStartZoomScale = m_zoomScale;
        [[fallthrough]];
    case UIGestureRecognizer::State::Changed:
        if (pinch->scale() > 0) {
            setZoomScale(m_pinchStartZoomScale * pinch->scale());
        }
        break;
    default:
        break;
    }
}

void WQPaintScrollView::resizeEvent(QResizeEvent* event) {
    UIScrollView::resizeEvent(event);
    // With no picture the canvas simply fills the view; otherwise its size belongs to the picture
    // and zoom, and only its position is updated.
    if (m_contentImage.isNull() && m_zoomScale == 1.0) {
        m_paintingView->setGeometry(rect());
    } else {
        centrePaintingView();
    }
}

void WQPaintScrollView::centrePaintingView() {
    // Centred in the view while the canvas is smaller, in the content once it is larger.
    const QSize size = m_paintingView->size();
    // In a view 400 wide, a canvas and content 300 wide are centred at 200, putting the left edge
    // at 50. At 600 wide the centre is 300 and the edge 0.
    const double centreX = std::max<double>(width(), contentSize().width()) / 2;
    const double centreY = std::max<double>(height(), contentSize().height()) / 2;
    m_paintingView->move(int(centreX - size.width() / 2.0), int(centreY - size.height() / 2.0));
}
