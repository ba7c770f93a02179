/*
 * Both functions write the bar's one shadow colour, so the last call decides whether the line
 * shows.
 */
#include "UINavigationBarHairline.h"

#include "UINavigationBar.h"
#include "UINavigationItem.h"

void hideBottomHairline(UINavigationBar* bar) {
    bar->setShadowColor(Qt::transparent);
}

void setBottomHairlineColor(UINavigationBar* bar, const QColor& color) {
    bar->setShadowColor(color);
}
