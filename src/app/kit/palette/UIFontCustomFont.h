#pragma once

#include <QFont>

// The brand typeface in three weights, and the system font at a size in points. Sizes are
// points of the logical screen, so fonts are sized in device-independent pixels.
class UIFontCustomFont {
public:
    [[nodiscard]] static QFont kxRegularOfSize(double size);
    [[nodiscard]] static QFont kxLightOfSize(double size);
    [[nodiscard]] static QFont kxBoldOfSize(double size);

    [[nodiscard]] static QFont systemFontOfSize(double size);
    [[nodiscard]] static QFont boldSystemFontOfSize(double size);

    // The brand families are aliases of this installed family, registered once on first use.
    static constexpr const char* kBrandFamilySource = "Noto Sans CJK SC";
    static constexpr const char* kRegularFamily = "Rovik-Regular";
    static constexpr const char* kBoldFamily = "Rovik-Blod-Bold";
    static constexpr const char* kLightFamily = "Rovik-Light";
};
