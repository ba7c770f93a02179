/*
 * Blurs an image in place with three rounds of a horizontal and a vertical box blur. Running sums
 * along each row or column keep the cost of a pixel the same for any window size. The passes rely
 * on premultiplied 32-bit pixels, so the public call converts first.
 */
#include "ShadowBlur.h"

#include <QImage>

#include <cmath>
#include <vector>

namespace {

// One box-blur pass over every channel of premultiplied pixels, along rows or columns.
void boxPass(QImage& image, int half, bool horizontal) {
    const int width = image.width();
    const int height = image.height();
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    // Entry i holds the channel totals of the first i pixels. A line is summed completely before
    // it is written, which allows working in place.
    std::vector<int> sums(std::size_t(length + 1) * 4);
    for (int lineIndex = 0; lineIndex < lines; ++lineIndex) {
        const auto pixel = [&](int i) -> QRgb* {
            return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(lineIndex)) + i
                              : reinterpret_cast<QRgb*>(image.scanLine(i)) + lineIndex;
        };
        for (int i = 0; i < length; ++i) {
            const QRgb p = *pixel(i);
            const int base = (i + 1) * 4;
            sums[std::size_t(base)] = sums[std::size_t(base - 4)] + qAlpha(p);
            sums[std::size_t(base + 1)] = sums[std::size_t(base - 3)] + qRed(p);
            sums[std::size_t(base + 2)] = sums[std::size_t(base - 2)] + qGreen(p);
            sums[std::size_t(base + 3)] = sums[std::size_t(base - 1)] + qBlue(p);
        }
        for (int i = 0; i < length; ++i) {
            const int from = std::max(0, i - half);
            const int to = std::min(length, i + half + 1);
            // The divisor stays full at the edges, so pixels beyond the image count as
            // transparent: with half 1, alphas 255, 0, 0 become 85, 85, 0.
            const int count = 2 * half + 1;
            const auto channel = [&](int c) {
                return (sums[std::size_t(to * 4 + c)] - sums[std::size_t(from * 4 + c)]) / count;
            };
            *pixel(i) = qRgba(channel(1), channel(2), channel(3), channel(0));
        }
    }
}

} // namespace

void ShadowBlur::blur(QImage& image, double radius) {
    // Radius 4 gives 1, a window of 3 pixels; a radius below 1.5 gives 0 and leaves the image
    // alone.
    const int half = int(std::lround(radius / 3));
    if (half <= 0 || image.isNull()) {
        return;
    }
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(image, half, true);
        boxPass(image, half, false);
    }
}
