/*
 * Puts the subtitle straight after the title in an arrow row. configTitle fills both labels, then
 * layoutContentView measures the title and gives the subtitle what is left before the arrow.
 */
#include "RVGeneralSubTitleCell.h"

#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"

#include <QLabel>

#include <algorithm>

RVGeneralSubTitleCell::RVGeneralSubTitleCell(UITableViewCellStyle style, const QString& reuseIdentifier)
    : RVArrowRowCell(style, reuseIdentifier,
                     {.titleFont = UIFontCustomFont::systemFontOfSize(17),
                      .valueFont = UIFontCustomFont::systemFontOfSize(13),
                      .valueColor = UIColorXXKit::textDarkGrayColor(),
                      .lineLeftInset = 15}) {}

void RVGeneralSubTitleCell::configTitle(const QString& title, const QString& subTitle) {
    m_titleLabel->setText(title);
    m_valueLabel->setText(subTitle);
    layoutContentView();
}

void RVGeneralSubTitleCell::layoutContentView() {
    RVArrowRowCell::layoutContentView();
    const int height = contentView()->height();
    const int titleWidth = m_titleLabel->sizeHint().width();
    m_titleLabel->setGeometry(16, 0, titleWidth, height);
    const int subLeft = 16 + titleWidth + 2;
    // With a title 70 wide and the arrow at 340, the subtitle starts at 88 and is 244 wide. A long
    // title gives width 0 rather than a negative one.
    m_valueLabel->setGeometry(subLeft, 0, std::max(0, arrowLeft() - 8 - subLeft), height);
}
