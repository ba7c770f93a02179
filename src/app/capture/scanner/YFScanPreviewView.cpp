/*
 * Paints a dimmed overlay with a clear crop window over a camera picture and converts that window
 * into the coordinates a code reader works in. Painting, the tip's place and the rect of interest
 * each recompute the crop rectangle from the widget's bounds and the shared configuration, so they
 * agree without a cached copy. The scanning animation is the exception: it is handed the rectangle
 * once, when it is started.
 */
#include "YFScanPreviewView.h"

#include "AttributedLabel.h"
#include "DeviceProfile.h"
#include "YFScanningLineAnimation.h"

#include <QEvent>
#include <QPainter>
#include <QTransform>

#include <cmath>

// Each call makes its own animation item, so previews with default configurations do not move one
// shared line.
std::shared_ptr<YFScanPreviewViewConfiguration> YFScanPreviewViewConfiguration::defaultConfiguration() {
    auto configuration = std::make_shared<YFScanPreviewViewConfiguration>();
    configuration->scanningAnimationItem = YFScanningLineAnimation::defaultScanningLineAnimation();
    configuration->tipText = AttributedStringBuilder().append(kDefaultTipText).build();
    return configuration;
}

YFScanPreviewView::YFScanPreviewView(QWidget* parent,
                                     std::shared_ptr<YFScanPreviewViewConfiguration> configuration)
    : QWidget(parent),
      m_configuration(configuration ? std::move(configuration)
                                    : YFScanPreviewViewConfiguration::defaultConfiguration()) {
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_tipTextLabel = new AttributedLabel(this);
    QFont font = m_tipTextLabel->font();
    font.setPointSizeF(kTipFontSize);
    m_tipTextLabel->setFont(font);
    m_tipTextLabel->setAlignment(Qt::AlignCenter);
    m_tipTextLabel->setNumberOfLines(0);
    if (parent) {
        setGeometry(parent->rect());
    }
}

YFScanPreviewView* YFScanPreviewView::defaultPreview() {
    return new YFScanPreviewView();
}

void YFScanPreviewView::setConfiguration(std::shared_ptr<YFScanPreviewViewConfiguration> configuration) {
    // m_configuration is never null, so a null argument always goes on to a fresh default. Passing
    // the current object again after editing its fields does nothing here; a resize or layout
    // request makes the tip follow such edits.
    if (configuration && configuration == m_configuration) {
        return;
    }
    m_configuration =
        configuration ? std::move(configuration) : YFScanPreviewViewConfiguration::defaultConfiguration();
    layoutTip();
    update();
}

bool YFScanPreviewView::event(QEvent* event) {
    // Qt sends ParentChange once the new parent is in place, so this fills the new parent. Later
    // resizes of that parent are not followed here.
    if (event->type() == QEvent::ParentChange && parentWidget()) {
        setGeometry(parentWidget()->rect());
    }
    if (event->type() == QEvent::LayoutRequest) {
        layoutTip();
        update();
    }
    return QWidget::event(event);
}

void YFScanPreviewView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutTip();
}

// Insets the bounds by the margin, then keeps the width and recentres the height for the aspect
// ratio. Bounds of 375 x 667 with margin 60 and ratio 1 give an inset of 255 x 547 at (60, 60),
// then a 255 x 255 window at y = 60 + (547 - 255) / 2 = 206. The height is not limited to the
// inset, so a small ratio can reach beyond the bounds.
QRectF YFScanPreviewView::scanCropRect(const QRectF& bounds, const YFScanPreviewViewConfiguration& config) {
    const double margin = config.scanCropXMargin;
    QRectF inset = bounds.adjusted(margin, margin, -margin, -margin);
    if (config.scanCropAspectRatio != 0) {
        const double height = inset.width() / config.scanCropAspectRatio;
        inset = QRectF(inset.x(), inset.y() + (inset.height() - height) / 2, inset.width(), height);
    }
    return inset.translated(0, config.scanCropCenterYOffset);
}

QRectF YFScanPreviewView::getScanCropRect() const {
    return scanCropRect(QRectF(rect()), *m_configuration);
}

// The result's axes are swapped: its x and width come from the view's vertical direction, its y
// and height from the horizontal one.
QRectF YFScanPreviewView::rectOfInterest(const QSizeF& size, const QRectF& c) {
    const double W = size.width();
    const double H = size.height();
    if (W <= 0 || H <= 0) {
        return {};
    }
    // The view is squatter than 9:16, so the picture fills the width and loses its top and bottom.
    // For a 360 x 600 view G is 640 and cut is 20; a crop of 240 x 240 at (60, 180) becomes x =
    // 200 / 640 = 0.3125, y = 60 / 360 = 0.167, width 0.375 and height 0.667.
    if (H / W < 16.0 / 9.0) {
        const double G = W * 1920.0 / 1080.0;
        const double cut = (G - H) / 2;
        return {(cut + c.y()) / G, c.x() / W, c.height() / G, c.width() / W};
    }
    // Here the picture fills the height and loses its sides: a 360 x 720 view gives V = 405 and
    // 22.5 hidden on each side.
    const double V = H * 1080.0 / 1920.0;
    const double cut = (V - W) / 2;
    return {c.y() / H, (cut + c.x()) / V, c.height() / H, c.width() / V};
}

