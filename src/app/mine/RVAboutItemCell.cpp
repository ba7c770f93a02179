/*
 * Shows a title, an arrow and a hairline in the cell's content view. The views are created once in
 * the constructor, configTitle changes only the text, and each layout pass places them from the
 * current content size.
 */
#include "RVAboutItemCell.h"

#include "ImageAssets.h"
#include "RVMineViews.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"

#include <QLabel>

RVAboutItemCell::RVAboutItemCell(UITableViewCellStyle style, const QString& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier) {
    setupViews();
}

void RVAboutItemCell::setupViews() {
    m_titleLabel = RVMineViews::label(contentView(), font(), UIColorXXKit::textBlackColor());
    const QImage arrow = ImageAssets::image(QStringLiteral("icon_common_cell_indicator_gray"));
    m_arrowView = new UIImageView(arrow, contentView());
    m_bottomLine = RVMineViews::hairline(contentView());
}

void RVAboutItemCell::configTitle(const QString& title, bool isLast) {
    Q_UNUSED(isLast);
    m_titleLabel->setText(title);
}

void RVAboutItemCell::layoutContentView() {
    UITableViewCell::layoutContentView();
    const int width = contentView()->width();
    const int height = contentView()->height();
    // At a width of 375 the title is 279 wide and ends at 315, short of the arrow.
    m_titleLabel->setGeometry(36, 17, width - 36 - 60, 20);
    // The size is in device-independent pixels, so a 14 by 26 image at ratio 2 takes 7 by 13. Its
    // right edge lines up with the end of the hairline.
    const QSize arrow = m_arrowView->image().deviceIndependentSize().toSize();
    m_arrowView->setGeometry(width - 37 - arrow.width(), 17 + (20 - arrow.height()) / 2, arrow.width(),
                             arrow.height());
    m_bottomLine->setGeometry(36, height - 1, width - 36 - 37, 1);
}
