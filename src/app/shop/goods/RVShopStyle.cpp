/*
 * Applies one set of colours, fonts and sizes to a category bar or a carousel that the caller
 * owns. Nothing is kept between calls.
 */
#include "RVShopStyle.h"

#include "CategoryTitleView.h"
#include "CycleScrollView.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"

namespace RVShopStyle {

void styleCategoryBar(CategoryTitleView* bar, int leftInset) {
    bar->setCellSpacing(30);
    bar->setContentEdgeInsetLeft(leftInset);
    // Keeps the spacing at 30 when there are few titles, where averaging would spread them over
    // the bar's width.
    bar->setAverageCellSpacingEnabled(false);
    bar->setBackgroundColor(Qt::white);
    bar->setTitleColor(UIColorXXKit::textBlackColor());
    bar->setTitleSelectedColor(UIColorXXKit::mainPrimary());
    bar->setTitleFont(UIFontCustomFont::systemFontOfSize(15));
    bar->setTitleSelectedFont(UIFontCustomFont::boldSystemFontOfSize(16));
    bar->setTitleColorGradientEnabled(true);
    CategoryIndicatorLine line;
    line.color = UIColorXXKit::mainPrimary();
    line.height = 2;
    line.width = 20;
    bar->setIndicators({line});
}

void styleCarousel(CycleScrollView* carousel, const QColor& background) {
    carousel->setBackgroundColor(background);
    carousel->setBannerImageViewContentMode(UIViewContentMode::ScaleAspectFill);
    carousel->setPageDotColor(Qt::white);
    // The current dot is the fainter one: the others are opaque white, this one 60 %.
    carousel->setCurrentPageDotColor(UIColorXXKit::colorWithHex(0xFFFFFF, 0.6f));
    carousel->setPageControlDotSize(QSize(4, 4));
}

} // namespace RVShopStyle