QRectF YFScanPreviewView::getRectOfInterest() const {
    return rectOfInterest(QSizeF(size()), getScanCropRect());
}

void YFScanPreviewView::startScanningAnimation() {
    if (m_configuration->scanningAnimationItem) {
        m_configuration->scanningAnimationItem->startAnimationInView(this, getScanCropRect());
    }
}

void YFScanPreviewView::stopScanningAnimation() {
    if (m_configuration->scanningAnimationItem) {
        m_configuration->scanningAnimationItem->stopAnimation();
    }
}

void YFScanPreviewView::hideTipView() {
    // layoutTip moves the label but makes no call to show it, so a later layout does not undo
    // this.
    m_tipTextLabel->hide();
}

QPainterPath YFScanPreviewView::cornerMarkPath(Corner corner) const {
    const auto& config = *m_configuration;
    const double W = config.angleLineWidth;
    const double H = config.angleLineHeight;
    const double B = config.scanCropBorderWidth;
    // E moves the mark's outer corner diagonally from the crop corner, inwards when positive. With
    // the default B = 0.5 and W = 2 the cases give -1.5, -0.25 and -0.75. The border's pen
    // straddles the crop edge, so -B / 2 is the border's outer edge.
    double E = 0;
    switch (config.angleAttachment) {
    case 0:
        E = B - W;
        break;
    case 1:
        E = -B / 2;
        break;
    case 2:
        E = (B - W) / 2;
        break;
    default:
        break;
    }
    QPainterPath shape;
    // The two arms overlap in a W x W square; winding fill keeps it solid where odd-even would
    // punch it out.
    shape.setFillRule(Qt::WindingFill);
    shape.addRect(0, 0, W, H);
    shape.addRect(0, 0, H, W);
    const QRectF crop = getScanCropRect();
    QPointF position;
    int quarterTurns = 0;
    switch (corner) {
    case Corner::TopLeft:
        position = {crop.x() + E, crop.y() + E};
        break;
    case Corner::TopRight:
        position = {crop.right() - E, crop.y() + E};
        quarterTurns = 1;
        break;
    case Corner::BottomRight:
        position = {crop.right() - E, crop.bottom() - E};
        quarterTurns = 2;
        break;
    case Corner::BottomLeft:
        position = {crop.x() + E, crop.bottom() - E};
        quarterTurns = 3;
        break;
    }
    // The transform applies to the shape in reverse: it first turns about its own outer corner,
    // then moves into place. Turns are clockwise on screen, so the top-left mark's right and down
    // arms point down and left at the top right.
    QTransform transform;
    transform.translate(position.x(), position.y());
    transform.rotate(90.0 * quarterTurns);
    return transform.map(shape).simplified();
}

void YFScanPreviewView::layoutTip() {
    const AttributedString& tip = m_configuration->tipText;
    if (tip.isEmpty()) {
        return;
    }
    const QRectF crop = getScanCropRect();
    AttributedString::Base base;
    base.font = m_tipTextLabel->font();
    base.alignment = Qt::AlignCenter;
    const double h = std::ceil(tip.boundingSize(kTipWidth, base).height());
    const double screenWidth = DeviceProfile::current().screenWidth;
    m_tipTextLabel->setAttributedText(tip);
    // With h = 18 and the crop at y = 206 the centre is at 180 and the label spans 171 to 189, so
    // the visible gap is h / 2 more than kTipSpacing.
    const QPointF centre(crop.center().x(), crop.y() - h - kTipSpacing);
    m_tipTextLabel->setGeometry(
        QRectF(centre.x() - screenWidth / 2, centre.y() - h / 2, screenWidth, h).toRect());
}

void YFScanPreviewView::paintEvent(QPaintEvent*) {
    const auto& config = *m_configuration;
    const QRectF crop = getScanCropRect();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    QPainterPath mask;
    // The crop lies inside both rectangles, so odd-even fill counts it twice and leaves it clear.
    mask.setFillRule(Qt::OddEvenFill);
    mask.addRect(QRectF(rect()));
    mask.addRect(crop);
    painter.fillPath(mask, config.maskFillColor);

    // Qt draws a pen of width 0 as a one-pixel line, so a zero border width has to be skipped
    // explicitly.
    if (config.showScanCropBorder && config.scanCropBorderWidth > 0) {
        painter.setPen(QPen(config.scanCropBorderColor, config.scanCropBorderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(crop);
    }
    for (const Corner corner : {Corner::TopLeft, Corner::TopRight, Corner::BottomRight, Corner::BottomLeft}) {
        painter.fillPath(cornerMarkPath(corner), config.angleLineColor);
    }
}
