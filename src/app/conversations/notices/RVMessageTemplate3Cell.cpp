/*
 * Builds a card that stacks a title, a text and a closing tip above the link area. Values flow
 * from key_1 to key_3 into the labels, and the layout passes each block's lower edge on to the
 * next.
 */
#include "RVMessageTemplate3Cell.h"

#include "AttributedLabel.h"
#include "RVNoticeCardText.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"

RVMessageTemplate3Cell::RVMessageTemplate3Cell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                               QWidget* parent)
    : RVBaseMessageCell(style, reuseIdentifier, parent) {
    const QColor black = UIColorXXKit::textBlackColor();
    makeTitleLabel(UIFontCustomFont::systemFontOfSize(17), black);
    makeSubTitleLabel(UIFontCustomFont::systemFontOfSize(15), black, 0);
    m_tipLabel = makeLabel(UIFontCustomFont::systemFontOfSize(14), black);
    makeLinkArea();
}

void RVMessageTemplate3Cell::fillTemplate(const QVariantMap& data) {
    RVNoticeCardText::fill(titleLabel(), data.value(QStringLiteral("key_1")));
    RVNoticeCardText::fill(subTitleLabel(), data.value(QStringLiteral("key_2")), 3);
    RVNoticeCardText::fill(m_tipLabel, data.value(QStringLiteral("key_3")));
}

double RVMessageTemplate3Cell::layoutContainer(double width) {
    const double inner = width - 28;
    const double titleBottom = place(titleLabel(), 14, 15, inner, 23);
    // The title ends at 15 + 23 = 38, so the text starts at 53. No height is passed for the text
    // or the tip, so what follows depends on the edge that place returns.
    const double subBottom = place(subTitleLabel(), 14, titleBottom + 15, inner);
    const double tipBottom = place(m_tipLabel, 14, subBottom + 15, inner);
    return placeLinkArea(tipBottom + 15, width);
}
