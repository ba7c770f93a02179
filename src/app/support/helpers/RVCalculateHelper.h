#pragma once

#include <QSizeF>
#include <QString>

class RVCalculateHelper {
public:
    // An amount with as few decimals as it needs, at most two, decided in single precision:
    // 12 -> "12", 12.5 -> "12.5", 12.257 -> "12.26", 2.675 -> "2.67".
    [[nodiscard]] static QString formatFloat(float value);
    // The size the text needs in the system font of that point size within the maximum size:
    // its lines wrapped at the width, each counted with the font's leading, the widest line's
    // width; as measured, not rounded up. Taller text is cut at the maximum height.
    [[nodiscard]] static QSizeF calculateTextSize(const QString& text, QSizeF size, float font);
};
