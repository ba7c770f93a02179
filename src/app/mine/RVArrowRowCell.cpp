/*
 * Builds a row with a title, a right-aligned value, an arrow and a hairline, with fonts and value
 * colour taken from the given style. Layout here places the arrow and the hairline only; the two
 * labels get no geometry from it.
 */
#include "RVArrowRowCell.h"

#include "ImageAssets.h"
#include "RVMineViews.h"
#include "UIColorXXKit.h"
#include "UIImageView.h"

#include <QLabel>

namespace {

constexpr int kArrowWidth = 6;
constexpr int kArrowHeight = 12;
constexpr int kArrowRightInset = 16;

} // namespace

RVArrowRowCell::RVArrowRowCell(UITableViewCellStyle style, const QString& reuseIdentifier, const Style& look)
    : UITableViewCell(style, reuseIdentifier), m_lineLeftInset(look.lineLeftInset) {
    m_titleLabel = RVMineViews::label(contentView(), look.titleFont, UIColorXXKit::textBlackColor());
    m_valueLabel = RVMineViews::label(contentView(), look.valueFont, look.valueColor);
    m_valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_arrowView =
        new UIImageView(ImageAssets::image(QStringLiteral("btn_cell_accessory_view_normal")), contentView());
    m_lineView = RVMineViews::hairline(contentView());
}

int RVArrowRowCell::arrowLeft() const {
    // In a content view 375 wide the arrow starts at 375 - 16 - 6 = 353.
    return contentView()->width() - kArrowRightInset - kArrowWidth;
}

void RVArrowRowCell::setLineLeftInset(int inset) {
    m_lineLeftInset = inset;
    // Laying out at once shows the new inset without waiting for a resize.
    layoutContentView();
}

void RVArrowRowCell::layoutContentView() {
    UITableViewCell::layoutContentView();
    const int width = contentView()->width();
    const int height = contentView()->height();
    m_arrowView->setGeometry(arrowLeft(), (height - kArrowHeight) / 2, kArrowWidth, kArrowHeight);
    // The line is inset on the left only and runs to the right edge: an inset of 16 at width 375
    // leaves 359.
    m_lineView->setGeometry(m_lineLeftInset, height - 1, width - m_lineLeftInset, 1);
}
