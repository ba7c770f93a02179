#include "ImageUtilities.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace image_utilities {

namespace {

constexpr double kRowsFilledAtOnce = 32;

} // namespace

QImage imageWithColor(const QColor& color, QSize size) {
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

QImage resized(const QImage& image, QSize size, ResizeMode mode) {
    if (image.isNull() || size.isEmpty()) {
        return {};
    }
    if (mode == ResizeMode::Stretch) {
        return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    const QSize scaled = image.size().scaled(
        size, mode == ResizeMode::AspectFit ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
    QImage result(size, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect target(QPoint((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2),
                       scaled);
    painter.drawImage(target, image);
    return result;
}

QImage cropped(const QImage& image, const QRect& rect) {
    const QRect inside = rect.intersected(image.rect());
    return inside.isEmpty() ? QImage() : image.copy(inside);
}

QImage centerSquare(const QImage& image) {
    const int side = std::min(image.width(), image.height());
    return cropped(image, QRect((image.width() - side) / 2, (image.height() - side) / 2, side, side));
}

void drawNinePatch(QPainter* painter, const QRectF& target, const QImage& image, const UIEdgeInsets& caps,
                   const QRectF& visible) {
    if (image.isNull() || target.isEmpty()) {
        return;
    }
    const double w = image.width();
    const double h = image.height();
    const double left = std::clamp(caps.left, 0.0, w);
    const double right = std::clamp(caps.right, 0.0, w - left);
    const double top = std::clamp(caps.top, 0.0, h);
    const double bottom = std::clamp(caps.bottom, 0.0, h - top);
    // Caps wider or taller than the target share it in proportion.
    const double sx = left + right > target.width() ? target.width() / (left + right) : 1.0;
    const double sy = top + bottom > target.height() ? target.height() / (top + bottom) : 1.0;
    // Caps that meet leave no middle band to stretch: the one pixel where they meet stretches.
    const auto middle = [](double from, double to, double size) {
        if (to - from >= 1.0) {
            return std::pair{from, to};
        }
        const double start = std::clamp(std::floor(from), 0.0, size - 1.0);
        return std::pair{start, start + 1.0};
    };
    const auto [middleLeft, middleRight] = middle(left, w - right, w);
    const auto [middleTop, middleBottom] = middle(top, h - bottom, h);
    const double bandX[][2] = {{0, left}, {middleLeft, middleRight}, {w - right, w}};
    const double bandY[][2] = {{0, top}, {middleTop, middleBottom}, {h - bottom, h}};
    const double targetX[] = {target.left(), target.left() + left * sx, target.right() - right * sx,
                              target.right()};
    const double targetY[] = {target.top(), target.top() + top * sy, target.bottom() - bottom * sy,
                              target.bottom()};
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Qt fills a scaled picture of many rows on its own helper threads and waits for them, and
    // the app's workers may be keeping those busy: a tall patch is drawn in bands of a few rows,
    // which Qt fills on this thread. The bands lie on one grid from the target's top, so a part
    // drawn alone matches the same part drawn whole.
    const double deviceScaleY = std::abs(painter->deviceTransform().m22());
    const double bandHeight = kRowsFilledAtOnce / (deviceScaleY > 0 ? deviceScaleY : 1.0);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRectF source(QPointF(bandX[column][0], bandY[row][0]),
                                QPointF(bandX[column][1], bandY[row][1]));
            const QRectF into(QPointF(targetX[column], targetY[row]),
                              QPointF(targetX[column + 1], targetY[row + 1]));
            if (source.width() <= 0 || source.height() <= 0 || into.width() <= 0 || into.height() <= 0) {
                continue;
            }
            // A patch stretched over a tall view is scaled whole by the painter however little of
            // it shows: only the visible part of the target is drawn, from its share of the source.
            const QRectF shown = visible.isNull() ? into : into.intersected(visible);
            if (shown.isEmpty()) {
                continue;
            }
            const double perX = source.width() / into.width();
            const double perY = source.height() / into.height();
            const double firstBand =
                target.top() + std::floor((shown.top() - target.top()) / bandHeight) * bandHeight;
            for (double bandTop = firstBand; bandTop < shown.bottom(); bandTop += bandHeight) {
                const QRectF band =
                    shown.intersected(QRectF(shown.left(), bandTop, shown.width(), bandHeight));
                if (band.isEmpty()) {
                    continue;
                }
                const QRectF from(source.left() + (band.left() - into.left()) * perX,
                                  source.top() + (band.top() - into.top()) * perY, band.width() * perX,
                                  band.height() * perY);
                painter->drawImage(band, image, from);
            }
        }
    }
    painter->restore();
}

QImage stretched(const QImage& image, QSize size, const UIEdgeInsets& caps) {
    if (image.isNull() || size.isEmpty()) {
        return {};
    }
    QImage result(size, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    drawNinePatch(&painter, QRectF(QPointF(0, 0), QSizeF(size)), image, caps);
    return result;
}

} // namespace image_utilities
