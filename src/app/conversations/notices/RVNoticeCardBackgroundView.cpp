#include "RVNoticeCardBackgroundView.h"

#include "ImageAssets.h"
#include "ImageUtilities.h"

#include <QPainter>

namespace {
// The corners of the card pictures, in picture pixels; the middle bands stretch.
constexpr double kCap = 24;
} // namespace

RVNoticeCardBackgroundView::RVNoticeCardBackgroundView(QWidget* parent)
    : QWidget(parent), m_normal(ImageAssets::image(QStringLiteral("bg_notice_cell_white_normal"))),
      m_pressed(ImageAssets::image(QStringLiteral("bg_notice_cell_white_pre"))) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RVNoticeCardBackgroundView::setHighlighted(bool highlighted) {
    if (m_highlighted != highlighted) {
        m_highlighted = highlighted;
        update();
    }
}

void RVNoticeCardBackgroundView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage& image = currentImage();
    if (image.isNull()) {
        return;
    }
    // Drawn at the pictures' own pixel ratio so the corners keep their size in points.
    painter.scale(1 / ImageAssets::kPixelRatio, 1 / ImageAssets::kPixelRatio);
    const QRectF target(0, 0, width() * ImageAssets::kPixelRatio, height() * ImageAssets::kPixelRatio);
    image_utilities::drawNinePatch(&painter, target, image, UIEdgeInsets{kCap, kCap, kCap, kCap});
}
