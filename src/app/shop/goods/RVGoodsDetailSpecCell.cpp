/*
 * Dresses a button as an option chip whose look follows the selected flag of the value it is
 * given. configCell sets both variants of each property, so a chip can go from chosen to plain
 * with nothing left over.
 */
#include "RVGoodsDetailSpecCell.h"

#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"

RVGoodsDetailSpecCell::RVGoodsDetailSpecCell(QWidget* parent) : RVButton(parent) {
    setCornerRadius(20);
    setTitleColor(UIColorXXKit::textBlackColor());
    configCell({});
}

void RVGoodsDetailSpecCell::configCell(const RVGoodsSkuInfoItem& value) {
    m_chosen = value.selected;
    setTitle(value.spec_value_name);
    setTitleFont(m_chosen ? UIFontCustomFont::boldSystemFontOfSize(15)
                          : UIFontCustomFont::systemFontOfSize(15));
    // The border stays 1 wide in both states and only its colour changes.
    setBorder(1, m_chosen ? UIColorXXKit::mainPrimary() : QColor(Qt::transparent));
    setBackgroundColor(m_chosen ? QColor(Qt::white) : UIColorXXKit::commonBackgroundColor());
    setAccessibleName(value.spec_value_name);
    setAccessibleDescription(m_chosen ? QStringLiteral("已选中") : QString());
}
