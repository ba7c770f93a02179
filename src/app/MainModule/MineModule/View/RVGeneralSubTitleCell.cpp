/*
 * Builds a table row from two labels, an arrow image and a hairline, created once as children of
 * the content view and then placed by hand. A change of the texts or of the line inset is stored
 * and followed at once by a new layout. That layout measures the title first, because the
 * subtitle's room depends on it.
 */
#include "RVGeneralSubTitleCell.h"

#include "ImageAssets.h"
#include "RVMineViews.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"

#include <QLabel>

#include <algorithm>

RVGeneralSubTitleCell::RVGeneralSubTitleCell(UITableViewCellStyle style, const QString& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier) {
    setupViews();
}

void RVGeneralSubTitleCell::setupViews() {
    m_titleLabel = RVMineViews::label(contentView(), UIFontCustomFont::systemFontOfSize(17),
                                      UIColorXXKit::textBlackColor());
    m_subTitleLabel = RVMineViews::label(contentView(), UIFontCustomFont::systemFontOfSize(13),
                                         UIColorXXKit::textDarkGrayColor());
    m_subTitleLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_arrowView =
        new UIImageView(ImageAssets::image(QStringLiteral("btn_cell_accessory_view_normal")), contentView());
    m_lineView = RVMineViews::hairline(contentView());
}

void RVGeneralSubTitleCell::configTitle(const QString& title, const QString& subTitle) {
    m_titleLabel->setText(title);
    m_subTitleLabel->setText(subTitle);
    layoutContentView();
}

void RVGeneralSubTitleCell::setLineLeftInset(int inset) {
    m_lineLeftInset = inset;
    layoutContentView();
}

void RVGeneralSubTitleCell::layoutContentView() {
    UITableViewCell::layoutContentView();
    const int width = contentView()->width();
    const int height = contentView()->height();
    const int titleWidth = m_titleLabel->sizeHint().width();
    m_titleLabel->setGeometry(16, 0, titleWidth, height);
    const int arrowLeft = width - 16 - 6;
    m_arrowView->setGeometry(arrowLeft, (height - 12) / 2, 6, 12);
    // The title takes the width it wants and the subtitle gets the rest: in a row 375 wide with a
    // title of 100, the arrow starts at 353 and the subtitle spans 118 to 345. A long title leaves
    // it 0, not a negative width.
    const int subLeft = 16 + titleWidth + 2;
    m_subTitleLabel->setGeometry(subLeft, 0, std::max(0, arrowLeft - 8 - subLeft), height);
    m_lineView->setGeometry(m_lineLeftInset, height - 1, width - m_lineLeftInset, 1);
}
