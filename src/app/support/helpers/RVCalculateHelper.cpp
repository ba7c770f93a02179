/*
 * Formats amounts and measures wrapped text, with no state kept between calls.
 */
#include "RVCalculateHelper.h"

#include <QFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

QString RVCalculateHelper::formatFloat(float value) {
    if (std::fmod(value, 1.0f) == 0.0f) {
        return QString::asprintf("%.0f", double(value));
    }
    // The product is rounded to float again, so 0.1 becomes exactly 1 and counts as one decimal,
    // while 12.257 keeps a fraction and goes on to two.
    const float tenfold = value * 10.0f;
    if (std::fmod(tenfold, 1.0f) == 0.0f) {
        return QString::asprintf("%.1f", double(value));
    }
    return QString::asprintf("%.2f", double(value));
}

QSizeF RVCalculateHelper::calculateTextSize(const QString& text, QSizeF size, float font) {
    if (text.isEmpty() || size.width() <= 0 || size.height() <= 0) {
        return {};
    }
    // The system font as the screens kit makes it: the default family at a pixel size.
    QFont systemFont;
    // Qt refuses a pixel size of zero or less, hence the floor of 1; 13.5 rounds to 14.
    systemFont.setPixelSize(std::max(1, int(std::lround(font))));
    QTextLayout layout(text, systemFont);
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    double width = 0;
    double height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(size.width());
        line.setLeadingIncluded(true);
        const double lineHeight = line.height();
        if (height + lineHeight > size.height()) {
            break;
        }
        width = std::max(width, double(line.naturalTextWidth()));
        height += lineHeight;
    }
    layout.endLayout();
    return {std::min(width, size.width()), height};
}
