/*
 * Builds fonts sized in whole pixels, either from a brand alias with a matching weight or from the
 * application's default font. The first brand font registers the aliases, so the substitution
 * exists before a QFont names one of them.
 */
#include "UIFontCustomFont.h"

#include <mutex>

namespace {

QFont brandFont(const char* family, QFont::Weight weight, double size) {
    static std::once_flag registered;
    // Other threads asking for a brand font wait here until the three aliases are registered.
    std::call_once(registered, [] {
        for (const char* alias : {UIFontCustomFont::kRegularFamily, UIFontCustomFont::kBoldFamily,
                                  UIFontCustomFont::kLightFamily}) {
            QFont::insertSubstitution(QString::fromLatin1(alias),
                                      QString::fromLatin1(UIFontCustomFont::kBrandFamilySource));
        }
    });
    QFont font(QString::fromLatin1(family));
    font.setWeight(weight);
    // Qt takes whole pixel sizes above 0 only: 14.5 becomes 15, and 0.2 rounds to 0 and is raised
    // to 1.
    font.setPixelSize(qMax(1, qRound(size)));
    return font;
}

} // namespace

QFont UIFontCustomFont::kxRegularOfSize(double size) {
    return brandFont(kRegularFamily, QFont::Normal, size);
}

QFont UIFontCustomFont::kxLightOfSize(double size) {
    return brandFont(kLightFamily, QFont::Light, size);
}

QFont UIFontCustomFont::kxBoldOfSize(double size) {
    return brandFont(kBoldFamily, QFont::Bold, size);
}

QFont UIFontCustomFont::systemFontOfSize(double size) {
    QFont font;
    font.setPixelSize(qMax(1, qRound(size)));
    return font;
}

QFont UIFontCustomFont::boldSystemFontOfSize(double size) {
    QFont font = systemFontOfSize(size);
    font.setBold(true);
    return font;
}
