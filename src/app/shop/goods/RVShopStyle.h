#pragma once

class CategoryTitleView;
class CycleScrollView;
class QColor;

// The shop's look of the kit's category bar and banner carousel, shared by its screens and heads.
namespace RVShopStyle {

// White, titles 30 apart from the left inset on, black 15-point titles that turn bold 16-point
// in the primary colour (fading) when selected, over a 20 x 2 line in the primary colour.
void styleCategoryBar(CategoryTitleView* bar, int leftInset);
// Pictures fill their page (cropped), 4-point white page dots, the current one 60 % white.
void styleCarousel(CycleScrollView* carousel, const QColor& background);

} // namespace RVShopStyle
